#include "firmware/services/launcher/foyer_setup.h"

#include "firmware/services/launcher/drivers.h"
#include "platform/base/pages.h"
#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/uefi/performance.h"

namespace {

bool IsAbsent(StringView Variable) { return ReadVariable(Variable).Status() == EFI_NOT_FOUND; }

Result<> OfferLanguages() {
  if (!IsAbsent(u"PlatformLangCodes")) return {};
  return WriteVariable(u"PlatformLangCodes", EFI_GLOBAL_VARIABLE, VolatileVariable, BytesOf(PlatformLanguages));
}

Result<> StartTimings() {
  auto Table = TRY(Pages::Allocate(sizeof(PERFORMANCE_TABLE), EfiReservedMemoryType, UINT32_MAX));
  for (uint8_t& Byte : Table.Span()) Byte = 0;
  TRY(WriteVariable(PerformanceTableVariable, PERFORMANCE_TABLE_GUID, VolatileVariable, BytesOf(Table.Address())));
  Table.Release();
  auto* Log = TRY(LocateProtocol<PERFORMANCE_PROTOCOL>());
  return Log->Start(Log, nullptr, "BDS", nullptr, 0);
}

// A partition is named by its short form, which holds wherever the disk is plugged in.
DevicePathView ShortFormOf(DevicePathView Path) {
  for (DeviceNode Node : Path)
    if (Node.Is<HARDDRIVE_DEVICE_PATH>()) return Path.StartingAt(Node);
  return Path;
}

// The layout is that of UEFI 2.10, 3.1.3.
Result<> OfferShell() {
  constexpr uint32_t Active = 1;
  if (!IsAbsent(u"BootOrder") || !IsAbsent(u"Boot0000")) return {};
  DevicePath Shell = TRY(BesideLauncher(u"Shell.efi"));
  ByteView Path = ShortFormOf(Shell).Whole();
  Bytes Option;
  TRY(AppendValue(Option, Active));
  TRY(AppendValue(Option, static_cast<uint16_t>(Path.size())));
  TRY(AppendText(Option, u"UEFI Shell"));
  TRY(Option.AppendAll(Path));
  TRY(WriteVariable(u"Boot0000", EFI_GLOBAL_VARIABLE, LastingVariable, Option));
  return WriteVariable(u"BootOrder", EFI_GLOBAL_VARIABLE, LastingVariable, BytesOf(uint16_t{0}));
}

}  // namespace

Result<> PrepareForFoyer() {
  TRY(OfferLanguages());
  TRY(StartTimings());
  return OfferShell();
}

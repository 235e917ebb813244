// Fitting the next boot's memory settings to what this one has used.
#include "frontpage/bootoption/memory_types.h"

#include "frontpage/bootoption/reporting.h"
#include "platform/base/hob.h"
#include "platform/base/variable.h"

namespace {

constexpr StringView VariableName = u"MemoryTypeInformation";

std::optional<uint32_t> PagesInUse(const MEMORY_TYPE_PAGES* Usage, uint32_t Type) {
  constexpr size_t MaxTypes = 256;  // the table does not say how long it is
  for (size_t Index = 0; Index < MaxTypes && Usage[Index].Type != MEMORY_TYPE_PAGES::EndOfList; ++Index)
    if (Usage[Index].Type == Type) return Usage[Index].Pages;
  return std::nullopt;
}

uint32_t ChoosePages(uint64_t Previous, uint64_t Current, bool MayShrink) {
  constexpr uint64_t Least = 4;
  bool Resize = Current > Previous || (MayShrink && Current + Current / 2 < Previous);
  uint64_t Next = Resize ? Current + Current / 4 : Previous;
  if (Next > UINT32_MAX) return UINT32_MAX;
  return Next > 0 && Next < Least ? Least : Next;
}

}  // namespace

Result<> TuneMemoryTypeInformation() {
  uint32_t BootMode = ReadBootMode();
  if (BootMode == BOOT_IN_RECOVERY_MODE) return {};
  bool FromDefaults = BootMode == BOOT_WITH_DEFAULT_SETTINGS;
  bool MustWrite = FromDefaults || !ReadVariable(VariableName, MemoryTypeInformationGuid);

  auto* Usage = static_cast<const MEMORY_TYPE_PAGES*>(FindConfigurationTable(MemoryTypeInformationGuid));
  uint8_t* Hobs = FirstHob();
  ByteView Previous = TRY(TakeGuidHob(Hobs, MemoryTypeInformationGuid));
  if (!Usage || Previous.empty()) return {};

  auto Settings = TRY(Vector<MEMORY_TYPE_PAGES>::OfSize(Previous.size() / sizeof(MEMORY_TYPE_PAGES)));
  CopyBytes(WritableBytesOf(Settings), Previous);
  for (auto& [Type, Pages] : Settings) {
    if (Type == MEMORY_TYPE_PAGES::EndOfList) break;
    if (auto Current = PagesInUse(Usage, Type)) Pages = ChoosePages(Pages, *Current, FromDefaults);
  }
  if (MustWrite || !EqualBytes(BytesOf(Settings), Previous))
    SetVariableReportingFailure(VariableName, MemoryTypeInformationGuid,
                                EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, BytesOf(Settings));
  return {};
}

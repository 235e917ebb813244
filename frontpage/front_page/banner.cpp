// The banner's texts, from the SMBIOS records (DSP0134 3.7, 7.2, 7.5 and 7.20) and the configuration database.
#include "frontpage/front_page/banner.h"

#include "frontpage/front_page_text.h"
#include "platform/base/format.h"
#include "platform/base/smbios.h"
#include "platform/uefi/pcd.h"

namespace {

using namespace FrontPageText;

constexpr StringView BuildVersion = u"18.02";

// Offsets in the records.
enum : size_t { ProductNameField = 0x05 };
enum : size_t { ProcessorVersionField = 0x10, CurrentSpeedField = 0x16, ProcessorStatusField = 0x18 };
enum : size_t { StartField = 0x04, EndField = 0x08, ExtendedStartField = 0x0F, ExtendedEndField = 0x17 };

Result<> OverrideBannerForTestKey(FormSet& Page) {
  constexpr size_t TestKeyToken = 1;
  auto* Database = OrEmpty(LocateProtocol<PCD_TOKEN_ACCESS_PROTOCOL>());
  if (!Database || !Database->ReadBoolean(TestKeyToken)) return {};
  return Page.CopyString(TestKeyWarning, Line5Left);  // each language its own, as the user may switch at once
}

// Shows, in a string of the page, the string whose number stands in a field.
Result<> ShowSmbiosRecordString(FormSet& Page, EFI_STRING_ID Place, const SMBIOS_RECORD& Record, size_t Field) {
  auto Number = ReadAt<uint8_t>(Record.Fields, Field);
  if (Number && *Number == 0) return Page.SetString(Place, {});
  AsciiView Text = Record.StringOf(OrEmpty(Number));
  if (Text.empty()) return Page.CopyString(MissingString, Place);  // each language its own
  return Page.SetString(Place, TRY(Widen(Text)));
}

bool IsPopulatedSocket(const SMBIOS_RECORD& Processor) {
  constexpr uint8_t SocketPopulated = 0x40;
  return OrEmpty(ReadAt<uint8_t>(Processor.Fields, ProcessorStatusField)) & SocketPopulated;
}

Result<> ShowProcessor(FormSet& Page, const SMBIOS_RECORD& Processor) {
  TRY(ShowSmbiosRecordString(Page, ProcessorVersion, Processor, ProcessorVersionField));
  auto Megahertz = TRY(ReadAt<uint16_t>(Processor.Fields, CurrentSpeedField));
  return Page.SetString(ProcessorSpeed, TRY(Format("%d.%02d GHz", Megahertz / 1000, Megahertz % 1000 / 10)));
}

Result<uint32_t> MebibytesIn(ByteView Range) {
  uint64_t First = TRY(ReadAt<uint32_t>(Range, StartField));
  uint64_t Last = TRY(ReadAt<uint32_t>(Range, EndField));
  unsigned Shift = 10;  // from KiB
  if (First == UINT32_MAX) {
    First = TRY(ReadAt<uint64_t>(Range, ExtendedStartField));
    Last = TRY(ReadAt<uint64_t>(Range, ExtendedEndField));
    Shift = 20;  // from bytes
  }
  return Last < First ? 0u : static_cast<uint32_t>((Last - First + 1) >> Shift);
}

std::optional<SMBIOS_RECORD> NextRecord(const EFI_SMBIOS_PROTOCOL& Smbios, uint16_t& Handle) {
  constexpr size_t LongestRecord = UINT16_MAX;  // the protocol does not say where one must end
  const EFI_SMBIOS_TABLE_HEADER* Header = nullptr;
  if (Failed(Smbios.GetNext(&Smbios, &Handle, nullptr, &Header, nullptr))) return std::nullopt;
  ByteView Rest = BytesAt(Header, LongestRecord);
  return TakeSmbiosRecord(Rest);
}

Result<> ShowHardware(FormSet& Page, const EFI_SMBIOS_PROTOCOL& Smbios) {
  bool HasProcessor = false;
  uint32_t Mebibytes = 0;
  uint16_t Handle = SMBIOS_HANDLE_PI_RESERVED;
  for (size_t Count = 0; Count < SMBIOS_HANDLE_PI_RESERVED; ++Count) {  // there are no more handles than that
    auto Record = NextRecord(Smbios, Handle);
    if (!Record) break;
    switch (Record->Header.Type) {
      case SMBIOS_TYPE_BIOS_INFORMATION: TRY(Page.SetString(FirmwareVersion, BuildVersion)); break;
      case SMBIOS_TYPE_SYSTEM_INFORMATION:
        TRY(ShowSmbiosRecordString(Page, ComputerModel, *Record, ProductNameField));
        break;
      case SMBIOS_TYPE_PROCESSOR_INFORMATION:
        if (IsPopulatedSocket(*Record) && !std::exchange(HasProcessor, true)) TRY(ShowProcessor(Page, *Record));
        break;
      case SMBIOS_TYPE_MEMORY_ARRAY_MAPPED_ADDRESS: Mebibytes += OrEmpty(MebibytesIn(Record->Fields)); break;
    }
  }
  return Page.SetString(MemorySize, TRY(Format("%d MB RAM", Mebibytes)));
}

}  // namespace

Result<> UpdateBanner(FormSet& Page) {
  TRY(OverrideBannerForTestKey(Page));
  auto Smbios = LocateProtocol<EFI_SMBIOS_PROTOCOL>();
  return Smbios ? ShowHardware(Page, **Smbios) : EFI_SUCCESS;
}

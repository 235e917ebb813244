#include "platform/base/hob.h"

namespace {

EFI_HOB_GENERIC_HEADER HeaderAt(const uint8_t* Position) {
  return *ReadAt<EFI_HOB_GENERIC_HEADER>(BytesAt(Position, sizeof(EFI_HOB_GENERIC_HEADER)));
}

}  // namespace

Result<ByteSpan> TakeGuidHob(uint8_t*& Position, const EFI_GUID& Name) {
  while (Position) {
    auto Header = HeaderAt(Position);
    if (Header.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) break;
    if (Header.HobLength < sizeof Header) return EFI_VOLUME_CORRUPTED;
    ByteSpan Hob{std::exchange(Position, Position + Header.HobLength), Header.HobLength};
    if (Header.HobType != EFI_HOB_TYPE_GUID_EXTENSION) continue;
    auto Named = ReadAt<EFI_HOB_GUID_TYPE>(Hob);
    if (!Named) return EFI_VOLUME_CORRUPTED;
    if (Named->Name == Name) return Hob.subspan(sizeof *Named);
  }
  return ByteSpan{};
}

uint32_t ReadBootMode() {
  uint8_t* First = FirstHob();
  if (!First || HeaderAt(First).HobType != EFI_HOB_TYPE_HANDOFF) return BOOT_WITH_FULL_CONFIGURATION;
  auto Table = ReadAt<EFI_HOB_HANDOFF_INFO_TABLE>(BytesAt(First, HeaderAt(First).HobLength));
  return Table ? Table->BootMode : BOOT_WITH_FULL_CONFIGURATION;
}

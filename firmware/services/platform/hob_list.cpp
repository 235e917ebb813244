#include "firmware/services/platform/hob_list.h"

#include "platform/uefi/hob.h"

Result<Bytes> BuildHobList(const EFI_GUID& Name, std::initializer_list<ByteView> Contents) {
  constexpr EFI_HOB_GENERIC_HEADER End{EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof End};
  Bytes List;
  for (ByteView Content : Contents) {
    size_t Length = AlignUp(sizeof(EFI_HOB_GUID_TYPE) + Content.size(), sizeof End);
    if (Length > UINT16_MAX) return EFI_BAD_BUFFER_SIZE;
    size_t Start = List.size();
    TRY(AppendValue(List, EFI_HOB_GUID_TYPE{{EFI_HOB_TYPE_GUID_EXTENSION, static_cast<uint16_t>(Length)}, Name}));
    TRY(List.AppendAll(Content));
    TRY(List.Resize(Start + Length));
  }
  TRY(AppendValue(List, End));
  return List;
}

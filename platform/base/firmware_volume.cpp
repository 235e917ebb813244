#include "platform/base/firmware_volume.h"

#include "platform/base/protocol.h"

Result<Bytes> ReadFirmwareSection(EFI_HANDLE Volume, const EFI_GUID& FileName, uint8_t Type) {
  auto* Reader = TRY(HandleProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL>(Volume));
  void* Section = nullptr;
  size_t Size = 0;
  uint32_t Authentication = 0;
  TRY(Reader->ReadSection(Reader, &FileName, Type, 0, &Section, &Size, &Authentication));
  return Bytes::Adopt(static_cast<uint8_t*>(Section), Size);
}

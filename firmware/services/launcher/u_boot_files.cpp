// Each volume and each open file has a table of members of its own, so the wrappers hand themselves on.
#include "firmware/services/launcher/u_boot_files.h"

#include "platform/base/file.h"
#include "platform/base/protocol.h"

namespace {

constexpr uint32_t FaultyRevision = 0x2023'0100;

constinit EFI_SIMPLE_FILE_SYSTEM_PROTOCOL OwnVolume{};
constinit EFI_FILE_PROTOCOL OwnFile{};

EFI_STATUS ReadEntry(EFI_FILE_PROTOCOL* This, size_t* Size, void* Buffer) {
  TRY(OwnFile.Read(This, Size, Buffer));
  if (*Size < SIZE_OF_EFI_FILE_INFO) return EFI_SUCCESS;
  auto* Entry = static_cast<EFI_FILE_INFO*>(Buffer);
  for (EFI_TIME* Time : {&Entry->CreateTime, &Entry->LastAccessTime, &Entry->ModificationTime}) Time->Month /= 2;
  return EFI_SUCCESS;
}

EFI_STATUS Open(EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** NewHandle, const char16_t* Name, uint64_t Mode,
                uint64_t Attributes) {
  TRY(OwnFile.Open(This, NewHandle, Name, Mode, Attributes));
  File Opened{*NewHandle};
  (*NewHandle)->Open = Open;
  if (TRY(Opened.Info()).IsDirectory()) (*NewHandle)->Read = ReadEntry;
  Opened.Release();
  return EFI_SUCCESS;
}

EFI_STATUS OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This, EFI_FILE_PROTOCOL** Root) {
  TRY(OwnVolume.OpenVolume(This, Root));
  OwnFile = **Root;
  (*Root)->Open = Open;
  (*Root)->Read = ReadEntry;
  return EFI_SUCCESS;
}

}  // namespace

void RepairUBootVolumes() {
  if (SystemTable->FirmwareRevision != FaultyRevision) return;
  for (EFI_HANDLE Handle : OrEmpty(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid))) {
    auto* Volume = OrEmpty(HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(Handle));
    if (!Volume) continue;
    if (!OwnVolume.OpenVolume) OwnVolume = *Volume;  // the first is U-Boot's, since the launcher came from one
    if (Volume->OpenVolume == OwnVolume.OpenVolume) Volume->OpenVolume = OpenVolume;
  }
}

// Reading the three kinds of image, and writing disks and memory back.
#include "shell/debug/editor/hex/image.h"

#include "platform/base/pages.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "shell/debug/editor/files.h"
#include "shell/debug/set.h"
#include "shell/lib/files/mappings.h"

namespace {

// Not that of a device above the mapping's, on which the blocks' numbers would mean other blocks.
Result<EFI_BLOCK_IO_PROTOCOL*> FindBlockIo(const DEVICE_MAPPING& Mapping) {
  auto [Handle, Rest] = TRY(LocateDevice(EFI_BLOCK_IO_PROTOCOL::Guid, Mapping.Device));
  if (!Rest.empty()) return EFI_NOT_FOUND;
  return HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(Handle);
}

Result<Bytes> ReadFileOrNothing(HEX_BUFFER_IMAGE& Image) {
  auto Opened = OpenFileByPathText(Image.Name);
  if (Opened.Status() == EFI_NOT_FOUND) {
    TRY(TestNewFileName(Image.Name));
    return Bytes{};
  }
  TRY(Opened.Status());
  auto Info = TRY(Opened->Info());
  if (Info.IsDirectory()) return EFI_INVALID_PARAMETER;
  Image.ReadOnly = Info->Attribute & EFI_FILE_READ_ONLY;
  auto Content = Opened->ReadAll();
  if (!Content && Content.error() != EFI_OUT_OF_RESOURCES) return EFI_LOAD_ERROR;
  return Content;
}

Result<Bytes> LoadHexFileImage(HEX_BUFFER_IMAGE& Image, StatusBar& Status) {
  auto Content = ReadFileOrNothing(Image);
  if (!Content) return Status.Fail(Content.error(), Text::HexReadFileFailed, Image.Name, Content.error());
  return Content;
}

// Through pages, which are aligned as any device asks.
Result<Bytes> ReadBlocks(EFI_BLOCK_IO_PROTOCOL* Disk, const HEX_BUFFER_IMAGE& Image) {
  size_t Size = 0;
  if (__builtin_mul_overflow(Image.Count, Disk->Media->BlockSize, &Size)) return EFI_OUT_OF_RESOURCES;
  auto Aligned = TRY(Pages::Allocate(Size));
  if (Failed(Disk->ReadBlocks(Disk, Image.MediaId, Image.Start, Size, Aligned.Span().data()))) return EFI_LOAD_ERROR;
  return Bytes::From(Aligned.Span());
}

Result<Bytes> LoadHexDiskImage(HEX_BUFFER_IMAGE& Image, StatusBar& Status) {
  const DEVICE_MAPPING* Mapping = FindDeviceMapping(Image.Name);
  if (!Mapping) return Status.Fail(EFI_INVALID_PARAMETER, Text::HexNoDevice);
  auto Disk = FindBlockIo(*Mapping);
  if (!Disk) return Status.Fail(Disk.error(), Text::HexReadDiskFailed);
  const EFI_BLOCK_IO_MEDIA& Media = *(*Disk)->Media;
  if (Image.Count == 0 || Image.Start > Media.LastBlock || Image.Count - 1 > Media.LastBlock - Image.Start)
    return Status.Fail(EFI_LOAD_ERROR, Text::HexInvalidRange);
  Image.MediaId = Media.MediaId;
  auto Content = ReadBlocks(*Disk, Image);
  if (!Content) return Status.Fail(Content.error(), Text::HexReadDiskFailed);
  return Content;
}

Result<Bytes> LoadHexMemoryImage(const HEX_BUFFER_IMAGE& Image, EFI_CPU_IO2_PROTOCOL* CpuIo, StatusBar& Status) {
  auto Content = Bytes::OfSize(Image.Count);
  if (!Content) return Status.Fail(Content.error(), Text::HexReadMemoryFailed);
  if (Content->empty()) return Content;
  bool WrapsAround = Image.Count - 1 > UINT64_MAX - Image.Start;
  if (WrapsAround || Failed(CpuIo->Mem.Read(CpuIo, EfiCpuIoWidthUint8, Image.Start, Image.Count, Content->data())))
    return Status.Fail(EFI_LOAD_ERROR, Text::HexMemoryNotAccessible);
  return Content;
}

Result<> WriteBlocks(const HEX_BUFFER_IMAGE& Image, ByteView Content) {
  const DEVICE_MAPPING* Mapping = FindDeviceMapping(Image.Name);
  if (!Mapping) return EFI_INVALID_PARAMETER;
  auto* Disk = TRY(FindBlockIo(*Mapping));
  auto Aligned = TRY(Pages::Allocate(Content.size()));
  CopyBytes(Aligned.Span(), Content);
  TRY(Disk->WriteBlocks(Disk, Image.MediaId, Image.Start, Content.size(), Aligned.Span().data()));
  return Disk->FlushBlocks(Disk);
}

}  // namespace

Result<HEX_BUFFER_IMAGE> ReadHexImage(const IMAGE_SOURCE& Source, EFI_CPU_IO2_PROTOCOL* CpuIo, StatusBar& Status) {
  HEX_BUFFER_IMAGE Image{Source.Kind, TRY(String::From(Source.Name)), Source.Start, Source.Count};
  auto Content = TRY(Source.Kind == IMAGE_KIND::File   ? LoadHexFileImage(Image, Status)
                     : Source.Kind == IMAGE_KIND::Disk ? LoadHexDiskImage(Image, Status)
                                                       : LoadHexMemoryImage(Image, CpuIo, Status));
  Image.LoadedSize = Content.size();
  Image.Content = GapBuffer{std::move(Content)};
  return Image;
}

Result<> WriteDeviceImage(HEX_BUFFER_IMAGE& Image, EFI_CPU_IO2_PROTOCOL* CpuIo) {
  ByteView Content = Image.Content.Gather(0, Image.LoadedSize);
  if (Image.ImageKind == IMAGE_KIND::Disk) return WriteBlocks(Image, Content);
  return CpuIo->Mem.Write(CpuIo, EfiCpuIoWidthUint8, Image.Start, Content.size(), const_cast<uint8_t*>(Content.data()));
}

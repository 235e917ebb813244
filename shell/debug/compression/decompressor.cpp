// Decompression, through the firmware's protocol.
#include "platform/base/protocol.h"
#include "platform/uefi/decompress.h"
#include "shell/debug/compression/compressor.h"

namespace {

// Both public calls start with Prepare, which finds the firmware's protocol and has it read the
// header for the expanded size and the scratch size. The size query stops there, while
// decompression allocates both buffers and hands the same sizes back to the protocol.
struct DECOMPRESSION {
  EFI_DECOMPRESS_PROTOCOL* Protocol;
  uint32_t Size;
  uint32_t ScratchSize;
};

Result<DECOMPRESSION> Prepare(ByteView Compressed) {
  // The protocol takes the source's length in 32 bits, so a longer view would be cut short in the
  // call.
  if (Compressed.size() > UINT32_MAX) return EFI_BAD_BUFFER_SIZE;
  DECOMPRESSION Job{TRY(LocateProtocol<EFI_DECOMPRESS_PROTOCOL>())};
  TRY(Job.Protocol->GetInfo(Job.Protocol, Compressed.data(), Compressed.size(), &Job.Size, &Job.ScratchSize));
  return Job;
}

}  // namespace

Result<size_t> QueryDecompressedSize(ByteView Compressed) { return TRY(Prepare(Compressed)).Size; }

Result<Bytes> DecompressUefiFormat(ByteView Compressed) {
  auto [Protocol, Size, ScratchSize] = TRY(Prepare(Compressed));
  auto Original = TRY(Bytes::OfSize(Size));
  auto Scratch = TRY(Bytes::OfSize(ScratchSize));
  TRY(Protocol->Decompress(Protocol, Compressed.data(), Compressed.size(), Original.data(), Size, Scratch.data(),
                           ScratchSize));
  return Original;
}

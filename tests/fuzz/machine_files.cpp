// The two kinds of file that the hosted machine's core reads: images and the variable file.
#include "firmware/host/core/core.h"
#include "firmware/host/core/pe_file.h"
#include "firmware/host/core/variable_file.h"

namespace {

void ReadAsImage(ByteView Input) {
  constexpr size_t LargestImage = 1 << 20;
  auto File = Host::PeFile::Parse(Input);
  if (!File || File->SizeInMemory() > LargestImage) return;
  std::vector<uint8_t> Memory(File->SizeInMemory());
  File->LayOut(Memory);
  Ignore(File->DebugName());
}

// The input is the records, and gets a sound header. What is accepted must be written back as it was.
void ReadAsVariables(ByteView Input) {
  auto Stored = Host::EncodeVariables({});
  CopyBytes(ByteSpan{Stored}.last(sizeof(uint32_t)), BytesOf(Host::Crc32(Input)));
  Stored.insert(Stored.end(), Input.begin(), Input.end());
  if (auto Variables = Host::DecodeVariables(Stored); Variables && Host::EncodeVariables(*Variables) != Stored) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  ReadAsImage({Data, Size});
  ReadAsVariables({Data, Size});
  return 0;
}

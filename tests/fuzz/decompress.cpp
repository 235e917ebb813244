// The decompressor on any bytes, and on what the compressor makes of them.
#include "firmware/services/platform/decompress.h"
#include "shell/debug/compression/compressor.h"
#include "tests/fixture/test_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  constexpr size_t LargestOutput = 1 << 16;
  static TestMachine Machine{{.Volumes = 0}};
  InstallDecompress().value();
  ByteView Input{Data, Size};
  if (OrEmpty(QueryDecompressedSize(Input)) <= LargestOutput) Ignore(DecompressUefiFormat(Input));
  if (!EqualBytes(DecompressUefiFormat(CompressToUefiFormat(Input).value()).value(), Input)) __builtin_trap();
  return 0;
}

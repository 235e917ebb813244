// Takes the input as a file for "dmpstore -l": as it is, and as one record with its checksum made right.
#include "shell/debug/variables/variable_file.h"

#include "platform/base/firmware.h"
#include "tests/fixture/test_machine.h"

namespace {

// What was accepted must come back the same when it is saved and loaded again.
void Load(ByteView Content) {
  for (const auto& Variable : OrEmpty(ParseVariableFile(Content))) {
    auto Again = ParseVariableFile(EncodeVariableRecord(Variable).value()).value();
    if (Again.size() != 1 || Again[0].Name != Variable.Name || Again[0].Vendor != Variable.Vendor ||
        Again[0].Attributes != Variable.Attributes || !EqualBytes(Again[0].Data, Variable.Data))
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TestMachine Machine{{.Volumes = 0}};
  Load({Data, Size});
  uint32_t Checksum = 0;
  if (Failed(BootServices->CalculateCrc32(Data, Size, &Checksum))) return 0;
  auto Sealed = Bytes::From({Data, Size}).value();
  if (AppendValue(Sealed, Checksum)) Load(Sealed);
  return 0;
}

// The check of a file that drvcfg imports: the lists that pass fill the file exactly, and none is too short.
#include "platform/uefi/hii.h"
#include "shell/commands/drivers/maintenance/package_check.h"
#include "tests/fixture/test_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TestMachine Machine{{.Volumes = 0}};
  auto Lists = SplitCheckedPackageLists({Data, Size});
  if (!Lists) return 0;
  for (ByteView List : *Lists) {
    if (List.size() < sizeof(EFI_HII_PACKAGE_LIST_HEADER) + sizeof(EFI_HII_PACKAGE_HEADER)) __builtin_trap();
    Size -= List.size();
  }
  if (Size != 0) __builtin_trap();
  return 0;
}

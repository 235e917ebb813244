// Takes the input as the data of a load-option variable. Whatever is accepted must be written back as the same bytes.
#include "frontpage/bootoption/load_option.h"

#include "tests/fixture/test_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TestMachine Machine{{.Volumes = 0}};
  auto Option = DecodeLoadOption({LOAD_OPTION_KIND::Boot, 0}, {Data, Size});
  bool IsSound =
      Option ? EqualBytes(EncodeLoadOption(*Option).value(), {Data, Size}) : Option.error() == EFI_INVALID_PARAMETER;
  if (!IsSound) __builtin_trap();
  return 0;
}

// Takes the input as a device path's bytes, and as its text. Every path that is whole must have a text.
#include "platform/base/device_path_text.h"

#include "tests/fixture/test_machine.h"

namespace {

void Show(DevicePathView Path) {
  for (bool Short : {false, true})
    if (!DevicePathToText(Path, Short, Short)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TestMachine Machine{{.Volumes = 0}};
  if (auto Path = DevicePathView::Parse({Data, Size})) Show(*Path);
  if (auto Path = DevicePathFromText(Widen({reinterpret_cast<const char*>(Data), Size}).value())) Show(*Path);
  return 0;
}

// The reader of a published device tree on any blob. The blob lies on the heap, where a read beyond it is seen.
#include <vector>

#include "firmware/services/platform/device_tree.h"
#include "tests/fixture/test_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TestMachine Machine{{.Volumes = 0}};
  std::vector<uint8_t> Tree{Data, Data + Size};
  Ignore(ReadDeviceRegions(Tree));
  return 0;
}

// The walk through an option ROM: it ends, and every driver lies inside the file.
#include "shell/debug/files/option_rom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  for (ByteView Rom{Data, Size}; auto Image = TakeRomImage(Rom);)
    if (!Image->Driver.empty() && (Image->Driver.data() < Data || &Image->Driver.back() >= Data + Size))
      __builtin_trap();
  return 0;
}

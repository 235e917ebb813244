// How much flash each image takes.
#include "bench/bench.h"

BENCHMARK(sizes) {
  constexpr std::pair<const char*, double> Limits[] = {{"Shell.efi", 768},  {"Foyer.efi", 192},  {"Quillon.efi", 96},
                                                       {"Tarrock.efi", 96}, {"Bramble.efi", 32}, {"Ledgerly.efi", 24}};
  // Dividing by 1024.0 keeps the fraction, so an image of 98,305 bytes misses a limit of 96 KiB by
  // one byte.
  for (auto [Image, Limit] : Limits)
    ReportValue({Image, std::filesystem::file_size(BuildFolder() / "images" / Image) / 1024.0}, "KiB", AtMost(Limit));
}

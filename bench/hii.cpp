// What the HII database costs a start of the Shell, and each of its messages.
#include "bench/bench.h"
#include "firmware/services/hii/services.h"
#include "firmware/services/hii/string_package.h"
#include "shell/lib/hii_package.h"
#include "tests/fixture/test_machine.h"

BENCHMARK(hii) {
  constexpr size_t StringCount = 2000;
  constexpr size_t Lookups = 10'000;
  TestMachine Machine{{.Volumes = 0}};
  InstallHiiServices().value();

  auto Strings = StringPackage::Create("en-US", u"English").value();
  // Ids 2 to 2000 make 1,999 strings of 50 two-byte characters, 199,900 bytes of text.
  for (size_t Id = 2; Id <= StringCount; ++Id) Strings.Set(Id, std::u16string(50, u'x')).value();
  Bytes Package;
  Strings.Export(Package).value();

  EFI_HII_HANDLE List = nullptr;
  // List keeps the handle from the last of the ten runs, and the look-ups below use it.
  double Registering = Milliseconds([&] { List = RegisterHiiPackageList({}, nullptr, {Package}).value(); }, 10);
  ReportValue({"registering 200 KiB of strings", Registering}, "ms", AtMost(1));

  auto LookUp = [&](EFI_STRING_ID Id) {
    return Milliseconds([&] {
      for (size_t Round = 0; Round < Lookups; ++Round) GetHiiStringBestLanguage(List, Id).value();
    });
  };
  // A search that walks the strings from the first would show here, as id 2000 lies 1,998 places
  // after id 2.
  ReportRatio({"10,000 look-ups of the last string", LookUp(StringCount)}, {"of the first", LookUp(2)}, "ms",
              AtMost(1.5));
}

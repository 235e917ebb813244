// What a key costs in edit as the text grows, and what an editor costs that waits for one.
#include <ctime>
#include <stdexcept>

#include "bench/bench.h"
#include "tests/fixture/test_machine.h"

namespace {

constexpr size_t SmallText = 10 << 10, LargeText = 10 << 20;
constexpr size_t UsualLine = 64;
constexpr int Rounds = 300;

// The last character of each line stays a newline, so a LineLength of 64 gives 63 letters and a
// newline. With SIZE_MAX no index reaches a line's end, which makes the whole text one line
// without a newline.
void OpenText(TestMachine& Firmware, size_t Size, size_t LineLength) {
  std::string Text(Size, '\n');
  for (size_t Index = 0; Index < Size; ++Index)
    if ((Index + 1) % LineLength != 0) Text[Index] = 'a' + Index % 26;
  Firmware.PutFile("text", Text);
  Firmware.Launch("-nostartup -nomap -noversion edit fs0:\\text");
  if (!Firmware.ScreenText().contains("Lines Read")) throw std::runtime_error("edit did not start");
}

// In one run, so that what the first keys pay for the whole text counts.
double MicrosecondsPerKey(size_t Size, size_t LineLength, const std::function<void(TestMachine&)>& FourKeys) {
  TestMachine Firmware;
  OpenText(Firmware, Size, LineLength);
  auto Work = [&] {
    for (int Round = 0; Round < Rounds; ++Round) FourKeys(Firmware);
  };
  // Each round must be four keys, or the divisor is wrong: 12 ms over 300 rounds is 12,000 us for
  // 1,200 keys, 10 us each.
  return Milliseconds(Work, 1) * 1000 / (4 * Rounds);
}

// The large text is 1,024 times the small one, yet a key in it may cost at most three times as
// much.
void Compare(const std::string& What, size_t LineLength, const std::function<void(TestMachine&)>& FourKeys) {
  ReportRatio({What + " of 10 MiB", MicrosecondsPerKey(LargeText, LineLength, FourKeys)},
              {"of 10 KiB", MicrosecondsPerKey(SmallText, LineLength, FourKeys)}, "us", AtMost(3));
}

// std::clock counts the processor time of the process, not elapsed time, so 20 ms used during the
// second gives 2 percent.
double PercentBusyWhileWaiting() {
  TestMachine Firmware{{.VirtualClock = false}};
  OpenText(Firmware, SmallText, UsualLine);
  std::clock_t Before = std::clock();
  Firmware.AdvanceTime(1s);
  return 100.0 * (std::clock() - Before) / CLOCKS_PER_SEC;
}

}  // namespace

BENCHMARK(editor) {
  Compare("edit: typing in a text", UsualLine, [](TestMachine& Firmware) { Firmware.Type("ab\b\n"); });
  // There is no Enter among these keys, so the text stays one line; each round leaves it two
  // characters longer.
  Compare("edit: typing in one line", SIZE_MAX, [](TestMachine& Firmware) { Firmware.Type("abc\b"); });
  Compare("edit: moving in a text", UsualLine,
          [](TestMachine& Firmware) { Firmware.Type({SCAN_PAGE_DOWN, SCAN_END, SCAN_PAGE_UP, SCAN_HOME}); });
  ReportValue({"edit: processor busy while it waits", PercentBusyWhileWaiting()}, "%", AtMost(2));
}

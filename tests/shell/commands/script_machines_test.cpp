// A script that uses the firmware's clock, loader and reset does the same on both machines.
#include "tests/fixture/process/fixture.h"

namespace {

class WholeScript : public OnBothMachines {
 protected:
  WholeScript() {
    AddImage("Shell", "Shell");
    AddImage("Puppet", "application");
  }
};
INSTANTIATE_TEST_SUITE_P(On, WholeScript, BothMachines(), testing::PrintToStringParamName());

TEST_P(WholeScript, LoopsSetsTheClockAndShutsDown) {
  PutFile("work/job.nsh",
          "@echo -off\n"
          "time 10:00\n"
          "for %d run (28 30)\n"
          "  date 2/%d/2024\n"
          "  if %lasterror% == 0 then\n"
          "    date -sfo | parse Date 2\n"
          "  endif\n"
          "endfor\n"
          "timezone -s -03:30\n"
          "timezone -f\n"
          "for %f in fs1:\\app*.efi none.efi\n"
          "  if exist %f then\n"
          "    load %f > NUL\n"
          "    echo %lasterror%\n"
          "  endif\n"
          "endfor\n"
          "reset -s\n"
          "echo still running\n");
  auto Run = RunProgram(Command({"--dir", PathOf("work"), "--", "-nomap", "-noversion", "-exit", "fs0:\\job.nsh"}));
  EXPECT_EQ(Run.Output, "28\n29\ndate: Invalid argument - '2/30/2024'\nUTC-03:30, Newfoundland\n0x7\n");
}

}  // namespace

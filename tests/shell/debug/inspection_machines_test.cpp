// The commands for memory, consoles and variables, once each on both machines.
#include <gmock/gmock.h>

#include "tests/fixture/process/fixture.h"

namespace {

class InspectionCommands : public OnBothMachines {
 protected:
  InspectionCommands() { AddImage("Shell", "Shell"); }
};
INSTANTIATE_TEST_SUITE_P(On, InspectionCommands, BothMachines(), testing::PrintToStringParamName());

TEST_P(InspectionCommands, ShowAndChangeTheMachine) {
  PutFile("work/job.nsh", R"(@echo -off
fs0:
memmap
mode
sermode
dmem
setvar Probe -nv -rt =S"saved" =0x21
dmpstore Probe -s probe.bin
dmpstore Probe -s probe.bin
dmpstore Probe -d
dmpstore -l probe.bin
setvar Probe
dmpstore Probe
memmap -sfo > map.txt
parse map.txt MemoryMap 3 -i 1 >v start
mm %start% -w 4 >v word
mm %start% %word% -w 4 -mmio
echo "wrote %word% %lasterror%"
)");
  auto Output =
      RunProgram(Command({"--dir", PathOf("work"), "--", "-nomap", "-noversion", "-exit", "fs0:\\job.nsh"})).Output;
  SCOPED_TRACE(Output);
  for (const char* Piece :
       {"\nAvailable  0000", "\nTotal Memory: ", "\n  Col    80 Row    25  ", "*IBI SYST",
        "\nValid EFI Header at Address ", ":Probe': Success\n", " - Probe - 0006 Bytes\n73 61 76 65 64 21", "*saved!*",
        GetParam() == MACHINE::Qemu ? "sermode: No serial ports found." : "(115200, N, 8, 1)"})
    EXPECT_THAT(Output, testing::HasSubstr(Piece));
  EXPECT_THAT(Output, testing::ContainsRegex("wrote 0x[0-9A-F]{8} 0x0\n"));
  EXPECT_EQ(FileContent("work/probe.bin").size(), 12 + 6 + 32u);
}

}  // namespace

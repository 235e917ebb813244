// The driver commands and bcfg on whole machines: on the AArch64 one they meet U-Boot's handles.
#include <gmock/gmock.h>

#include "tests/fixture/process/fixture.h"

namespace {

using testing::HasSubstr;

class DriversOfAMachine : public OnBothMachines {
 protected:
  void SetUp() override {
    User.emplace(Command({"--dir", PutFolder("work"), "--", "-nostartup", "-nomap", "-noversion"}),
                 SCREEN_SIZE{80, 25});
    ASSERT_TRUE(User->Expect("Shell> "));
  }

  // What a line that must succeed prints.
  std::string Run(const std::string& Line) {
    // Sends the line and waits for the next prompt; the text passed over on the way is the output.
    // It is saved before the second command, whose own skipped text then shows whether the first
    // one ended with status 0.
    User->Type(Line + "\r");
    Insist(User->Expect("Shell> ") << "\nafter " << Line);
    std::string Output = User->Skipped();
    User->Type("echo %lasterror%\r");
    Insist(User->Expect("Shell> "));
    EXPECT_THAT(User->Skipped(), HasSubstr("0x0\n")) << Line << Output;
    EXPECT_THAT(Output, testing::Not(HasSubstr("<?>"))) << Line;
    return Output;
  }

  void ExpectPing() {
    Run("ifconfig -s eth0 static 10.0.2.15 255.255.255.0 10.0.2.2");
    EXPECT_THAT(Run("ping -n 1 10.0.2.2"), HasSubstr("1 received"));
  }

  std::optional<TerminalSession> User;
};
INSTANTIATE_TEST_SUITE_P(On, DriversOfAMachine, BothMachines(), testing::PrintToStringParamName());

TEST_P(DriversOfAMachine, AreListedRestartedAndReloaded) {
  EXPECT_THAT(Run("dh -v -d"), HasSubstr("PdbFileName...: Shell.pdb"));
  EXPECT_THAT(Run("devices"), HasSubstr(" R - - "));
  EXPECT_THAT(Run("devtree"), HasSubstr("\n   Ctrl["));
  std::string Drivers = Run("drivers");
  // Goes back from the driver's name to the newline before it, so Row is the start of that line
  // and the next two characters are the handle number.
  size_t Row = Drivers.rfind('\n', Drivers.find(" Quillon\n")) + 1;

  Run("unload -n " + Drivers.substr(Row, 2));
  Run("load fs1:\\Quillon.efi");
  ExpectPing();
  // The ping after this pair shows that the reloaded driver also survives being stopped and
  // started again.
  Run("disconnect -r");
  Run("connect -r");
  ExpectPing();

  Run("echo x > fs0:\\a.efi");
  Run("bcfg driver add 0 fs0:\\a.efi first");
  // Where the volume is a partition, addp stores a path that starts at the partition's HD node.
  Run("bcfg driver addp 1 fs0:\\a.efi second");
  // Only the AArch64 machine's volumes are partitions.
  EXPECT_EQ(Run("bcfg driver dump").contains("second\n  DevPath - HD("), GetParam() == MACHINE::Qemu);
}

}  // namespace

// Both editors at a terminal, where Ctrl-S and Ctrl-Q could be taken for flow control.
#include "tests/fixture/process/fixture.h"

namespace {

using Editors = OnBothMachines;
INSTANTIATE_TEST_SUITE_P(On, Editors, BothMachines(), testing::PrintToStringParamName());

TEST_P(Editors, SaveWithControlKeys) {
  PutFile("work/a.txt", "one\nthree\n");
  TerminalSession User{Command({"--dir", PutFolder("work"), "--", "-nostartup", "-nomap", "-noversion", "fs0:"})};
  ASSERT_TRUE(User.Expect("FS0:\\> "));
  User.Type("cls -sfo\r");
  ASSERT_TRUE(User.Expect(R"("7","7","0")")) << "the bars swap the colours that the console reports";
  User.Type("edit a.txt\r");
  ASSERT_TRUE(User.ExpectOnScreen("3 Lines Read"));
  // End and Enter open a new line after "one". Then "wo" is typed, Home goes to its start and t
  // completes "two", so both keys must have worked. The last byte is Ctrl-S.
  User.Type("\x1B[4~\rwo\x1B[1~t\x13");  // End and Home, as tmux sends them
  ASSERT_TRUE(User.ExpectOnScreen("File to Save: [a.txt]"));
  User.Type("\r");
  ASSERT_TRUE(User.ExpectOnScreen("4 Lines Wrote"));
  ASSERT_TRUE(User.ExpectOnScreen("ASCII\none\ntwo\nthree\n"));
  User.Type("\x11");
  ASSERT_TRUE(User.Expect("FS0:\\> "));

  User.Type("hexedit a.txt\r");
  ASSERT_TRUE(User.ExpectOnScreen("00000000 6F 6E 65 0A 74"));
  // The two digits overwrite 6F with 4F and so turn "one" into "One". Ctrl-Q, the byte 0x11, then
  // asks whether to save, and y writes the file that the last check reads.
  User.Type("4f\x11y");
  ASSERT_TRUE(User.Expect("FS0:\\> "));
  User.Type("hexedit -m 0x44000000 16\r");
  ASSERT_TRUE(User.ExpectOnScreen("2 Lines Read"));
  User.Type("\x11");
  ASSERT_TRUE(User.Expect("FS0:\\> "));
  User.Type("exit\r");
  EXPECT_EQ(User.Finish(), 0);
  EXPECT_EQ(FileContent("work/a.txt"), "One\ntwo\nthree\n");
}

}  // namespace

// From the Shell to a real target, on both machines.
#include "tests/fixture/process/fixture.h"
#include "tests/fixture/real_target.h"

namespace {

using IscsiBoot = OnBothMachines;

TEST_P(IscsiBoot, ReconnectingMakesTheLunADisk) {
  RealTarget Target{{.Chap = CHAP_TYPE::Mutual}};
  // The first block of 512 bytes is zero and the text of 15 bytes starts the second: 512 + 15 =
  // 527, and zeros fill the rest.
  WriteHostFile(Target.DiskFile(),
                (std::string(512, 0) + "from the target").append(TARGET_OPTIONS{}.DiskSize - 527, 0));
  TEST_ISCSI_SETTINGS Settings = Target.Settings();
  Settings.Session.InitiatorInfoFromDhcp = true;
  PutFile("work/job.nsh", "@echo -off\n" + Settings.ShellScript() + "reconnect -r\nreconnect -r\nmap -r\n");
  TerminalSession User{Command({"--dir", PathOf("work"), "--", "-nostartup", "-nomap"})};
  ASSERT_TRUE(User.Expect("Shell> "));
  User.Type("fs0:\\job.nsh\r");
  ASSERT_TRUE(User.Expect("Shell> "));
  std::string Map = User.Skipped();
  // The terminal may break a long path across lines, so all white space goes before the search.
  std::erase_if(Map, isspace);
  size_t Node = Map.find("/iSCSI(iqn.2026-01.org.corvane:disk-1,");
  ASSERT_NE(Node, NotFound) << User.Skipped();
  // The last BLK name before the path is the disk's alias, taken as four characters. dblk then
  // shows one block, starting at block 1, where the text lies.
  User.Type("dblk " + Map.substr(Map.rfind("BLK", Node), 4) + " 1 1\rexit\r");
  ASSERT_TRUE(User.Expect("from the target"));
  EXPECT_EQ(User.Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(On, IscsiBoot, BothMachines(), testing::PrintToStringParamName());

}  // namespace

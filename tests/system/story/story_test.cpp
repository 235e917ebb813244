// The six images as one product, on both machines, used only through the keyboard and the screen.
#include <gmock/gmock.h>

#include <ranges>

#include "tests/fixture/process/fixture.h"
#include "tests/fixture/real_target.h"
#include "tests/system/story/operator.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr char TestKeyWarning[] = "WARNING: Test key detected.";
constexpr char SetTestKey[] = "setvar TestKeyUsed -guid 15E34CF4-432C-4962-AD49-94B904BD0BA5 -bs -nv =01";
constexpr size_t BlockSize = 512;

using WholeSystem = OnBothMachines;
INSTANTIATE_TEST_SUITE_P(On, WholeSystem, BothMachines(), testing::PrintToStringParamName());

// These three begin and end on the front page.

void SetUpIscsi(Operator& User, const TEST_ISCSI_SETTINGS& Wanted) {
  User.Select("Device Manager");
  User.Select("iSCSI Configuration");
  User.Set("iSCSI Initiator Name", Wanted.InitiatorName);
  User.Select("Port 52-54-00-12-34-56");
  User.Select("Enable iSCSI");
  User.Select("Enable DHCP");
  User.WaitFor("Get target info via DHCP");
  User.Set("Target Name", Wanted.Session.TargetName.data());
  User.Set("Target IP Address", "10.0.2.2");
  User.Set("Target Port", std::to_string(Wanted.Session.TargetPort));
  User.Set("Boot LUN", "1");
  User.Pick("CHAP Type", 2, "<Mutual>");
  User.Set("CHAP Name", Wanted.Chap.Initiator.Name);
  User.SetSecret("CHAP Secret", Wanted.Chap.Initiator.Secret);
  User.Set("Reverse CHAP Name", Wanted.Chap.Reverse.Name);
  User.SetSecret("Reverse CHAP Secret", Wanted.Chap.Reverse.Secret);
  EXPECT_THAT(User.Screen(), Not(HasSubstr("-secret")));
  User.Select("Save Changes");
  for (const char* Row : {"Port 52-54-00-12-34-56", "iSCSI Configuration", "Device Manager"}) User.BackTo(Row);
}

void AddVlan(Operator& User) {
  const char* Way[] = {"Device Manager", "Network Device List", "MAC:52:54:00:12:34:56", "VLAN Configuration",
                       "Enter Configuration Menu"};
  for (const char* Row : Way) User.Select(Row);
  User.Set("VLAN ID", "5");
  User.Set("Priority", "3");
  User.Select("Add VLAN");
  User.WaitFor("VLAN ID:   5, Priority:3");
  for (const char* Row : Way | std::views::reverse) User.BackTo(Row);
}

void VisitShell(Operator& User, std::string_view Option, const std::function<void()>& Work) {
  User.Select("Boot Manager");
  User.Select(Option);
  User.WaitFor("any other key to continue");
  User.Type(" ");
  User.AwaitPrompt();
  Work();
  User.Type("exit\r");
  User.WaitFor("Boot Manager Menu");
  User.BackTo("Boot Manager");
}

// The name that `map` gives the LUN.
std::string FindLun(Operator& User) {
  std::string Map = User.Run("map -r");
  size_t Node = Map.find("/iSCSI(iqn.2026-01.org.corvane:disk-1,");
  if (Node == NotFound) throw std::runtime_error{"The LUN is not among:\n" + Map};
  return Map.substr(Map.rfind("BLK", Node), 4);
}

void CapitaliseSecondBlock(Operator& User, const std::string& Disk) {
  User.Type("hexedit -d " + Disk + " 1 1\r");
  User.WaitFor("00000000 66 72 6F 6D");
  User.Type("46\x11y");  // Ctrl-Q, and yes to saving
  User.AwaitPrompt();
}

TEST_P(WholeSystem, SetsUpIscsiAndAVlanAndHasThemAfterARestart) {
  RealTarget Target{{.Chap = CHAP_TYPE::Mutual}};
  std::string Disk = std::string(BlockSize, 0) + "from the host";
  Disk.resize(TARGET_OPTIONS{}.DiskSize);
  ASSERT_TRUE(WriteHostFile(Target.DiskFile(), Disk));
  COMMAND_WORDS PowerOn = Command({"--foyer", "--vars", PathOf("vars")});

  Operator User{PowerOn};
  User.WaitFor("Continue");
  EXPECT_THAT(User.Screen(), Not(HasSubstr(TestKeyWarning)));
  SetUpIscsi(User, Target.Settings());
  VisitShell(User, "UEFI Shell", [&] {
    User.Run("reconnect -r");
    std::string Lun = FindLun(User);
    EXPECT_THAT(User.Run("dblk " + Lun + " 1 1"), HasSubstr("from the host"));
    CapitaliseSecondBlock(User, Lun);
    User.Run("ifconfig -s eth0 static 10.0.2.20 255.255.255.0 10.0.2.2");
    EXPECT_THAT(User.Run("ping -n 1 10.0.2.2"), HasSubstr("1 packets transmitted, 1 received"));
    User.Run(SetTestKey);
  });
  AddVlan(User);
  User.Select("Continue");
  ASSERT_EQ(User.Finish(), 0);
  Disk[BlockSize] = 'F';
  EXPECT_TRUE(ReadHostFile(Target.DiskFile()) == Disk);

  Operator Later{PowerOn};
  Later.WaitFor(TestKeyWarning);
  VisitShell(Later, "UEFI Shell", [&] {
    EXPECT_THAT(Later.Run("dblk " + FindLun(Later) + " 1 1"), HasSubstr("From the host"));
    EXPECT_THAT(Later.Run("dh -p DevicePath -v"), HasSubstr("/Vlan(5)"));
  });
  Later.Select("Continue");
  EXPECT_EQ(Later.Finish(), 0);
}

// Only the AArch64 machine has a FAT driver.
class IscsiVolume : public ProcessTest {
 protected:
  static constexpr uint32_t DiskSize = 8 << 20;

  // One FAT partition, from the second block to the last, with the Shell as its boot loader.
  void Format(const std::string& DiskFile) {
    constexpr uint32_t Blocks = DiskSize / BlockSize - 1;
    constexpr size_t FirstEntry = 446;
    constexpr uint32_t Entry[] = {0x80, 0x0E, 1, Blocks};  // active, FAT16, start, length
    std::string Disk(DiskSize, 0);
    CopyBytes(WritableBytesOf(Disk).subspan(FirstEntry), BytesOf(Entry));
    Disk.replace(BlockSize - 2, 2, "\x55\xAA");
    ASSERT_TRUE(WriteHostFile(DiskFile, Disk));
    std::string Loader = PathOf("loader");
    std::string Volume = DiskFile + "@@512";
    for (const COMMAND_WORDS& Tool : {COMMAND_WORDS{"mformat", "-i", Volume, "-T", std::to_string(Blocks), "::"},
                                      {"mmd", "-i", Volume, "::EFI", "::EFI/BOOT"},
                                      {"cp", SHELL_FILE, Loader},
                                      {"touch", "-d", "2024-03-09", Loader},
                                      {"mcopy", "-m", "-i", Volume, Loader, "::EFI/BOOT/BOOTAA64.EFI"}})
      ASSERT_EQ(RunProgram(Tool).Errors, "");
  }
};

TEST_F(IscsiVolume, IsBootedFromAndOutlivesAReconnect) {
  RealTarget Target{{.DiskSize = DiskSize, .Chap = CHAP_TYPE::OneWay}};
  ASSERT_NO_FATAL_FAILURE(Format(Target.DiskFile()));
  PutFile("work/startup.nsh", Target.Settings().ShellScript() + "exit\n");
  ASSERT_EQ(RunProgram(Command(MACHINE::Qemu, {"--dir", PathOf("work"), "--vars", PathOf("vars"), "--", "-delay", "0"}))
                .ExitStatus,
            0);

  Operator User{Command(MACHINE::Qemu, {"--foyer", "--vars", PathOf("vars")})};
  VisitShell(User, "UEFI Misc Device 2", [&] {
    EXPECT_THAT(User.Run("dh -p LoadedImage -v"), HasSubstr("BOOTAA64.EFI"));
    User.Run("reconnect -r");
    EXPECT_THAT(User.Run("ls fs0:\\EFI\\BOOT"), HasSubstr("03/09/2024"));
    User.Run("echo written >a fs0:\\note.txt");
  });
  EXPECT_EQ(RunProgram({"mtype", "-i", Target.DiskFile() + "@@512", "::note.txt"}).Output, "written\r\n");
}

size_t CountLinesWith(std::string_view Mark, std::string_view Text) {
  return std::ranges::count_if(Text | std::views::split('\n'),
                               [&](auto Line) { return std::string_view{Line}.contains(Mark); });
}

TEST_P(WholeSystem, TheShellHasEveryCommandAliasAndProfile) {
  Operator User{Command({"--net", "none", "--", "-nostartup"})};
  User.AwaitPrompt();
  EXPECT_EQ(CountLinesWith(" - ", User.Run("help")), 65u);
  EXPECT_EQ(CountLinesWith(":", User.Run("alias")), 11u);
  EXPECT_EQ(User.Run("echo %profiles%"), ";Driver1;Debug1;network1;\n");
}

}  // namespace

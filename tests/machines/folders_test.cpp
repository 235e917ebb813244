// Lent folders on both machines: what a folder leaves out, and two names that differ only in case.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>

#include "tests/fixture/process/fixture.h"

namespace {

namespace Files = std::filesystem;
using namespace std::string_literals;

// By their paths inside a folder, what its files hold.
using CONTENTS = std::map<std::string, std::string>;

// What a line leaves in the folder: by path, the new content of a file, or none where it is gone.
using CHANGES = std::map<std::string, std::optional<std::string>>;

class LentFolders : public OnBothMachines {
 protected:
  CONTENTS ContentsOf(const std::string& Folder) {
    CONTENTS Found;
    for (const auto& Entry : Files::recursive_directory_iterator{PathOf(Folder)}) {
      std::string Path = Entry.path().lexically_relative(PathOf(Folder));
      if (Entry.is_regular_file()) Found[Path] = FileContent(Folder + '/' + Path);
    }
    return Found;
  }
};
INSTANTIATE_TEST_SUITE_P(On, LentFolders, BothMachines(), testing::PrintToStringParamName());

// Each line has a pair of files of its own: Name holds "upper" and name "lower". The hosted machine lends both, and a
// write through one spelling acts on that file alone; through a spelling of neither, on the first listed, as a read
// does. The AArch64 machine lends neither, as FAT cannot hold both, and so the host's files stay as they were: what it
// writes under one of their names comes back as NAME.qemu, and under a name that the host does not have, as that.
TEST_P(LentFolders, AWriteThroughOneOfTwoNamesThatDifferOnlyInCaseLeavesTheOther) {
  const std::string Packed = "\x08\0\0\0\x02\0\0\0\0\x02\0\0\x04\x10\0\0"s;  // "AA", as the format codes it
  struct WRITE {
    std::string Keys;
    CHANGES Hosted;
    CHANGES Qemu;
  };
  const WRITE Writes[] = {
      {"echo new >a Redirect\n", {{"Redirect", "new\r\n"}}, {{"Redirect.qemu", "new\r\n"}}},
      {"echo more >>a append\n", {{"append", "lowermore\r\n"}}, {{"append.qemu", "more\r\n"}}},
      {"cp -q other.txt Copy\n", {{"Copy", "other"}}, {{"Copy.qemu", "other"}}},
      {"cp -q Twin twin\n", {{"twin", "upper"}}, {}},
      {"cp -q other.txt EITHER\n", {{"Either", "other"}}, {{"EITHER", "other"}}},
      // The question of the hosted machine's mv is answered with y, which the other takes for a command. U-Boot's FAT
      // can neither rename nor change a size.
      {"mv moving.txt move\ny\n", {{"move", "moved"}, {"moving.txt", std::nullopt}}, {}},
      {"rm Remove\n", {{"Remove", std::nullopt}}, {}},
      {"setsize 3 Size\n", {{"Size", "upp"}}, {{"Size.qemu", ""}}},
      // An added x, saved with Ctrl-S and Enter; a new file is UCS-2.
      {"edit Edit\nx\x13\n\x11", {{"Edit", "xupper"}}, {{"Edit.qemu", "\xFF\xFEx\0"s}}},
      // 4F typed over the first byte, and saved on leaving.
      {"hexedit hex\n4f\x11y", {{"hex", "Oower"}}, {{"hex.qemu", "O"}}},
      {"eficompress aa.txt Packed\n", {{"Packed", Packed}}, {{"Packed.qemu", Packed}}},
      {"efidecompress aa.bin unpacked\n", {{"unpacked", "AA"}}, {{"unpacked.qemu", "AA"}}},
      // The probe writes "written" to made\By the probe.txt.
      {"fs1:\\Probe.efi\n", {{"made/By the probe.txt", "written"}}, {{"made-By the probe.txt.qemu", "written"}}},
  };
  for (std::string Name : {"Redirect", "Append", "Copy", "Twin", "Either", "Move", "Remove", "Size", "Edit", "Hex",
                           "Packed", "Unpacked", "made/By the probe.txt"}) {
    PutFile("work/" + Name, "upper");
    size_t Last = Name.rfind('/') + 1;
    Name[Last] = static_cast<char>(std::tolower(Name[Last]));
    PutFile("work/" + Name, "lower");
  }
  PutFile("work/other.txt", "other");
  PutFile("work/moving.txt", "moved");
  PutFile("work/aa.txt", "AA");
  PutFile("work/aa.bin", Packed);
  Files::copy_file(BUILD_FOLDER "/test_images/Probe.efi", PutFolder("tools") + "/Probe.efi");

  CONTENTS Expected = ContentsOf("work");
  std::string Keys = "fs0:\n";
  for (const auto& [Typed, Hosted, Qemu] : Writes) {
    Keys += Typed;
    for (const auto& [Path, Content] : GetParam() == MACHINE::Hosted ? Hosted : Qemu) {
      Expected.erase(Path);
      if (Content) Expected[Path] = *Content;
    }
  }
  auto Run = RunProgram(
      Command({"--dir", PathOf("work"), "--dir", PathOf("tools"), "--", "-nostartup", "-nomap", "-noversion"}), Keys);
  EXPECT_EQ(Run.ExitStatus, 0) << Run.Output;
  EXPECT_EQ(ContentsOf("work"), Expected) << Run.Output;
}

// Once, before the machine starts, with the first few of each reason. The hosted machine lends the pair of names that
// differ only in case, and also a name that ends in a dot, as Linux spells it.
TEST_P(LentFolders, SayAtStartWhatTheyLeaveOutAndWhy) {
  AddImage("Probe", "Shell");
  const std::string Work = PutFolder("work");
  for (const char* Name : {"Case", "case", "a:b", "dot.", "sub/what?"}) PutFile("work/"s + Name, "");
  ASSERT_EQ(mkfifo(PathOf("work/fifo").c_str(), S_IRWXU), 0);
  for (char Number = '1'; Number <= '7'; ++Number) Files::create_symlink("/etc", PathOf("work/sub/link"s + Number));

  const std::string Start = "corvane: --dir '" + Work + "' leaves out ";
  std::string Links;
  for (char Number = '1'; Number <= '5'; ++Number) Links += Start + "'sub/link" + Number + "': a link\n";
  std::string Expected = GetParam() == MACHINE::Hosted
                             ? Start + "'a:b': a name that FAT cannot hold\n" +                    //
                                   Start + "'fifo': neither a file nor a folder\n" +               //
                                   Links + Start + "'sub/what?': a name that FAT cannot hold\n" +  //
                                   Start + "2 more links\n"
                             : Start + "'Case': the name differs from 'case' only in case\n" +      //
                                   Start + "'a:b': a name that FAT cannot hold\n" +                 //
                                   Start + "'case': the name differs from 'Case' only in case\n" +  //
                                   Start + "'dot.': a name that FAT cannot hold\n" +                //
                                   Start + "'fifo': neither a file nor a folder\n" +                //
                                   Links + Start + "'sub/what?': a name that FAT cannot hold\n" +   //
                                   Start + "2 more links\n";
  auto Run = RunProgram(Command({"--dir", Work}));
  EXPECT_EQ(Run.Errors, Expected);
  EXPECT_EQ(Run.ExitStatus, 0);
}

// A terminal keeps them in its scroll-back, above the machine's screen, where the user can still read them.
TEST_P(LentFolders, LeaveWhatTheySayAtStartInTheTerminalsScrollBack) {
  const std::string Work = PutFolder("work");
  Files::create_symlink("/etc", PathOf("work/latest"));
  TerminalSession User{Command({"--dir", Work, "--", "-nostartup", "-nomap", "-noversion"})};
  ASSERT_TRUE(User.Expect("Shell> "));
  EXPECT_THAT(User.Screen().ScrollBack(),
              testing::HasSubstr("corvane: --dir '" + Work + "' leaves out 'latest': a link\n"));
  User.Type("exit\r");
  EXPECT_EQ(User.Finish(), 0);
}

}  // namespace

// Lent folders on both machines: what a folder leaves out, and two names that differ only in case.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/fixture/process/fixture.h"

namespace {

namespace Files = std::filesystem;
using namespace std::string_literals;

using LentFolders = OnBothMachines;
INSTANTIATE_TEST_SUITE_P(On, LentFolders, BothMachines(), testing::PrintToStringParamName());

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

}  // namespace

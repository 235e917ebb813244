// The file commands on a folder and on U-Boot's FAT, which can neither rename nor shorten a file.
#include <gmock/gmock.h>

#include "tests/fixture/process/fixture.h"

namespace {

using testing::HasSubstr;

class FileCommands : public OnBothMachines {
 protected:
  FileCommands() { AddImage("Shell", "Shell"); }
};
INSTANTIATE_TEST_SUITE_P(On, FileCommands, BothMachines(), testing::PrintToStringParamName());

TEST_P(FileCommands, DoTheirWorkOrSayThatTheyCannot) {
  std::string Big;
  for (int Number = 0; Big.size() < 1'100'000; ++Number) Big += std::to_string(Number);
  PutFile("one/tree/deep/A long name.bin", Big);
  PutFile("one/tree/empty", "");
  PutFile("one/short.txt", "short");
  PutFile("one/long.txt", std::string(9000, 'x'));
  PutFolder("two");
  PutFile("one/job.nsh", R"(@echo -off
fs0:
mkdir made\in\here
cp -r tree made\in\here
cp short.txt long.txt
map work fs0:
cp short.txt work:\SHORT.TXT
mv tree fs1:\
cd made\in\here
ls -r *.bin
rm -q \made
cd \
cp made\in\here\tree\empty kept
rm -q made
echo removed %lasterror%
ls
mv short.txt renamed.txt
echo renamed %lasterror%
attrib +h long.txt
echo hidden %lasterror%
vol -n LABEL
echo labelled %lasterror%
)");
  auto Output = RunProgram(Command({"--dir", PathOf("one"), "--dir", PathOf("two"), "--", "-nomap", "-noversion",
                                    "-exit", "fs0:\\job.nsh"}))
                    .Output;
  SCOPED_TRACE(Output);
  for (const char* Line : {"cp: The source and destination are the same.\n", "1,100,002  A long name.bin\n",
                           "Delete error.  Invalid target 'FS0:\\made'\n", " 5  long.txt\n", "removed 0x0\n"})
    EXPECT_THAT(Output, HasSubstr(Line));
  EXPECT_TRUE(FileContent("two/tree/deep/A long name.bin") == Big);
  EXPECT_EQ(FileContent("one/long.txt"), "short");
  EXPECT_EQ(FileContent("one/kept") + FileContent("two/tree/empty"), "");
  for (const char* Gone : {"one/tree", "one/made", "one/long.txt.new"}) EXPECT_FALSE(HasFile(Gone)) << Gone;

  bool Able = GetParam() == MACHINE::Hosted;
  EXPECT_EQ(FileContent(Able ? "one/renamed.txt" : "one/short.txt"), "short");
  for (std::string Change : {"renamed", "hidden", "labelled"})
    EXPECT_THAT(Output, HasSubstr(Change + (Able ? " 0x0\n" : " 0xF\n")));
}

}  // namespace

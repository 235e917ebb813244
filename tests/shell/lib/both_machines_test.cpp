// The Shell's file routines give the same on a folder and on a real FAT, and an image finds the whole protocol and its
// streams.
#include "tests/fixture/process/fixture.h"

namespace {

// Runs scripts in the Shell on both kinds of machine, with a helper application that calls the
// Shell's protocol, and compares the output. The fixture supplies the two images; a test then
// writes its files and a script into the folder work, starts the Shell on that folder, and may
// read changed files back after the run.
class FileRoutines : public OnBothMachines {
 protected:
  FileRoutines() {
    AddImage("Shell", "Shell");
    AddImage("Caller", "caller");
  }
};
INSTANTIATE_TEST_SUITE_P(On, FileRoutines, BothMachines(), testing::PrintToStringParamName());

TEST_P(FileRoutines, FindReplaceAndExecute) {
  // 9000 bytes shrink to 5, so a replacement that did not cut the file would leave a tail of x.
  PutFile("work/top/deep/shrinks.txt", std::string(9000, 'x'));
  PutFile("work/grows.txt", "x");
  PutFile("work/job.nsh",
          "@echo -off\n"
          "fs0:\n"
          "caller replace top\\deep\\shrinks.txt short\n"
          "caller replace grows.txt much longer\n"
          "caller replace top\\new.txt fresh\n"
          "caller list fs0:\\T*\\d?ep\n"
          "caller list fs0:\\gr*\n"
          "caller execute \"-nomap -noversion caller state\" colour=blue\n"
          "caller protocol\n");
  auto Run = RunProgram(Command({"--dir", PathOf("work"), "--", "-nomap", "-noversion", "-exit", "fs0:\\job.nsh"}));
  EXPECT_EQ(Run.Output,
            "FS0:\\top\\deep\n"
            "  FS0:\\top\\deep\\\n"
            "  FS0:\\top\\\n"
            "  FS0:\\top\\deep\\shrinks.txt\n"
            "FS0:\\grows.txt\n"
            "root 0 script 0 colour blue\n"
            "executed: Success, 0\n"
            "shell 2.2, 0 missing\n");
  EXPECT_EQ(FileContent("work/top/deep/shrinks.txt"), "short");
  // The pieces much and longer are written one after the other, with no space between.
  EXPECT_EQ(FileContent("work/grows.txt"), "muchlonger");
  EXPECT_EQ(FileContent("work/top/new.txt"), "fresh");
}

TEST_P(FileRoutines, AnImageReadsAVariableToItsEndAndPrintsIntoAPipe) {
  PutFile("work/job.nsh",
          "@echo -off\n"
          "set v abcde\n"
          "caller input 64 <v v\n"
          "caller input 4 <v v\n"
          "caller say one two | caller lines\n"
          "caller say three |a caller lines\n"
          "caller say four\n");
  auto Run = RunProgram(Command({"--dir", PathOf("work"), "--", "-nomap", "-noversion", "-exit", "fs0:\\job.nsh"}));
  // Four bytes hold two UTF-16 characters, so abcde arrives as ab, cd and e.
  EXPECT_EQ(Run.Output, "[abcde]<end>\n[ab][cd][e]<end>\n[one][two]\n[three]\nfour\n");
}

}  // namespace

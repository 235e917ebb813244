// The examples in the manual pages of the general, script and file commands run as they stand.
#include "tests/shell/commands/files/files_test.h"

namespace {

using Script = std::vector<std::string>;

// Takes the examples out of each command's own help text and runs them as scripts, so a change to
// a manual page changes what is tested here. ExamplesOf splits the text and RunExample lays out
// the files and runs one example.
class ManualExamples : public FilesTest {
 protected:
  // An example is a caption, and lines that stand further in.
  std::vector<Script> ExamplesOf(const std::string& Command) {
    std::vector<Script> Examples;
    for (const std::string& Line : Lines(Run("help " + Command + " -section EXAMPLES"))) {
      // The deeper indent is tested first, for such a line also starts with two blanks. A caption
      // has to come before it, since back() needs an example to add to.
      if (Line.starts_with("    ")) {
        Examples.back().push_back(Line);
      } else if (Line.starts_with("  ")) {
        Examples.emplace_back();
      }
    }
    // Without this, a page with no examples would pass, as the callers' loops would not run at
    // all.
    EXPECT_FALSE(Examples.empty()) << Command;
    return Examples;
  }

  // With the files that the examples speak of.
  std::string RunExample(const Script& Example) {
    // An earlier example may have ended in another directory or changed the files, so both are set
    // anew for each one.
    Run("cd \\");
    PutTree({{"0/startup.nsh", ""},
             {"0/boot.log", "Booted."},
             {"0/efi/boot/a.efi", ""},
             {"0/scratch/a", ""},
             {"0/a.txt", ""},
             {"1/ready", ""}});
    PutImage("Bramble", "drivers/disk.efi");
    return RunScript(Example, "first second");
  }
};

TEST_F(ManualExamples, OfTheGeneralAndFileCommandsSucceed) {
  for (std::string Command :
       {"alias", "attrib", "cd", "cls", "cp",    "date", "echo",     "getmtc", "help", "ls",  "map", "mkdir",
        "mv",    "parse",  "rm", "set", "stall", "time", "timezone", "touch",  "type", "ver", "vol"}) {
    for (const Script& Example : ExamplesOf(Command)) {
      // Looks for a message that starts with the command's name, beside the status checked next.
      EXPECT_THAT(RunExample(Example), Not(HasSubstr(Command + ": ")));
      EXPECT_EQ(LastError(), SHELL_SUCCESS) << Example[0];
    }
  }
}

TEST_F(ManualExamples, OfPauseGoOnAfterAKey) {
  for (const Script& Example : ExamplesOf("pause")) {
    EXPECT_THAT(RunExample(Example), HasSubstr("press a key"));
    EXPECT_EQ(Answer("x"), "x\n");
    EXPECT_EQ(LastError(), SHELL_SUCCESS) << Example[0];
  }
}

TEST_F(ManualExamples, OfTheScriptCommandsPrintWhatTheyPromise) {
  // The output of all examples of one command is joined and must match as a whole, so extra text
  // fails too. The pattern for goto demands that nothing is printed.
  const std::pair<std::string, std::string> Cases[] = {
      {"else", "There is a log."},
      {"endif", "Booted."},
      {"endfor", "red green blue"},
      {"for", "Image .* - Success 10 8 6 4 2 0"},
      {"goto", "^$"},
      {"if", "Starting as usual."},
      {"shift", "first second"},
      {"load", "(Image [^ ]+ loaded at [^ ]+ - Success ?){2}"},
  };
  for (auto& [Command, Printed] : Cases) {
    std::string Output;
    for (const Script& Example : ExamplesOf(Command)) {
      Output += RunExample(Example);
      EXPECT_EQ(LastError(), SHELL_SUCCESS) << Example[0];
    }
    EXPECT_THAT(Words(Output), testing::MatchesRegex(Printed)) << Command;
  }
}

}  // namespace

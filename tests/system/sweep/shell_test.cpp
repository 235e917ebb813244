// The Shell under faults: its start, a script, commands of every set, and its exit.
#include "firmware/host/text.h"
#include "platform/base/variable.h"
#include "shell/lib/environment.h"
#include "tests/system/sweep/sweep.h"

namespace {

// Run as "job.nsh note.txt new", the loop passes over 1, finds note.txt at 2 and jumps out to the
// label. The shift then makes "new" the first argument, and that is what kept ends up holding.
// Without the file the script would end with status 1.
constexpr char Job[] =
    "@echo -off\r\n"
    "for %n run (1 2)\r\n"
    "  if %n == 2 and exist %1 then\r\n"
    "    goto found\r\n"
    "  endif\r\n"
    "endfor\r\n"
    "exit /b 1\r\n"
    ":found\r\n"
    "shift\r\n"
    "set kept %1\r\n";

class ShellSweep : public SweepTest {
 protected:
  void Prepare() {
    // The old contents matter: later commands overwrite old.txt and kept, and a round can tell a
    // damaged one from an untouched one by comparing it with what was there.
    PutFile("note.txt", "a note\r\n");
    PutFile("old.txt", "what was there\r\n");
    PutFile("tree/leaf.txt", std::string(3000, 'x'));
    PutFile("job.nsh", Job);
    ASSERT_OK(WriteVariable(u"kept", SHELL_ENV_NAMESPACE_GUID, LastingShellVariable, BytesOf(u"old")));
    Image = LoadImage("Shell", "Shell.efi -delay 0");
  }

  void StartShell() {
    Start([this] { return BootServices->StartImage(Image, nullptr, nullptr); });
  }

  void ComeToPrompt() {
    Prepare();
    StartShell();
    // Typed outside a step, as is the start above, so the way to the prompt meets no faults.
    // StartScriptAndExit sweeps the start by itself.
    Type("fs0:\n");
  }

  // A line reports success by setting "lasterror" to 0, and what it prints is then part of its work; a few commands
  // leave that variable alone, and report it by not complaining.
  void Run(const std::string& Line) {
    // The line is typed before the step begins, so faults strike while the command runs and not
    // while the line is edited.
    Type(Line);
    TakeOutput();
    // Without this, a 0 left by the command before could pass for the success of this one.
    Ignore(DeleteVariable(u"lasterror", SHELL_ENV_NAMESPACE_GUID));
    Step(
        Line, [&] { Type("\n"); },
        [&] {
          std::string Output = TakeOutput();
          // Cuts off the prompt that follows the last line break. With no line break at all, rfind
          // gives npos, which wraps to 0 here and leaves nothing.
          Output.resize(Output.rfind('\n') + 1);
          if (Output.contains("Out of Resources")) return Answer{};
          std::string LastError = Variable(u"lasterror");
          // The prefix keeps the two kinds of answer apart: a round that loses its status cannot
          // match a rehearsal that had one, even if both print the same.
          if (LastError.empty()) return IfAsRehearsed("without a status: " + Output);
          return LastError == "0x0" ? Output : Answer{};
        });
  }

  static std::string Variable(StringView Name) {
    return ToUtf8(*TextFromBytes(OrEmpty(ReadVariable(Name, SHELL_ENV_NAMESPACE_GUID))));
  }

  void Inspect(Store& Stock) override {
    // TakeStock passes over volatile variables, so the ones that the tests set with -v or fill
    // through >v are added here. An empty or missing one is left out and compares as absent.
    for (StringView Name : {u"passing", u"caught"})
      if (std::string Value = Variable(Name); !Value.empty()) Stock[ToUtf8(Name)] = Value;
  }

  void Recover() override {
    // A shell that has ended reads no more lines, and in the editor the text would go into the
    // open file.
    if (!IsWaiting() || IsInEditor()) return;
    // The first line break finishes whatever is still on the line. The expected text starts with a
    // line break too, so the echo of the typed command, where a space comes before "still", cannot
    // satisfy it.
    Type("\necho still here\n");
    EXPECT_THAT(TakeOutput(), testing::HasSubstr("\nstill here\n"));
  }

  bool IsInEditor() { return ScreenRow(0).contains("EDIT"); }

  void TryToLeave() override {
    if (!IsInEditor()) return Type("\nexit\n");
    Type({SCAN_F3});
    Type("n");
  }

  static constexpr uint32_t LastingShellVariable = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
  EFI_HANDLE Image = nullptr;
};

TEST_F(ShellSweep, StartScriptAndExit) {
  Sweep(199, [&] {
    Prepare();
    PutFile("startup.nsh", "fs0:\r\nset -v passing started\r\n");
    Show("start", [&] { StartShell(); });
    Show("type and complete", [&] { Type("type no\t"); });
    // The completed line still waits at the prompt. This adds nothing to it, and the step's line
    // break runs it.
    Run("");
    Run("job.nsh note.txt new");
    Show("exit", [&] { Type("exit\n"); });
  });
}

TEST_F(ShellSweep, Files) {
  Sweep(199, [&] {
    ComeToPrompt();
    // The order matters: cd changes the folder for the lines after it, so moved.txt is found in
    // box, and rm takes the copy of tree there and not the original.
    for (const char* Line : {"mkdir box", "cp -q note.txt old.txt", "cp -r -q tree box", "mv old.txt box\\moved.txt",
                             "attrib +h note.txt", "cd box", "type moved.txt", "rm -q tree", "map spare fs0:"})
      Run(Line);
  });
}

TEST_F(ShellSweep, VariablesAndPipes) {
  Sweep(199, [&] {
    ComeToPrompt();
    // Later lines build on earlier ones: kept becomes "new", so passing becomes "newer", and say
    // must be an alias before it is used.
    for (const char* Line :
         {"set kept new", "set -v passing %kept%er", "alias say type", "say note.txt > said.txt", "echo %passing%",
          "type old.txt >v caught", "type note.txt | parse Table 1", "ver -s >>a more.txt", "set -d kept", "help echo"})
      Run(Line);
  });
}

TEST_F(ShellSweep, DriversAndNetwork) {
  Sweep(499, [&] {
    ComeToPrompt();
    Run("load -nc fs1:\\Quillon.efi");
    Attempt("connect", [&] { Type("connect -r\n"); });  // it cannot know of a driver that fails to start
    for (const char* Line :
         {"drivers", "devtree", "dh -p SimpleNetwork -d", "ifconfig -s eth0 static 10.0.2.15 255.255.255.0 10.0.2.2"})
      Run(Line);
    Attempt("ping", [&] { Type("ping -n 1 10.0.2.2\n"); });  // a lost packet is no failure of the command
    // Reached in the runs without a fault alone, because a round ends inside Attempt.
    EXPECT_THAT(TakeOutput(), testing::HasSubstr("1 received"));
  });
}

TEST_F(ShellSweep, DebugCommands) {
  const std::string Vendor = " -guid 33333333-0000-0000-0000-000000000000";
  Sweep(199, [&] {
    ComeToPrompt();
    // The variable is saved to old.txt, deleted and loaded back. The second boot option goes in at
    // 0 and moves the first to 1, where rm finds it. The unpacked file must equal the leaf that
    // was packed.
    for (const std::string& Line : std::vector<std::string>{
             "setvar Mine" + Vendor + " -nv -bs =0102", "dmpstore Mine -s old.txt" + Vendor,
             "dmpstore Mine -d" + Vendor, "dmpstore -l old.txt" + Vendor, "bcfg boot add 0 note.txt First",
             "bcfg boot add 0 job.nsh Second", "bcfg boot rm 1", "eficompress tree\\leaf.txt packed",
             "efidecompress packed old.txt", "comp old.txt tree\\leaf.txt", "dmem 40000000 20"})
      Run(Line);
    Show("edit", [&] { Type("edit note.txt\n"); });
    Show("edit: type", [&] { Type("more "); });
    // Brings up the question about saving outside a step, so that the faults of the next one fall
    // on the save itself.
    Type({SCAN_F3});
    Show("edit: save", [&] { Type("y"); });
  });
}

}  // namespace

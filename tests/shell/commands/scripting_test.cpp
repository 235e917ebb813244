// The commands that steer a script: if, else, endif, for, endfor, goto, shift, exit and stall.
#include "firmware/host/console/console.h"
#include "tests/fixture/shell_test.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

using Cases = std::initializer_list<std::pair<std::string, std::string>>;

// Most tests here are tables of scripts written on one line. Decide, ExpectOutputs and
// ExpectFailures all go through Script, and Words puts the output on one line, so that a whole run
// can be compared with one short string.
class Scripts : public ShellTest {
 protected:
  // Runs a script that is written on one line, with "; " between its lines.
  std::string Script(std::string_view Text, std::string_view Arguments = {}) {
    std::vector<std::string> Found;
    while (!Text.empty()) Found.emplace_back(TakeField(Text, ';'));
    return RunScript(Found, Arguments);
  }

  // Both branches print, so a condition that ends the script with an error gives neither "yes" nor
  // "no" and fails whichever answer was expected.
  std::string Decide(const std::string& Condition) {
    return Words(Script("if " + Condition + " then; echo yes; else; echo no; endif"));
  }

  void ExpectOutputs(Cases Table) {
    for (auto& [Text, Output] : Table) EXPECT_EQ(Words(Script(Text)), Output) << Text;
  }

  // The line that fails prints the message and ends the script.
  void ExpectFailures(Cases Table) {
    for (auto& [Text, Message] : Table) {
      // The added echo shows whether the script really ended. ElementsAre allows exactly two
      // lines, the message and the abort, so "went on" would fail the test.
      auto Output = Lines(Script(Text + "; echo went on"));
      EXPECT_THAT(Output, testing::ElementsAre(Message, StartsWith("Script Error Status: Aborted"))) << Text;
    }
  }
};

TEST_F(Scripts, EachOperatorHoldsForItsOrders) {
  // The four answers belong to 9, 0xA, 011 and -1, each compared with 10. 011 counts as eleven,
  // not as octal nine, so "gt" says yes to it. -1 is below 10 for the signed operators but the
  // largest number for the unsigned ones, so "lt" and "ugt" both hold. NE shows that case does not
  // matter.
  for (auto [Operator, Answers] : Cases{{"gt", "no no yes no"},
                                        {"ge", "no yes yes no"},
                                        {"lt", "yes no no yes"},
                                        {"le", "yes yes no yes"},
                                        {"eq", "no yes no no"},
                                        {"==", "no yes no no"},
                                        {"NE", "yes no yes yes"},
                                        {"ugt", "no no yes yes"},
                                        {"uge", "no yes yes yes"},
                                        {"ult", "yes no no no"},
                                        {"ule", "yes yes no no"}})
    EXPECT_EQ(
        Words(Script("for %n in 9 0xA 011 -1; if %n " + Operator + " 10 then; echo yes; else; echo no; endif; endfor")),
        Answers)
        << Operator;
}

TEST_F(Scripts, ConditionsThatHoldAndThatDoNot) {
  PutFile("a b.txt", "");
  PutFile("tools/tool.efi", "");
  // The path lets available(tool.efi) find a file outside the current folder.
  Run("set -v path fs0:\\tools");
  // A command that does not exist leaves the code 14, which the conditions with %lasterror% need.
  // Deciding a condition must not change it; the end of the test checks that.
  Run("nonesuch");
  // Some rows are less plain than they look. With /s, 10 sorts before 9 as text. "0x" is no
  // number, so it is compared as text and differs from 0. Words like note or existing merely begin
  // like a keyword and are ordinary operands. After "a == a or" the rest is not even parsed, so
  // malformed does no harm.
  for (std::string Condition : {"abc lt abd",
                                "ab lt abc",
                                "B lt a",
                                "/i a lt B",
                                "/i Abc == abc",
                                "/s /i A ge a",
                                "/s 10 lt 9",
                                "0x ne 0",
                                "note == note",
                                "existing == existing",
                                "profiles ne isinteger",
                                "pierrors == pierrors",
                                "NOT a == b",
                                "\"\" == %1",
                                "isint(-0x1F)",
                                "exist \"a b.txt\"",
                                "EXISTS(*.txt)",
                                "exist(tools)",
                                "exist fs0:",
                                "available(tool.efi)",
                                "available(test.nsh)",
                                "profile(network1)",
                                "%lasterror% == efierror(14)",
                                "/s oemerror(0x10000000E) == %lasterror%",
                                "a == a or malformed",
                                "a == b or b == b and c == c"})
    EXPECT_EQ(Decide(Condition), "yes") << Condition;
  // isint refuses 18446744073709551616, which is 2 to the 64th and one too large for 64 bits, and
  // also face, which lacks the 0x. "a == b and b == b or c == c" is no: the false left side of
  // "and" settles all that follows, including the part after "or". %1 is empty here, as the script
  // gets no arguments.
  for (std::string Condition : {"Abc == abc",
                                "/i Abc ne abc",
                                "/i a gt B",
                                "/i a gt A",
                                "/s 1 == 01",
                                "isint(face)",
                                "isint(-)",
                                "isint()",
                                "isint(18446744073709551616)",
                                "exist none",
                                "exist *.none",
                                "exist %1",
                                "exist fs9:\\",
                                "not exist tools",
                                "available(tools)",
                                "profile(network)",
                                "profile()",
                                "pierror(3) == %lasterror%",
                                "1 == 2 and malformed",
                                "a == b and b == b or c == c",
                                "a == a and b == c"})
    EXPECT_EQ(Decide(Condition), "no") << Condition;
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
}

TEST_F(Scripts, MalformedConditionsEndTheScript) {
  // The second use of this message has a false condition before "or", so the right side is needed
  // and the missing "then" is noticed. After a true one the rest would not be parsed.
  const std::string NoThen = "No matching 'Then' for 'If' statement found. Line: 1";
  ExpectFailures({{"if then; endif", "if: Too few arguments"},
                  {"if a == a; endif", NoThen},
                  {"if a == b or; endif", NoThen},
                  {"if a == a then echo; endif", "if: Then cannot be followed by anything"},
                  {"if a == b c then; endif", "Syntax after b"},
                  {"if a == then; endif", "Syntax after analyzing a"},
                  {"if not then; endif", "Syntax after analyzing then"},
                  {"if a is b then; endif", "Binary operator not found first in 'is'"},
                  {"if isint 5 then; endif", "Syntax after analyzing isint"},
                  {"if exist a b then; endif", "Syntax after analyzing exist(s)"},
                  {"if available( then; endif", "Syntax after analyzing available"},
                  {"if efierror(x) == 1 then; endif", "Syntax after analyzing efierror"},
                  {"if 1 == oemerror then; endif", "Syntax after analyzing oemerror"}});
}

TEST_F(Scripts, BlocksNest) {
  // Blocks that are skipped still have to be counted. In the first row the outer condition is
  // false, and the inner else and ENDIF must not be taken for the outer ones, or "b" would be
  // printed. In the last row both loops use %a: after the inner loop it reads 3, one past its end,
  // yet the outer loop still goes on to its second value, and afterwards %a is plain text again.
  ExpectOutputs(
      {{"if 1 == 2 then; IF 1 == 1 then; echo a; else; echo b; ENDIF; else; echo c; endif; echo d", "c d"},
       {"if 1 == 1 then; if 1 == 2 then; echo a; else; echo b; endif; else; echo c; endif", "b"},
       {"if 1 == 1 then; if 1 == 2 then; echo a; endif; echo b; else; if a == a then; echo c; endif; endif", "b"},
       {"if 1 == 2 then; echo a; endif", ""},
       {"for %a in x y; for %A run (1 2); echo %a-%A; endfor; endfor; echo %a", "x-1 x-2 y-1 y-2 %a"},
       {"for %a run (1 2); for %b run (1 %a); echo %a-%b; endfor; endfor", "1-1 2-1 2-2"},
       {"for %a in x y; for %a run (1 2); echo %a; endfor; echo %a; endfor; echo %a", "1 2 3 1 2 3 %a"}});
}

TEST_F(Scripts, KeywordsWithoutTheirCounterpartsEndTheScript) {
  // Line is counted from 1 over the fields of the script text, empty ones included.
  auto Unmatched = [](std::string Missing, std::string Statement, int Line) {
    return "No matching '" + Missing + "' for '" + Statement + "' statement found. Line: " + std::to_string(Line);
  };
  ExpectFailures({{"# comment;;if a == a then; if b == b then; endif", Unmatched("EndIf", "If", 3)},
                  {"if a == a then; endif; else", Unmatched("If", "Else", 3)},
                  {"if a == b then; else; else; endif", Unmatched("If", "Else", 3)},
                  {"goto in; if a == a then; :in; else", Unmatched("EndIf", "Else", 4)},
                  {"endif", Unmatched("If", "EndIf", 1)},
                  {"for %a in x; for %b in y; endfor", Unmatched("EndFor", "For", 1)},
                  {"for %a in x; endfor; endfor", Unmatched("For", "EndFor", 3)},
                  {"goto missing", Unmatched(":missing", "Goto", 1)},
                  {"goto in; for %a in x; :in; endfor", Unmatched(":in", "Goto", 1)},
                  {"for %a in x; :in; endfor; goto in", Unmatched(":in", "Goto", 4)},
                  {"else x", "Else: Too many arguments"},
                  {"endif x", "Endif: Too many arguments"},
                  {"endfor x", "endfor: Too many arguments"},
                  {"goto", "goto: Too few arguments"},
                  {"goto a b", "goto: Too many arguments"}});
}

TEST_F(Scripts, KeywordsAreRefusedAtThePrompt) {
  // The message repeats the name as it was typed, which is why the names differ in case.
  for (std::string Name : {"if", "Else", "Endif", "for", "endfor", "Goto", "shift"})
    EXPECT_THAT(Run(Name), StartsWith("The command '" + Name + "' is incorrect outside of a script\n"));
}

TEST_F(Scripts, ForCountsThroughARange) {
  // Without a step the direction follows from the two ends, so (3 1) counts down. The end belongs
  // to the range: (1 10 3) gives 1, 4, 7, 10. A step of 0, or one that leads away from the end,
  // means no pass at all instead of an endless loop.
  for (auto [Range, Output] : Cases{{"(1 3)", "1 2 3"},
                                    {"(3 1)", "3 2 1"},
                                    {"(1 10 3)", "1 4 7 10"},
                                    {"(5 5)", "5"},
                                    {"( 1 -3 -2)", "1 -1 -3"},
                                    {"(0xF 0x10 )", "15 16"},
                                    {"(999998 999999)", "999998 999999"},
                                    {"(1 5 0)", ""},
                                    {"(1 5 -1)", ""}})
    EXPECT_EQ(Words(Script("for %a RUN " + Range + "; echo %a; endfor")), Output) << Range;
  // 1000000 is one more than the largest number that the table above accepts. A blank before the
  // closing bracket is allowed after two numbers, but not after a step.
  for (std::string Range : {"1 2", "(1 2", "(1)", "()", "(1 2)x", "(a 2)", "(1 1000000)", "(1 5 2 )", "(1 2 3 4)"})
    ExpectFailures({{"for %a run " + Range + "; endfor", "The argument '" + Range + "' is incorrect. Line: 1"}});
  EXPECT_THAT(Script("for %a run (1 2) 3; endfor"), StartsWith("Script Error"));
}

TEST_F(Scripts, ForWalksThroughWordsAndFiles) {
  PutFile("logs/old one.log", "");
  // A pattern is replaced by the full paths of its matches, and one without a match stays as the
  // word itself. The quoted empty word counts as a value and gets its own pass.
  EXPECT_EQ(Script("for %f in a \"b  c\" \"\" logs\\*.log *.none; echo \"[%f]\"; endfor"),
            "[a]\n[b  c]\n[]\n[FS0:\\logs\\old one.log]\n[*.none]\n");
  EXPECT_EQ(Script("for %f in \"\"; echo once; endfor"), "once\n");
  ExpectFailures({{"for %a in; endfor", "for: Too few arguments"},
                  {"for %ab in x; endfor", "The script's Indexvar '%ab' is incorrect"},
                  {"for a in x; endfor", "The script's Indexvar 'a' is incorrect"},
                  {"for %a of x; endfor", "The argument 'of' is incorrect. Line: 1"}});
}

// The loop is left by goto in its second pass, when %a equals the argument 2. The shift before it
// empties %1, so the jump happens only once. Back at the for line the loop must begin again at 1
// and not go on at 3, which gives "1 2" and then "1 2 3".
TEST_F(Scripts, ALoopThatWasLeftStartsAfresh) {
  // Whichever way leads to the for line: from the line before, past a false if, or out of another loop.
  for (std::string Before : {"", "if a == b then; endif; ", "for %z in z; endfor; "})
    for (std::string Values : {"run (1 3)", "in 1 2 3"})
      EXPECT_EQ(Words(Script(":top; " + Before + "for %a " + Values +
                                 "; echo %a; if %a == %1 then; shift; goto top; endif; endfor; echo %a",
                             "2")),
                "1 2 1 2 3 %a")
          << Before << Values;
}

TEST_F(Scripts, GotoFindsLabelsAboveAndBelow) {
  // A label is one word, found whatever its case, and the words after it are ignored. With two
  // labels of the same name the first in the script is taken, here "top", even though the other is
  // nearer. A goto that stays inside a loop keeps it running, and one that leaves it ends it, so
  // %a can be used by a new loop.
  ExpectOutputs({{"goto Two; :one with words; echo 1; goto end; :two; echo 2; goto one; :end", "2 1"},
                 {"for %a in x y; goto out; endfor; :out; echo %a; for %a in z; echo %a; endfor", "x z"},
                 {"for %a in x y; goto next; echo no; :next; echo %a; endfor", "x y"},
                 {"goto go; :twice; echo top; goto end; :twice; echo near; goto end; :go; goto twice; :end", "top"}});
  // Jumping back inside the body repeats it with the same value and does not move the loop on,
  // hence x twice.
  EXPECT_EQ(
      Words(Script("for %a in x y; :retry; echo %a; if %1 == again then; shift; goto retry; endif; endfor", "again")),
      "x x y");
}

TEST_F(Scripts, ShiftReachesEveryParameter) {
  // Twelve arguments are more than %1 to %9 can name, so the later ones are reached only by
  // shifting. Every shift moves %1 into %0, where echo reads it. When only %0 is left, one more
  // shift complains but does not end the script, so "end" is still printed.
  EXPECT_EQ(Words(Script(":next; if not %1 == \"\" then; shift; echo %0; goto next; endif; shift; echo end",
                         "a b c d e f g h i j k l")),
            "a b c d e f g h i j k l shift: Too few arguments end");
}

TEST_F(Scripts, ExitLeavesAScriptOrTheShell) {
  // The exit stands inside a loop, so the script is left with the loop unfinished. Its %1 is
  // filled with /b by the caller, which ends only this script: the outer one goes on and sees
  // 0x15.
  PutFile("inner.nsh", "for %a in x y\r\nexit %1 0x15\r\nendfor\r\necho inner\r\n");
  EXPECT_EQ(Script("inner /b; echo %lasterror%"), "0x15\n");
  EXPECT_EQ(Run("exit abc"), "exit: Invalid argument - 'abc'\n");
  EXPECT_EQ(LastError(), SHELL_INVALID_PARAMETER);

  EXPECT_EQ(Script("exit 7; echo outer"), "");
  // Without /b the whole Shell ends, and 7 becomes its exit status. The error bit is masked out,
  // so the check covers the number alone.
  EXPECT_EQ(std::to_underlying(Finish()) & ~EFI_ERROR_BIT, 7u);
  Run("exit /b");
  EXPECT_OK(Finish());
}

TEST_F(Scripts, ControlCEndsAnEndlessLoop) {
  StartShell();
  // The key is scheduled before the script starts, because nothing in the script would end it.
  // With a tenth of a second for each stall, it arrives after about ten rounds.
  After(1s, [&] { Console().Keys.Press(ControlKey('c')); });
  Script(":again; stall 100000; goto again; echo end");
  EXPECT_TRUE(AdvanceUntil([&] { return IsWaiting(); }));
  EXPECT_EQ(Run("echo back"), "back\n");
}

TEST_F(Scripts, StallHandsItsTimeToTheFirmware) {
  // It is static so that the lambda below can set it without a capture; a capturing lambda would
  // not convert to the function pointer that the table holds.
  static size_t Stalled;
  StartShell();
  auto Stall = std::exchange(BootServices->Stall, [](size_t Microseconds) {
    Stalled = Microseconds;
    // One replacement serves both cases: it fails for 0 only, so "stall 0" takes the error path
    // while 0x10 succeeds and shows that the number arrives as it was given, 16.
    return Microseconds ? EFI_SUCCESS : EFI_DEVICE_ERROR;
  });
  EXPECT_EQ(Run("stall 0x10"), "");
  EXPECT_EQ(Stalled, 16u);
  EXPECT_EQ(Run("stall 0"), "stall: BootService Stall() failed\n");
  EXPECT_EQ(Run("stall 1s"), "stall: Invalid argument - '1s'\n");
  BootServices->Stall = Stall;
}

TEST_F(Scripts, LackOfMemoryNeverTakesTheWrongBranch) {
  SweepLine({.Line = "job.nsh",
             .Prepare =
                 [&] {
                   // The only match for the pattern is the script itself, which surely exists. So
                   // "wrong" could be printed only if a lack of memory were taken for a missing
                   // file.
                   PutFile("job.nsh",
                           "@echo -off\nfor %f in *.nsh\nif not exist %f then\necho wrong\nendif\nendfor\necho end\n");
                 },
             .Verify =
                 [](const std::string& Output, bool Struck) {
                   EXPECT_THAT(Output, Not(HasSubstr("wrong")));
                   // When no fault struck, the output must be complete. Otherwise a script that
                   // printed nothing would pass as well.
                   if (!Struck) EXPECT_EQ(Output, "end\n");
                 },
             .Stride = 7});
}

}  // namespace

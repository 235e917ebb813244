// The keyboard and the screen: the line editor, scrolling back, page breaks, Ctrl-C and Ctrl-S.
#include "tests/shell/probe_commands.h"

namespace {

using testing::EndsWith;

class Prompt : public ProbedShellTest {
 protected:
  // "FS0:\\>" and the blank after it.
  static constexpr size_t PromptWidth = 7;

  // The Shell is started here, so a test can type at once and the prompt stands on the first row.
  Prompt() { StartShell(); }

  std::pair<int, int> Cursor() { return {Console().Output.Mode().CursorColumn, Console().Output.Mode().CursorRow}; }
  // The added blank matters for an empty line: the row then reads "FS0:\\>", six characters, and
  // substr(7) would throw. Only the row of the cursor is read, so this does not give the whole of
  // a line that wraps.
  std::string Typed() { return (ScreenRow(Cursor().second) + " ").substr(PromptWidth); }
  std::string TypedAfter(std::initializer_list<uint16_t> ScanCodes) {
    Type(ScanCodes);
    return Words(Typed());
  }
  std::string Completed(std::string_view Keys) {
    Type(Keys);
    return Words(Typed());
  }
};

TEST_F(Prompt, EditsInTheMiddleOfALine) {
  // After three steps left the cursor stands between x and d. Backspace and c make "abcd", and the
  // character 1 is dropped. At the start of the line, left and backspace do nothing, and the a
  // completes "args".
  Type("rgs abxd%N");
  Type({SCAN_LEFT, SCAN_LEFT, SCAN_LEFT});
  Type("\bc\x01");
  Type({SCAN_HOME, SCAN_LEFT});
  Type("\ba");
  EXPECT_EQ(TypedAfter({SCAN_END, SCAN_RIGHT, SCAN_DELETE}), "args abcd%N");
  // Delete takes the %, then Insert switches to overwriting. Of the "ef" typed next, e replaces
  // the N and f is added at the end.
  EXPECT_EQ(TypedAfter({SCAN_LEFT, SCAN_LEFT, SCAN_DELETE, SCAN_INSERT}), "args abcdN");
  Type("ef");
  EXPECT_EQ(Run(""), "[abcdef]\n");
  Type("gone");
  EXPECT_EQ(TypedAfter({SCAN_ESC}), "");
  EXPECT_EQ(Cursor(), std::pair(7, 2));
}

TEST_F(Prompt, FollowsALineThatWrapsAndScrollsTheScreen) {
  Run("rows 30");
  // Prompt, "args " and 68 letters are 7 + 5 + 68 = 80 columns. The last row is full, so the
  // screen scrolls, and the line now starts on row 23 with the cursor below it. Backspace has to
  // go back up over the edge.
  Type("args " + std::string(68, 'x'));
  EXPECT_EQ(Cursor(), std::pair(0, 24));
  Type("\b");
  EXPECT_EQ(Cursor(), std::pair(79, 23));
  Type(std::string(100, 'y'));
  Type({SCAN_HOME});
  // The line now takes 7 + 5 + 67 + 100 = 179 columns, which is three rows, so its start has moved
  // up to row 22.
  EXPECT_EQ(Cursor(), std::pair(7, 22));
  Type("\n");
  EXPECT_THAT(TakeOutput(), testing::HasSubstr("[" + std::string(67, 'x') + std::string(100, 'y') + "]\n"));
}

TEST_F(Prompt, TakesNoMoreThanFitsTheScreenOrTheBuffer) {
  // One row of the 25 stays free, and so does the last cell, which gives 1920 - 7 - 1 = 1912
  // characters. "args " takes 5 of them; the other letters typed are dropped.
  constexpr size_t Longest = 24 * 80 - PromptWidth - 1;
  EXPECT_EQ(Run("args " + std::string(3000, 'x')), "[" + std::string(Longest - 5, 'x') + "]\n");

  // The question marks show which places Read writes. Sizes are in bytes: 2 leaves room for the
  // terminator only and is refused with 4 as the size needed. With 6, two letters and the
  // terminator fit, the c is dropped, the fourth place stays as it was, and the size returned is
  // 4, without the terminator.
  std::u16string Line = u"????";
  size_t Size = 2;
  AddCommand(u"ask", [&](Parameters& Given) {
    EXPECT_EQ(Given.StdIn->Read(Given.StdIn, &Size, Line.data()), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(Size, 4u);
    Size = 6;
    EXPECT_OK(Given.StdIn->Read(Given.StdIn, &Size, Line.data()));
  });
  Run("ask");
  Type({SCAN_INSERT});
  Answer("abc\n");
  EXPECT_EQ(Line, std::u16string(u"ab\0?", 4));
  EXPECT_EQ(Size, 4u);
}

TEST_F(Prompt, RemembersThirtyTwoLines) {
  // One line more than is remembered, so #1 is forgotten. The empty lines run later are not
  // remembered, but they put the search back to its start: from there up gives the newest line and
  // down the oldest. At both ends a further step stays where it is.
  for (int Number = 1; Number <= 33; ++Number) Run("#" + std::to_string(Number));
  Run("");
  EXPECT_EQ(TypedAfter({SCAN_UP}), "#33");
  EXPECT_EQ(TypedAfter({SCAN_UP, SCAN_DOWN, SCAN_DOWN}), "#33");
  Type({SCAN_ESC});
  Run("");
  EXPECT_EQ(TypedAfter({SCAN_DOWN}), "#2");
  EXPECT_EQ(TypedAfter({SCAN_UP, SCAN_DOWN}), "#3");

  Type({SCAN_F7});
  // The list numbers what is left, so entry 1 is #2 and entry 24 is #25. It breaks after 24 rows,
  // as the question needs the last one.
  EXPECT_EQ(ScreenRow(0), " 1. #2");
  EXPECT_THAT(ScreenText(), EndsWith("24. #25\nPress ENTER to continue:"));
  Type("\n");
  EXPECT_THAT(ScreenText(), EndsWith("32. #33\nFS0:\\>"));
}

TEST_F(Prompt, CompletesFileNamesInACycle) {
  PutFile("a file", "");
  PutFile("archive/inner", "");
  EXPECT_EQ(Completed("type A\t"), "type \"a file\"");
  EXPECT_EQ(Completed("\t"), "type archive");
  EXPECT_EQ(Completed("\t"), "type \"a file\"");
  // The backslash accepts archive, so the next Tab looks inside that folder. With a single match,
  // a further Tab leaves the line as it is.
  EXPECT_EQ(Completed("\t\\\t\t"), "type archive\\inner");
  EXPECT_EQ(Completed(" fs0:\\ar\t \\x\t"), "type archive\\inner fs0:\\archive \\x");
  Type({SCAN_ESC});
  // After cd only folders are offered, so "a file", which came first for type, is passed over.
  EXPECT_EQ(Completed("CD \t"), "CD archive");
}

TEST_F(Prompt, ScrollsBackThroughThreeScreens) {
  Run("rows 100");
  Type("typed");
  std::string Live = ScreenText();
  // 24 rows of output and the prompt fill the screen, so it starts at row 77. A page key moves
  // half a screen, 12 rows, to 65. Going back ends two screens above the live one, at 77 - 50 =
  // 27, however often the key is pressed.
  EXPECT_EQ(ScreenRow(0), "row 77");
  Type({SCAN_PAGE_UP});
  EXPECT_EQ(ScreenRow(0), "row 65");
  Type({SCAN_PAGE_UP, SCAN_PAGE_UP, SCAN_PAGE_UP, SCAN_PAGE_UP, SCAN_PAGE_UP});
  EXPECT_EQ(ScreenRow(0), "row 27");
  EXPECT_FALSE(Console().Output.Mode().CursorVisible);
  Type({SCAN_PAGE_DOWN});
  EXPECT_EQ(ScreenRow(0), "row 39");
  // Any typed character first brings the live screen back, with its colours and cursor, and is
  // then added to the line.
  Type("!");
  EXPECT_EQ(ScreenText(), Live + "!");
  EXPECT_EQ(AttributeAt(0, 24), EFI_YELLOW);
  EXPECT_TRUE(Console().Output.Mode().CursorVisible);

  Type({SCAN_ESC});
  Run("cls");
  Run("rows 1");
  Live = ScreenText();
  Type({SCAN_PAGE_UP, SCAN_PAGE_DOWN});
  EXPECT_EQ(ScreenText(), Live);
}

TEST_F(Prompt, FollowsTheConsoleIntoAnotherModeAndThroughAReset) {
  AddCommand(u"taller", [](Parameters&) { SystemTable->ConOut->SetMode(SystemTable->ConOut, 1); });
  AddCommand(u"afresh", [](Parameters&) { SystemTable->ConOut->Reset(SystemTable->ConOut, false); });
  Run("taller");
  Run("rows 100");
  Type({SCAN_PAGE_UP});
  EXPECT_EQ(ScreenRow(0), "row 27");  // half of fifty rows above "row 52"
  Run("afresh");
  Type({SCAN_PAGE_UP});
  // The reset also empties what was kept for scrolling back, so nothing comes into view above the
  // prompt.
  EXPECT_EQ(ScreenText(), "FS0:\\>");
}

TEST_F(Prompt, BreaksPagesUntilTheUserQuits) {
  const std::string Question = "Press ENTER to continue or 'Q' break:";
  EXPECT_THAT(Run("rows 100 paged"), EndsWith("row 24\n" + Question));
  EXPECT_THAT(Answer("\n"), EndsWith("row 48\n" + Question));
  // After the quit the remaining rows are dropped, but the choice ends with the command: the next
  // one prints all of its 100 rows.
  EXPECT_EQ(Answer("q"), "q\n");
  EXPECT_EQ(Lines(Run("rows 100")).size(), 100u);

  // A row that wraps counts too, and the answer comes from the keyboard, not from the pipe.
  PutFile("long", std::string(24 * 80, 'x'));
  EXPECT_THAT(Run("echo q | type -b long"), EndsWith(Question));
  Run("");
  Answer("rows 30 paged\nQ");
  EXPECT_EQ(BootServices->CheckEvent(Protocol().ExecutionBreak), EFI_SUCCESS) << "the quit is a break";
}

TEST_F(Prompt, CtrlCSignalsTheBreakButNotForTheNextLine) {
  std::optional<EFI_KEY_DATA> Pressed;
  EFI_STATUS Signalled = EFI_SUCCESS;
  // The key is pressed while the command runs, which is when it should signal the break. The reset
  // afterwards discards it, so that it is not left as input for the next prompt.
  AddCommand(u"poll", [&](Parameters&) {
    if (Pressed) Console().Keys.Press(*Pressed);
    Signalled = BootServices->CheckEvent(Protocol().ExecutionBreak);
    SystemTable->ConIn->Reset(SystemTable->ConIn, false);
  });
  // Pressed at the prompt, Ctrl-C must not reach the command that is run next, so the event is
  // expected to be unsignalled.
  Type(ControlKey(u'c'));
  Run("poll");
  EXPECT_EQ(Signalled, EFI_NOT_READY);
  for (auto [Key, Status] :
       {std::pair{ControlKey(u'c'), EFI_SUCCESS}, {ControlKey(3), EFI_SUCCESS}, {CharacterKey(u'c'), EFI_NOT_READY}}) {
    Pressed = Key;
    Run("poll");
    EXPECT_EQ(Signalled, Status);
  }
}

TEST_F(Prompt, CtrlSHaltsOutputUntilAnotherKey) {
  AddCommand(u"halt", [&](Parameters&) {
    PrintToConsole("before\n");
    Console().Keys.Press(ControlKey(u's'));
    PrintToConsole("after\n");
  });
  EXPECT_EQ(Run("halt"), "before\n");
  // A second Ctrl-S does not resume the output. The x does, and it is used up by that: the line at
  // the prompt stays empty.
  Type(ControlKey(u's'));
  EXPECT_EQ(TakeOutput(), "");
  EXPECT_EQ(Answer("x"), "after\n");
  EXPECT_EQ(Words(Typed()), "");

  Run("fs1:\\Shell.efi -nostartup -nomap -noversion");
  EXPECT_EQ(Run("halt"), "before\n");
  EXPECT_EQ(Answer("x"), "after\n") << "one key is enough, however many Shells run";
}

TEST_F(Prompt, StandardOutputStopsAtItsSizeOrATerminator) {
  AddCommand(u"say", [](Parameters& Given) {
    // The byte order mark at the start must not show on the screen.
    Write(Given.StdOut, u"\uFEFF" + std::u16string(300, u'x'));
    // Nine characters are handed over, "never" included, but the output ends at the zero in the
    // middle.
    Write(Given.StdOut, {u"y\r\n\0never", 9});
  });
  EXPECT_EQ(Run("say"), std::string(300, 'x') + "y\n");
}

}  // namespace

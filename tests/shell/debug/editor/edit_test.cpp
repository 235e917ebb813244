// edit, from its keys to the screen and the saved bytes.
#include <random>

#include "firmware/host/storage/folder_volume.h"
#include "tests/shell/debug/editor/editor_test.h"

namespace {

using namespace std::string_literals;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

class Edit : public EditorTest {
 protected:
  // The name is the same for all tests that use this, so they can check a.txt afterwards.
  void Open(const std::string& Content) {
    PutFile("a.txt", Content);
    Restart("edit a.txt");
  }

  // The text ends with a line end, after which the editor counts one more, empty line:
  // Numbered(60) has 61 lines.
  static std::string Numbered(int Count) {
    std::string Text;
    for (int Line = 1; Line <= Count; ++Line) Text += "line " + std::to_string(Line) + "\n";
    return Text;
  }
};

TEST_F(Edit, DrawsItsBarsAndGivesTheScreenBack) {
  // A tab is shown as one blank and the escape character as a dot, so a file cannot send control
  // sequences to the screen. %N and ^ are shown as they stand.
  Open("100%N ^%\ta\x1B[2Jb\r\nsecond");
  EXPECT_EQ(ScreenRow(0), "UEFI EDIT a.txt                       ASCII");
  EXPECT_EQ(ScreenRow(1), "100%N ^% a.[2Jb");
  EXPECT_EQ(ScreenRow(24), " 1,1       2 Lines Read                                    |INS|   Help: Ctrl-E");
  EXPECT_EQ(AttributeAt(79, 0), Inverse);
  EXPECT_EQ(AttributeAt(0, 1), Normal);
  // F10 switches the file type, and that alone marks the file as modified although no text was
  // changed.
  Keys("{Ins}{F10}{Down}");
  EXPECT_EQ(ScreenRow(0), "UEFI EDIT a.txt                       UNICODE              Modified");
  EXPECT_EQ(ScreenRow(24), " 2,1                                                       |OVR|   Help: Ctrl-E");

  std::string Before = ScreenText();
  Keys("^ex");
  EXPECT_THAT(ScreenText(), HasSubstr("Ctrl-T        F9             File Type\n\nUse Ctrl-W to exit this help"));
  // The x is no answer to the question, which simply stays. Cancelling must then bring back the
  // exact screen from before the help and the question.
  Keys("^w^qx");
  EXPECT_EQ(Bar(), "File modified. Save (Yes/No/Cancel) ?");
  Keys("c");
  EXPECT_EQ(ScreenText(), Before);
  Keys("{F3}N");
  EXPECT_EQ(ScreenText(), "FS0:\\>");
  EXPECT_EQ(LastError(), SHELL_SUCCESS);

  Run("edit fs0:\\12345678901234567890");
  EXPECT_THAT(ScreenRow(0), StartsWith("UEFI EDIT 12345678901234567890        UNICODE"));
  Restart("edit 123456789012345678901234567890123456");
  EXPECT_THAT(ScreenRow(0), StartsWith("UEFI EDIT 12345678901234567...        UNICODE"));
  Keys("^s" + std::string(120, 'x') + "\bend");
  // The long name is cut to 31 characters and three dots, which leaves 28 places for the input.
  // They fill with x, backspace frees one, and of "end" only the e fits.
  EXPECT_EQ(ScreenRow(24), "File to Save: [1234567890123456789012345678901...] " + std::string(27, 'x') + "e");
}

TEST_F(Edit, KeysChangeTheFileAndNothingElse) {
  struct CASE {
    std::string Before, Typed, After;
  };
  // Line ends already in the file stay as they are, even when mixed. A new line takes the kind
  // that the file uses, '\\r' in "a\\rb", and "\\r\\n" where there is none to follow. A last line
  // without an end gets "\\r\\n" when it is pasted above another. The text put in by a replacement
  // is not searched again, so "ab" can become "abab".
  for (auto [Before, Typed, After] : {
           CASE{"a\nb\rc\r\nd\n\re\r\n", "x", "xa\nb\rc\r\nd\n\re\r\n"},
           {UnicodeFile("é\n€\rc\r\nd\n\re"), "{Down}x", UnicodeFile("é\nx€\rc\r\nd\n\re")},
           {"\x80\xFF\0z"s, "{End}!", "\x80\xFF\0z!"s},
           {"\xFF", "a", "a\xFF"},
           {"", "a\nb\n", "a\r\nb\r\n"},
           {"a\rb", "{Down}{End}\nc\nd", "a\rb\rc\rd"},
           {"ab\n", "^t", UnicodeFile("ab\n")},
           {UnicodeFile("ab\n"), "{F9}", "ab\n"},
           {"ab", "\b\t{Ins}xyz{Del}", "xyz"},
           {"one two", "^ftwo\nn^g\n\nX", "one \r\nXtwo"},
           {"aa aa", "^faa\nyn!", "aa !aa"},
           {"aXa\na\nb", "{Right}^ra\naaa\na!", "aX!aaa\naaa\nb"},
           {"ab ab ab", "^rab\nabab\nyynyy{Esc}", "abab ab abab"},
           {"aaa b", "^ra\n\nA", " b"},
           {"1\n2\r\n3", "{Down}^k{Up}^u^u", "2\r\n2\r\n1\n3"},
           {"1\n2", "{Down}{F6}^k{Up}{F7}", "2\r\n1\n"},
           {Numbered(17), "^g0x10\n^k^k", Numbered(15)},
       }) {
    Open(Before);
    Keys(Typed + "^qy");
    EXPECT_EQ(FileContent("a.txt"), After) << Typed;
    // A save may go through a second file, as the test of failed saves shows. None may be left
    // behind.
    EXPECT_EQ(CountFiles(), 1);
  }
}

TEST_F(Edit, RandomKeysKeepTheScreenAndTheFileLikeAModel) {
  Open(Numbered(30));
  std::string Model = Numbered(30);
  // The cursor as an offset into Model. Line and column are worked out from it each time.
  size_t At = 0;
  // The case of 0 is needed because Place - 1 would wrap around. On the first line rfind finds
  // nothing, and npos + 1 is 0, the right start.
  auto LineStart = [&](size_t Place) { return Place ? Model.rfind('\n', Place - 1) + 1 : 0; };
  auto LineEnd = [&](size_t Place) { return std::min(Model.find('\n', Place), Model.size()); };
  const std::string Choices[] = {"a",       "b",      "\n",    "\b",     "{Del}", "{Left}",
                                 "{Right}", "{Home}", "{End}", "{Down}", "{Up}"};
  // The seed is fixed and the standard defines the numbers of this generator, so a failure at some
  // step can be repeated.
  std::mt19937 Random{12};
  for (int Step = 0; Step < 600; ++Step) {
    const std::string& Key = Choices[Random() % std::size(Choices)];
    size_t Column = At - LineStart(At);
    // Up and down keep the column, or stop at the end of a shorter line. Column has to be taken
    // before At changes.
    auto Enter = [&](size_t Place) { At = std::min(LineStart(Place) + Column, LineEnd(Place)); };
    if (Key == "a" || Key == "b" || Key == "\n") Model.insert(At++, Key);
    if (Key == "\b" && At > 0) Model.erase(--At, 1);
    // At the very end of the text this erases nothing, which is what the key should do there.
    if (Key == "{Del}") Model.erase(At, 1);
    if (Key == "{Left}") At -= At > 0;
    if (Key == "{Right}") At += At < Model.size();
    if (Key == "{Home}") At = LineStart(At);
    if (Key == "{End}") At = LineEnd(At);
    if (Key == "{Down}" && LineEnd(At) < Model.size()) Enter(LineEnd(At) + 1);
    if (Key == "{Up}" && LineStart(At) > 0) Enter(LineStart(At) - 1);
    Keys(Key);

    size_t Row = std::count(Model.begin(), Model.begin() + At, '\n');
    ASSERT_EQ(Bar(), std::to_string(Row + 1) + "," + std::to_string(At - LineStart(At) + 1)) << Step;
    // The added line ends provide empty rows below the text, so the index in the loop stays within
    // the list.
    auto Expected = Lines(Model + std::string(24, '\n'));
    for (size_t Shown = 1; Shown < 24; ++Shown)
      ASSERT_EQ(Words(ScreenRow(Shown)), Words(Expected[Row - Cursor().second + Shown])) << Step;
  }
  Keys("^s\n");
  EXPECT_EQ(FileContent("a.txt"), Model);
}

TEST_F(Edit, TheViewScrollsUnderTheCursor) {
  Open(std::string(100, '-') + ">\n" + Numbered(60));
  Keys("{End}");
  // The cursor is at offset 101, behind the ">", and the screen has 80 columns, so the view starts
  // at offset 22: 101 - 22 = 79. The short lines below end before that and look empty.
  EXPECT_EQ(Cursor(), PLACE(79, 1));
  EXPECT_EQ(ScreenRow(1), std::string(78, '-') + ">");
  EXPECT_EQ(ScreenRow(2), "");
  Keys("{Down}{Down}{PgDn}");
  EXPECT_EQ(Bar(), "26,7");
  EXPECT_EQ(Cursor(), PLACE(6, 3));
  EXPECT_EQ(ScreenRow(1), "line 23");
  Keys("{PgDn}{PgDn}");
  EXPECT_EQ(Bar(), "62,1");
  EXPECT_EQ(Cursor(), PLACE(0, 16));
  Keys("^g2\n");
  EXPECT_EQ(Cursor(), PLACE(0, 2));
}

TEST_F(Edit, SaysWhyItDoesNothing) {
  PutFile("locked", "kept");
  Protect("locked");
  PutFolder("folder");
  // A byte order mark followed by half a character, which is why opening it fails with a wrong
  // format.
  PutFile("odd", "\xFF\xFEx");
  Open("a\n");
  // All rows run in the same editor, so their order matters. Each one starts with the file, the
  // cursor and the cut line that the row before left. From "locked" on, the open file is
  // read-only, until its text is saved as odd; the x typed after that is accepted, but not saved.
  for (auto [Typed, Message] : {
           std::pair{"{F11}", "1,1 Unknown Command"},
           {"^c", "1,1 Unknown Command"},
           {"^s\n", "1,1"},
           {"^g3\n", "1,1 No Such Line"},
           {"^fz\n", "1,1 Search String Not Found"},
           {"^u", "1,1 No Line to Paste"},
           {"{Down}^k", "2,1 Nothing to Cut"},
           {"^sa|b\n", "2,1 Invalid File Name"},
           {"^slocked\n", "2,1 Access Denied - Read Only"},
           {"^sfolder\ny", "2,1 Directory Can Not Be Saved"},
           {"^sodd\nn", "2,1"},
           {"^o\nfs0:\n", "1,1 Invalid File Name"},
           {"^ofolder\n", "1,1 Directory Can Not Be Edited"},
           {"x^onodd\n", "1,1 File Format Wrong"},
           {"^k^olocked{Esc}^onlocked\n", "1,1 1 Lines Read"},
           {"x", "1,1 Read Only File Can Not Be Modified"},
           {"^rk\nx\na", "1,1 Read Only File Can Not Be Modified"},
           {"^sLOCKED\n", "1,1 Access Denied"},
           {"^sodd\nyx", "1,2"},
       }) {
    Keys(Typed);
    EXPECT_EQ(Bar(), Message) << Typed;
  }
  EXPECT_EQ(FileContent("odd"), "kept");
  EXPECT_EQ(FileContent("a.txt"), "a\n");
}

TEST_F(Edit, ANewFileIsMadeOnlyWhenItIsSaved) {
  PutFile("NewFile0.txt", "");
  StartShell("-nostartup -nomap -noversion");
  Run("edit");
  EXPECT_THAT(ScreenRow(0), HasSubstr("NewFile1.txt"));
  Restart("edit new\\b.txt");
  EXPECT_EQ(Bar(), "1,1 0 Lines Read");
  // Opening the new name made neither the file nor its folder, so NewFile0.txt is still the only
  // one. The save then makes both.
  EXPECT_EQ(CountFiles(), 1);
  Keys("hi\n^s\n");
  EXPECT_EQ(Bar(), "2,1 2 Lines Wrote");
  EXPECT_EQ(FileContent("new/b.txt"), UnicodeFile("hi\r\n"));
}

TEST_F(Edit, ASavedFileKeepsItsAttributes) {
  PutFile("a.txt", "old");
  Run("attrib +h +s a.txt");
  const std::string Before = Run("attrib a.txt");
  ASSERT_THAT(Before, HasSubstr("SH"));
  Run("edit a.txt");
  Keys("x^qy");
  EXPECT_EQ(FileContent("a.txt"), "xold");
  // Drops what the editor drew, so that the next output is that of attrib alone.
  TakeOutput();
  EXPECT_EQ(Run("attrib a.txt"), Before);
}

TEST_F(Edit, FillsALargerScreen) {
  Run("mode 100 31");
  Open(std::string(150, 'x') + "\n" + Numbered(60));
  EXPECT_EQ(ScreenRow(1), std::string(100, 'x'));
  EXPECT_EQ(ScreenRow(29), "line 28");
  EXPECT_EQ(ScreenRow(30).find("|INS|"), 79);
  Keys("{PgDn}");
  EXPECT_EQ(ScreenRow(1), "line 29");
}

TEST_F(Edit, FailsWhenItCannotLoadOrHasNoKeys) {
  PutFolder("folder");
  PutFile("keys", "typed");
  PutFile("unreadable", "secret");
  for (auto [Line, Output, Status] : {
           std::tuple{"edit a b", "edit: Too many arguments.\n", SHELL_INVALID_PARAMETER},
           {"edit folder", "edit: Directory Can Not Be Edited\n", SHELL_INVALID_PARAMETER},
           {"edit fs1:\\new", "edit: Access Denied\n", SHELL_WRITE_PROTECTED},
           {"edit no\\such\\folder", "edit: Invalid File Name or Current-working-directory\n", SHELL_NOT_FOUND},
           {"edit a <a keys", "edit: Unknown Editor Error\n", SHELL_ABORTED},
       }) {
    EXPECT_THAT(Run(Line), EndsWith(Output));
    EXPECT_EQ(LastError(), Status) << Line;
  }
  // The folder counts too, so this means that none of the failed lines left a new file.
  EXPECT_EQ(CountFiles(), 3);
  auto Open = std::exchange(Protocol().OpenFileByName, Always<EFI_DEVICE_ERROR>);
  // An existing file that cannot be read must not be opened as if it were new, since saving would
  // then replace its content.
  EXPECT_THAT(Run("edit unreadable"), EndsWith("edit: Disk Error\n"));
  Protocol().OpenFileByName = Open;
}

TEST_F(Edit, AFailedSaveKeepsTheOldFileAndTheEditor) {
  // Long enough that edit needs more than one write, so a fault can also strike when part of the
  // text is already on the disk.
  const std::string Old(70'000, 'o');
  struct CASE {
    std::string Line, Typed, Saved, FirstRow;
    size_t LeastStrikes;  // a fault in each write once, and from each on
  };
  for (auto [Line, Typed, Saved, FirstRow, LeastStrikes] : {
           CASE{"edit a.txt", "x", "x" + Old, "x" + Old.substr(0, 79), 4},
           {"hexedit a.txt", "78", "x" + Old.substr(1), "00000000 78 6F 6F", 2},
       })
    for (bool CanRename : {true, false}) {
      auto Prepare = [&] {
        Volume().Limits.CanRenameAndShorten = CanRename;
        PutFile("a.txt", Old);
        Restart(Line);
        // Stops at the question whether to save. The answer is typed by the sweep, so the faults
        // fall on the save alone.
        Keys(Typed + "^q");
      };
      auto Verify = [&](bool Struck) {
        // An editor that is still open means that the save failed. The text must then be whole
        // somewhere: the new text in a.txt.new or the old one in a.txt.old if the screen says so,
        // and otherwise the old one in a.txt.
        if (IsEditing()) {
          EXPECT_TRUE(Struck && IsModified());
          EXPECT_THAT(Bar(), EndsWith("File Failed"));
          if (ScreenText().contains("is kept in 'a.txt.new'")) {
            EXPECT_EQ(FileContent("a.txt.new"), Saved);
          } else {
            EXPECT_EQ(FileContent(ScreenText().contains("is kept in") ? "a.txt.old" : "a.txt"), Old);
          }
          Keys("{Home}");
          EXPECT_THAT(ScreenRow(1), StartsWith(FirstRow));
          // The second try comes without a fault, so a.txt has to hold the new text at the end,
          // whether or not the first save worked.
          Keys("^qy");
        }
        EXPECT_EQ(FileContent("a.txt"), Saved);
        LeaveShell();
      };
      EXPECT_GE(SweepFaults({FAULT::FileWrite, Prepare, [&] { Keys("y"); }, Verify}), LeastStrikes) << Line;
    }
}

TEST_F(Edit, LackOfMemoryLosesNoText) {
  Open("ab\ncd");
  Host::InjectFault(FAULT::Allocation, 1, FAULT_SPAN::FromThenOn);
  Keys("{End}{Del}" + std::string(100, '\n') + std::string(100, 'x'));
  EXPECT_THAT(Bar(), EndsWith("Memory allocation was not successful."));
  Keys("^k^q");
  EXPECT_EQ(Bar(), "File modified. Save (Yes/No/Cancel) ?");
  Host::ClearFaults();
  Keys("y");
  // How many keys still found memory is left open. What was there before must be whole, and the
  // characters that were taken must stand in the order in which they were typed.
  EXPECT_THAT(FileContent("a.txt"), testing::MatchesRegex("ab\n+x+cd"));

  // Each allocation of a save in turn, in one editor.
  Open("old");
  Keys("x");
  for (uint64_t Nth = 1; IsModified(); ++Nth) {
    ASSERT_EQ(FileContent("a.txt"), "old") << Nth;
    // The question for the name is opened before the fault is set, so that the count starts with
    // the save itself.
    Keys("^s");
    Host::InjectFault(FAULT::Allocation, Nth);
    Keys("\n");
    // Ends the test if a round neither hit its allocation nor saved the file, as the loop would
    // then go on without end.
    ASSERT_TRUE(Host::ClearFaults() || !IsModified());
  }
  EXPECT_EQ(FileContent("a.txt"), "xold");
}

TEST_F(Edit, NeitherEditorOpensWithLessThanTheFile) {
  for (auto [Line, Row] : {std::pair{"edit a.txt", "text"}, {"hexedit a.txt", "00000000 74 65 78 74"}}) {
    auto Verify = [&](const std::string&, bool) {
      // Lack of memory may keep the editor from opening, but if it opens, it must show the text.
      // An empty view could later be saved over the file.
      if (IsEditing()) {
        EXPECT_THAT(ScreenRow(1), StartsWith(Row));
      }
      EXPECT_EQ(FileContent("a.txt"), "text");
    };
    SweepLine({.Line = Line, .Prepare = [&] { PutFile("a.txt", "text"); }, .Verify = Verify, .Stride = 3});
  }
}

TEST_F(Edit, TheMouseMovesAPointerAndPlacesTheCursor) {
  AddMouse();
  Open("first\nsecond\nx");
  // Parts of a cell add up: 2.5 and 0.5 move the pointer three columns, from its start at column
  // 0, row 1. Moving alone leaves the cursor where it is; the button brings it to the pointer.
  MoveMouse(2.5, 1, false);
  MoveMouse(0.5, 0, false);
  EXPECT_EQ(AttributeAt(3, 2), Inverse);
  EXPECT_EQ(AttributeAt(2, 2), Normal);
  EXPECT_EQ(Cursor(), PLACE(0, 1));
  MoveMouse(0, 0, true);
  EXPECT_EQ(Cursor(), PLACE(3, 2));
  // The pointer stops at the last column and the last text row. A click there, below the text,
  // puts the cursor at the end of the last line, and the pointer is then shown at that place too.
  MoveMouse(500, 500, false);
  EXPECT_EQ(AttributeAt(79, 23), Inverse);
  MoveMouse(0, 0, true);
  EXPECT_EQ(Cursor(), PLACE(1, 3));
  EXPECT_EQ(AttributeAt(1, 3), Inverse);
}

}  // namespace

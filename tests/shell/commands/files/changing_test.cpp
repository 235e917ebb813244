// What cp, mv, rm and mkdir do and refuse, on volumes that work.
#include "tests/shell/commands/files/files_test.h"

namespace {

// The tests lay out files on two volumes, run commands, and compare the output, the last error and
// the files that are left. A name such as "0/a" is file a on volume 0, and one that ends in a
// slash is an empty directory. Where cp or mv stops at this question, or rm at its own, Answer
// supplies the keys before anything else is checked. Refusals are rows of a line, its message and
// sometimes a status, and no file may change under them.
const std::string Question = "Destination file already exists.  Overwrite? Yes, No, All, Cancel ";

using Cp = FilesTest;

TEST_F(Cp, AReplacedFileIsLikeAnyOtherCopy) {
  PutTree({{"0/a", "A"}, {"0/old", "B"}});
  // One copy replaces a hidden system file and the other makes a new file; the old attributes must
  // not live on in the first.
  RunScript({"attrib +h +s old", "cp a old", "cp a new"});
  // Only the start of the line is compared, because the file names further on differ.
  EXPECT_EQ(Run("attrib old").substr(0, 13), Run("attrib new").substr(0, 13));
  EXPECT_THAT(Run("ls"), HasSubstr(" 1  old\n"));
}

TEST_F(Cp, CopiesFilesAndTrees) {
  PutTree({{"0/a", "A"}, {"0/d/.x", ""}, {"0/d/e[1]/f", "F"}, {"0/d/void/", ""}});
  // A names the same file as a, so it is copied only once. The brackets in e[1] are part of a name
  // here and must not be read as a pattern when the tree is walked.
  EXPECT_EQ(Run("copy -r d a A fs1:\\"),
            "Copying FS0:\\d -> fs1:\\d\n"
            "Copying FS0:\\d\\.x -> fs1:\\d\\.x\n"
            "Copying FS0:\\d\\e[1] -> fs1:\\d\\e[1]\n"
            "Copying FS0:\\d\\e[1]\\f -> fs1:\\d\\e[1]\\f\n"
            "Copying FS0:\\d\\void -> fs1:\\d\\void\n"
            "Copying FS0:\\a -> fs1:\\a\n"
            "- [ok]\n");
  Run("fs1:");
  Run("cd d");
  // A path that starts with a backslash begins at the root of the current volume, here fs1:, so
  // this makes 1/b and not 1/d/b.
  EXPECT_EQ(Run("cp -q ..\\a \\b"), "- [ok]\n");
  // With no destination the copy goes to the current directory.
  EXPECT_EQ(Run("cp fs0:\\a"), "Copying FS0:\\a -> FS1:\\d\\a\n- [ok]\n");
  EXPECT_EQ(AllFiles(), (Tree{{"0/a", "A"},
                              {"0/d/.x", ""},
                              {"0/d/e[1]/f", "F"},
                              {"0/d/void/", ""},
                              {"1/a", "A"},
                              {"1/b", "A"},
                              {"1/d/.x", ""},
                              {"1/d/a", "A"},
                              {"1/d/e[1]/f", "F"},
                              {"1/d/void/", ""}}));
}

TEST_F(Cp, AsksBeforeItReplacesAndSoDoesMv) {
  for (std::string Command : {"cp", "mv"}) {
    // One key answers for one file until a or c. "yny" replaces a and c, giving AoC; "na" keeps a
    // and replaces all the rest, giving oBC; "yc" replaces a and stops at b, giving Aoo.
    for (auto [Keys, Contents] : {std::pair{"yny", "AoC"}, {"na", "oBC"}, {"yc", "Aoo"}}) {
      SCOPED_TRACE(Command + ' ' + Keys);
      PutTree({{"0/a", "A"}, {"0/b", "B"}, {"0/c", "C"}, {"0/to/a", "o"}, {"0/to/b", "o"}, {"0/to/c", "o"}});
      EXPECT_THAT(Run(Command + " a b c to"), EndsWith("FS0:\\a -> FS0:\\to\\a\n" + Question));
      EXPECT_EQ(Answer(Keys).ends_with("- [ok]\n"), Keys[1] != 'c');
      EXPECT_TRUE(AtPrompt());
      EXPECT_EQ(LastError(), Keys[1] == 'c' ? SHELL_ABORTED : SHELL_SUCCESS);
      EXPECT_EQ(FileContent("to/a") + FileContent("to/b") + FileContent("to/c"), Contents);
      // Under mv the source b goes only if its target was replaced, which the second letter of
      // Contents tells.
      EXPECT_EQ(HasFile("b"), Command == "cp" || Contents[1] == 'o');
    }
  }
  // A script is not asked. The last round, mv with "yc", has left both c and the old to/c in place
  // for this.
  EXPECT_EQ(RunScript({"cp c to"}), "- [ok]\n");
  EXPECT_EQ(FileContent("to/c"), "C");
}

TEST_F(Cp, Refuses) {
  PutTree({{"0/a", "A"}, {"0/ab", "B"}, {"0/d/e/f", "F"}, {"0/locked", "L"}});
  Run("attrib +r locked");
  // A second name for volume 0. The rows with work: see to it that files are compared by where
  // they are and not by how the volume is spelt.
  Run("map work fs0:");
  std::string Same = "cp: The source and destination are the same.";
  // Sources are looked up before the first copy: with "a none d" even a stays uncopied. "a*" fits
  // both a and ab, hence two sources in one row and an ambiguous target in another. "*.bak" fits
  // nothing and is taken as a plain name, which cannot be created.
  ExpectNoChange({
      {"cp a A", Same},
      {"cp a work:\\a", Same},
      {"cp f0:\\d\\e\\f d.\\e\\f.", Same},
      {"cp -r d work:\\d\\e", Same},
      {"cp -r \\ d", Same},
      {"cp -r d .", "cp: The destination is a parent of the source."},
      {"cp d fs1:", "cp: Copying a directory requires -r."},
      {"cp -r d new", "cp: 'new' is not a directory."},
      {"cp a* new", "cp: 'new' is not a directory."},
      {"cp locked a*", "cp: The destination 'a*' is ambiguous."},
      {"cp a none d", "cp: File not found - 'none'", SHELL_NOT_FOUND},
      {"cp a locked", "cp: The destination is read-only.", SHELL_ACCESS_DENIED},
      {"cp a no\\b", "cp: The specified path does not exist - 'FS0:\\no\\b'", SHELL_DEVICE_ERROR},
      {"cp a no\\", "cp: The specified path does not exist - 'FS0:\\no\\a'", SHELL_DEVICE_ERROR},
      {"cp -q a *.bak", "cp: The destination file 'FS0:\\*.bak' failed to open with create.", SHELL_ACCESS_DENIED},
  });
}

using Mv = FilesTest;

TEST_F(Mv, RenamesOnOneVolumeWithoutCopying) {
  PutTree({{"0/a", "A"}, {"0/b", "B"}, {"0/d/e", "E"}, {"0/to/", ""}});
  // With writing broken, a move that copied the content would fail, so only a true rename gets
  // through.
  Tamper([](EFI_FILE_PROTOCOL& File) { File.Write = Always<EFI_DEVICE_ERROR>; });
  EXPECT_EQ(Run("ren a f0:\\c"), "Moving FS0:\\a -> f0:\\c\n- [ok]\n");
  Run("mv d to");
  // The target to\d\e exists since the line before, so mv asks here, and A takes the place of E.
  Run("mv c to\\d\\e");
  Answer("y");
  Run("cd to");
  Run("move ..\\b");
  EXPECT_EQ(AllFiles(), (Tree{{"0/to/b", "B"}, {"0/to/d/e", "A"}}));
}

TEST_F(Mv, TakesEveryEntryToTheVolumeThatWasNamedAndGoesOnAfterAFailure) {
  PutTree({{"0/a1", "1"}, {"0/a2/x", "2"}, {"0/to/", ""}, {"1/b", "B"}, {"1/to/", ""}});
  // The missing name is reported and the a* after it still moves. The status stays that of the
  // failure, although the last moves succeed.
  EXPECT_THAT(Run("mv fs1:\\b none a* fs1:\\to"), HasSubstr("- [ok]\nmv: File not found - 'none'\nMoving FS0:\\a1"));
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
  EXPECT_EQ(AllFiles(), (Tree{{"0/to/", ""}, {"1/to/a1", "1"}, {"1/to/a2/x", "2"}, {"1/to/b", "B"}}));
}

TEST_F(Mv, Refuses) {
  // to/d/mine makes the target of "mv d to" a directory that is not empty, for the check after the
  // table.
  PutTree({{"0/a", "A"}, {"0/b", "B"}, {"0/d/e/f", "F"}, {"0/locked", "L"}, {"0/to/d/mine", "M"}, {"1/x", "X"}});
  Run("attrib +r locked");
  Run("map work fs0:");
  std::string Itself = "Cannot move a directory into itself or its subdirectory.";
  ExpectNoChange({
      {"mv a work:\\A", Itself},
      {"mv a a.", Itself},
      {"mv d f0:\\d\\e", Itself},
      {"mv a d b", "mv: The destination is an existing file 'b'."},
      {"mv a b new", "mv: 'new' is not a directory."},
      {"mv locked c", "Cannot move to or from a read-only file or directory 'FS0:\\locked'"},
      {"mv a locked", "Cannot move to or from a read-only file or directory 'FS0:\\a'"},
      {"mv fs1:\\ d", "mv: Invalid argument - 'fs1:\\'"},
      {"mv a no\\b", "Moving FS0:\\a -> FS0:\\no\\b\nmv: Status: Not Found"},
      {"mv a fs1:\\no\\b", "Moving FS0:\\a -> fs1:\\no\\b\nmv: Status: Not Found"},
  });
  Tree Before = AllFiles();
  Run("mv d to");
  // Even a yes does not merge or replace a filled directory: the move fails and both trees stay
  // whole.
  EXPECT_EQ(Answer("y"), "y\nmv: Status: Access Denied\n");
  EXPECT_EQ(AllFiles(), Before);

  // From here the current directory lies inside d, which may then not be moved, not even under its
  // other volume name.
  Run("cd d\\e");
  // Set only now, as a row above still needs volume 1 to answer Not Found.
  Volume(1).Limits.ReadOnly = true;
  ExpectNoChange({
      {"mv work:\\d \\c", "Cannot move current working directory or its subdirectory."},
      {"mv fs1:\\x", "Cannot move to or from a read-only file or directory 'FS1:\\x'"},
  });
}

using Rm = FilesTest;

TEST_F(Rm, AsksBeforeItEmptiesADirectory) {
  PutTree({{"0/d/.config", "mine"}, {"0/void/", ""}, {"0/z/y[1]/x", ""}});
  // Only d is asked about, since void is empty. The dot file alone makes d count as filled.
  EXPECT_EQ(Run("del d void"), "Remove Subtree 'FS0:\\d' [y/n]?");
  EXPECT_EQ(Answer("n"), "n\nDeleting 'FS0:\\void'\nDelete successful.\n");
  // The refusal for d decides the status, although void was deleted after it.
  EXPECT_EQ(LastError(), SHELL_ABORTED);
  EXPECT_EQ(FileContent("d/.config"), "mine");
  Run("rm d");
  Answer("y");
  // The pattern yields the name y[1], whose brackets must then be taken literally. z itself does
  // not match and remains.
  EXPECT_EQ(Run("rm -q z\\*"), "");
  EXPECT_EQ(LastError(), SHELL_SUCCESS);
  EXPECT_EQ(AllFiles(), (Tree{{"0/z/", ""}}));
}

TEST_F(Rm, Refuses) {
  PutTree({{"0/a", ""}, {"0/d/e/f", ""}, {"0/k/locked", ""}, {"1/x", ""}});
  Run("attrib +r k\\locked");
  Run("cd d\\e");
  // In these rows f outlives the bad name beside it, whether that comes before or after. The
  // current directory is d\e, so neither it nor d above it may go, and "f0:\\D" is still d in
  // other letters.
  ExpectNoChange({
      {"rm f none", "rm: File not found - 'none'", SHELL_NOT_FOUND},
      {"rm -q fs1:\\ f", "Delete error.  Invalid target 'fs1:\\'"},
      {"rm -q .", "Delete error.  Invalid target 'FS0:\\d\\e'"},
      {"rm -q f0:\\D", "Delete error.  Invalid target 'FS0:\\d'"},
      {"rm \\k\\locked f", "Delete error.  Couldn't open file: Access Denied", SHELL_ACCESS_DENIED},
      {"rm -q \\k", "rm: 'FS0:\\k\\locked' is read-only", SHELL_ACCESS_DENIED},
  });
  // A read-only file found inside a tree does not stop the command: f is deleted all the same, and
  // the failure remains as the status.
  Run("rm -q \\k f");
  EXPECT_FALSE(HasFile("d/e/f"));
  EXPECT_EQ(LastError(), SHELL_ACCESS_DENIED);
}

// A folder of the host may hold names that differ only in letter case, as FAT could not.
TEST_F(Rm, OfNamesThatDifferOnlyInCaseTakesTheOneSpeltSo) {
  PutTree({{"0/Case", "upper"}, {"0/case", "lower"}, {"0/Dir/x", "in upper"}, {"0/dir/x", "in lower"}});
  // An exact spelling wins where both exist. Where only one does, letter case is ignored, as in
  // the tests above.
  EXPECT_EQ(Run("type case Dir\\x"), "lower\nin upper\n");
  EXPECT_THAT(Run("ls"), testing::ContainsRegex(" Case\n.* Dir\n.* case\n.* dir\n"));
  EXPECT_EQ(Run("rm -q case Case dir\\x"), "");
  EXPECT_EQ(AllFiles(), (Tree{{"0/Dir/x", "in upper"}, {"0/dir/", ""}}));
}

// Neither is the other, nor inside it.
TEST_F(Cp, AndMvTakeTwoNamesThatDifferOnlyInCaseForTwoFiles) {
  PutTree({{"0/Case", "upper"}, {"0/case", "lower"}, {"0/Dir/x", "in upper"}, {"0/dir/", ""}});
  EXPECT_EQ(Run("cp -q Case case"), "- [ok]\n");
  // dir is another directory, so Dir goes into it and is not refused as a move into itself.
  EXPECT_EQ(Run("mv Dir dir"), "Moving FS0:\\Dir -> FS0:\\dir\\Dir\n- [ok]\n");
  EXPECT_EQ(AllFiles(), (Tree{{"0/Case", "upper"}, {"0/case", "upper"}, {"0/dir/Dir/x", "in upper"}}));
}

using Mkdir = FilesTest;

TEST_F(Mkdir, MakesEveryLevelAndGoesOnPastATakenName) {
  PutFile("file", "");
  EXPECT_EQ(Run("md a/b/c file fs1:\\x\\"), "Directory 'file' already exists.\n");
  EXPECT_EQ(LastError(), SHELL_INVALID_PARAMETER);
  EXPECT_EQ(AllFiles(), (Tree{{"0/a/b/c/", ""}, {"0/file", ""}, {"1/x/", ""}}));
  // Here the command stops at its first failure: later is not made. A name that is already taken,
  // as above, does not stop it.
  ExpectNoChange({
      {"mkdir file\\sub later", "Directory 'file\\sub' unable to create.", SHELL_ACCESS_DENIED},
      {"mkdir fs9:", "Directory 'fs9:' unable to create.", SHELL_ACCESS_DENIED},
  });
}

}  // namespace

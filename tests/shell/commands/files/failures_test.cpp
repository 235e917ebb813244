// A file command that fails or is interrupted loses nothing, and says that it failed.
#include "tests/shell/commands/files/files_test.h"
#include "tests/shell/medium_faults.h"

namespace {

// The parameter says whether the volumes can rename.
class Failing : public FilesTest, public testing::WithParamInterface<bool> {
 protected:
  // For the tests that make no Prepare call of their own. Big is declared further down, but
  // members are initialised before this body runs, so it is ready to use.
  Failing() { Prepare(); }

  // Tests call this before each round, because the round before may have moved or damaged files.
  // Volume 1 already holds d/big but not d/small, so a single command both replaces a file and
  // makes a new one.
  void Prepare() {
    PutTree({{"0/d/big", Big}, {"0/d/small", "small"}, {"1/d/big", "old"}});
    for (size_t Index : {0, 1}) Volume(Index).Limits.CanRenameAndShorten = GetParam();
  }

  // Runs a command that takes the tree to the other volume, saying yes where mv asks.
  std::string Transfer(const std::string& Command) {
    std::string Output = Run(Command + " d fs1:\\");
    // Back at the prompt, the command has ended. Otherwise it waits at the question about the
    // existing d, and the rest of its output follows the answer.
    return AtPrompt() ? Output : Output + Answer("y");
  }

  // The strict check, for a command that failed to write, was interrupted or ran out of room. It
  // splits the files by volume and accepts only the few states that a command may leave behind.
  void ExpectNothingLost(const std::string& Command, const std::string& Output) {
    Tree Files = AllFiles();
    // Shortens contents to keep failure messages readable. A copy of Big that was cut off turns
    // into "0123456789" and so still differs from "big".
    for (auto& [Name, Content] : Files) Content = Content == Big ? "big" : Content.substr(0, 10);
    const Tree Source{{"0/d/big", "big"}, {"0/d/small", "small"}};
    const Tree Whole{{"1/d/big", "big"}, {"1/d/small", "small"}};
    Tree Copied = Files;
    std::erase_if(Copied, [](auto& File) { return File.first[0] == '0'; });
    std::erase_if(Files, [](auto& File) { return File.first[0] == '1'; });

    if (LastError() == SHELL_SUCCESS) {
      EXPECT_EQ(Copied, Whole);
      EXPECT_EQ(Files, Command == "mv" ? Tree{} : Source);
      return;
    }
    // After a failure the source must be complete. The one exception is mv with a whole copy on
    // the other volume, when it may already have begun to delete the source.
    if (Command != "mv" || Copied != Whole) EXPECT_EQ(Files, Source);
    // Only a volume that cannot rename may end like this: the old file is gone and the new content
    // stands whole under its temporary name. The user must be told that name.
    if (Copied.contains("1/d/big.new")) {
      EXPECT_FALSE(GetParam());
      EXPECT_EQ(Copied, (Tree{{"1/d/big.new", "big"}}));
      EXPECT_THAT(Output, HasSubstr("is kept in 'fs1:\\d\\big.new'"));
    } else {
      // Old file untouched, big replaced but small not yet there, or both copied. Anything else,
      // such as a partial file, is a loss.
      EXPECT_THAT(Copied, testing::AnyOf(Tree{{"1/d/big", "old"}}, Tree{{"1/d/big", "big"}}, Whole));
    }
  }

  // Each file holds a whole content, unless it is named as no longer needed; one that the command made beside those
  // it was asked for is named; and the source goes only when its copy is whole.
  void ExpectWholeCopies(const std::string& Command, const std::string& Output) {
    Tree Files = AllFiles();
    for (auto& [Name, Content] : Files) Content = Content == Big ? "big" : Content;
    bool Copied = Files.contains("1/d/small") && Files["1/d/big"] == "big";
    // contains has to come first. operator[] would add a missing "0/d/big" as an empty entry, and
    // the check for a finished mv below would then find it.
    bool Kept = Files.contains("0/d/big") && Files["0/d/big"] == "big" && Files["0/d/small"] == "small";
    // At least one complete set must exist at any time, and cp may not touch the source at all.
    EXPECT_TRUE(Kept || (Command == "mv" && Copied));
    if (LastError() == SHELL_SUCCESS) EXPECT_TRUE(Copied && (Command == "mv" ? !Files.contains("0/d/big") : Kept));
    // The file that was there is replaced only by a whole new one.
    EXPECT_TRUE(std::ranges::any_of(
        Files, [](auto& File) { return File.first[0] == '1' && (File.second == "old" || File.second == "big"); }));
    for (auto& [Name, Content] : Files) {
      std::string Item = Name.substr(Name.rfind('/') + 1);
      // Files on volume 0 were judged above. A leftover that the output calls no longer needed may
      // hold anything.
      if (Name[0] == '0' || Output.contains(Item + "' is no longer needed")) continue;
      EXPECT_THAT(Content, testing::AnyOf("old", "big", "small")) << Name;
      // Any name beyond the two expected ones, such as big.new, must at least be told to the user.
      if (Name != "1/d/big" && Name != "1/d/small") EXPECT_THAT(Output, HasSubstr(Item + "'")) << Name;
    }
  }

  // Takes two writes, and no two of its blocks are alike.
  const std::string Big = [] {
    // The text runs 0123456789101112 and so on up to 1,100,002 characters, so a block that is
    // lost, doubled or swapped shows in the comparison.
    std::string Numbers;
    for (int Number = 0; Numbers.size() < 1'100'000; ++Number) Numbers += std::to_string(Number);
    return Numbers;
  }();
  // -q keeps cp from asking, while mv is answered in Transfer. The helpers compare with exactly
  // "mv" to tell the two apart.
  const std::vector<std::string> Commands{"cp -q -r", "mv"};
};

INSTANTIATE_TEST_SUITE_P(Volumes, Failing, testing::Bool(),
                         [](auto Case) { return Case.param ? "ThatRename" : "ThatCannotRename"; });

TEST_P(Failing, WhicheverWriteFails) {
  // Started before the first fault is set, so that nothing the Shell does at its start is counted.
  StartShell();
  for (const std::string& Command : Commands) {
    uint64_t Nth = 0;
    // Fails the first write, then the second, and so on, each time on fresh files. The loop ends
    // with the first round whose fault was not reached, since by then each write has had its turn.
    for (bool Struck = true; Struck && !HasFailure();) {
      SCOPED_TRACE(Command + ", write " + std::to_string(++Nth));
      Prepare();
      Host::InjectFault(FAULT::FileWrite, Nth);
      std::string Output = Transfer(Command);
      Struck = Host::ClearFaults();
      // A failed write must always show in the status, and a round without one must succeed.
      EXPECT_EQ(LastError() != SHELL_SUCCESS, Struck);
      EXPECT_THAT(Output, EndsWith(Struck ? "': IO Error \n" : "- [ok]\n"));
      ExpectNothingLost(Command, Output);
    }
    // The last round is the one that nothing struck. Two writes for big and one for small put it
    // at 4 or later; a lower number means that the faults missed the copying.
    EXPECT_GT(Nth, 3u);
  }
}

// Beside the writes of content: each new name, size or attribute, each flush and each deletion of a file.
TEST_P(Failing, WhicheverOtherChangeFails) {
  StartShell();
  for (const std::string& Command : Commands) {
    uint64_t Nth = 0;
    for (bool Struck = true; Struck && !HasFailure();) {
      SCOPED_TRACE(Command + ", change " + std::to_string(++Nth));
      Prepare();
      MediumFault::Arm(Nth);
      // Each file that is opened gets functions that count changes and then pass them on to the
      // real ones, which is why Real is handed over first.
      Tamper([](EFI_FILE_PROTOCOL& File) {
        MediumFault::Real = Real;
        MediumFault::WatchChanges(File);
      });
      std::string Output = Transfer(Command);
      Tamper({});
      Struck = MediumFault::Disarm();
      // A change that fails may be harmless to the result, so success is allowed even then.
      // Without a fault it is required.
      EXPECT_TRUE(Struck || LastError() == SHELL_SUCCESS);
      ExpectWholeCopies(Command, Output);
    }
    EXPECT_GT(Nth, 3u);
  }
}

TEST_P(Failing, WheneverTheUserBreaks) {
  StartShell();
  for (const std::string& Command : Commands) {
    // The last file to be opened is the current directory, which the Shell looks at once the command has ended.
    int Left = -1;
    // Left counts down with each opening, and Ctrl-C comes at zero. Below zero, more files were
    // opened after the key, so the command was still at work. With five openings, rounds 1 to 4
    // end at -4 to -1 and are aborted; round 5 ends at 0, too late to stop anything, and ends the
    // loop.
    for (int Nth = 1; Left < 0 && !HasFailure(); ++Nth) {
      SCOPED_TRACE(Command + ", opening " + std::to_string(Nth));
      Prepare();
      Left = Nth;
      Tamper([&](EFI_FILE_PROTOCOL&) {
        if (--Left == 0) Console().Keys.Press(ControlKey('c'));
      });
      std::string Output = Transfer(Command);
      EXPECT_EQ(LastError(), Left < 0 ? SHELL_ABORTED : SHELL_SUCCESS);
      ExpectNothingLost(Command, Output);
    }
  }
}

TEST_P(Failing, WhenTheVolumeIsFull) {
  for (const std::string& Command : Commands) {
    // Room for nothing, for all but the old file, for the big file, and for that nearly twice.
    for (size_t Capacity : {size_t{3}, Big.size(), Big.size() + 4, 2 * Big.size() - 1}) {
      SCOPED_TRACE(Command + ", capacity " + std::to_string(Capacity));
      Prepare();
      Volume(1).Limits.Capacity = Capacity;
      std::string Output = Transfer(Command);
      // The finished copy takes Big plus the 5 bytes of small, one more than Big.size() + 4. A
      // volume that cannot rename needs room for Big twice, so the largest capacity is still one
      // byte short for it.
      bool Fits = GetParam() && Capacity > Big.size() + 4;
      EXPECT_EQ(LastError(), Fits ? SHELL_SUCCESS : Command == "mv" ? SHELL_INVALID_PARAMETER : SHELL_VOLUME_FULL);
      if (!Fits) EXPECT_THAT(Output, EndsWith("insufficient capacity on destination media.\n"));
      // However little room there is, a file remains under the old name; none of these cases may
      // end with big.new alone.
      EXPECT_TRUE(HasFile("d/big", 1));
      ExpectNothingLost(Command, Output);
    }
  }
}

TEST_P(Failing, WhenASourceCannotBeReadToItsEnd) {
  static EFI_STATUS Outcome;
  Tamper([](EFI_FILE_PROTOCOL& File) {
    File.Read = [](EFI_FILE_PROTOCOL* This, size_t* Size, void* Buffer) {
      uint64_t Position = 0;
      // The first read of a file goes through and the later ones are cut off, which hits big, as
      // it needs two. A directory has no position to ask for, so its entries are read as usual.
      if (Failed(This->GetPosition(This, &Position)) || Position == 0) return Real.Read(This, Size, Buffer);
      *Size = 0;
      return Outcome;
    };
  });
  // An early end of file that reports success must count as an error just like a real one, or mv
  // would delete the source of a short copy.
  for (EFI_STATUS Each : {EFI_SUCCESS, EFI_VOLUME_CORRUPTED}) {
    Outcome = Each;
    EXPECT_THAT(Transfer("mv"), EndsWith("mv: reading 'FS0:\\d\\big': IO Error \n"));
    EXPECT_EQ(FileContent("d/big", 1), "old");
    // With no output passed in, a big.new left behind would fail the check.
    ExpectNothingLost("mv", "");
  }
}

TEST_P(Failing, AFullVolumeTakesAFileThatDoesNotGrowWhereItHasRoomForBoth) {
  PutTree({{"0/a", "new"}, {"1/a", "older"}});
  // Exactly the 5 bytes of the old file and the 3 of the new one. The result must be "new" and not
  // "newer", even where files cannot be shortened.
  Volume(1).Limits.Capacity = 8;
  EXPECT_EQ(Run("cp -q a fs1:"), "- [ok]\n");
  EXPECT_EQ(AllFiles(), (Tree{{"0/a", "new"}, {"1/a", "new"}}));
}

class Refusing : public FilesTest {
 protected:
  void RefuseDeletions() {
    Tamper([](EFI_FILE_PROTOCOL& File) {
      // A warning is not an error code, so a plain test for errors takes it for success. Delete
      // closes the file whatever its outcome, hence the Close.
      File.Delete = [](EFI_FILE_PROTOCOL* This) {
        This->Close(This);
        return EFI_WARN_DELETE_FAILURE;
      };
    });
  }
};

TEST_F(Refusing, TwoVolumesOnOneFolderLoseNothing) {
  const Tree Files{{"0/a", "A"}, {"0/d/d/d/x", "inner"}, {"0/d/d/x", "outer"}};
  // A third volume on the folder of volume 0. Paths and volumes differ although the files are the
  // same, and replacing or moving one would destroy its own source.
  Machine().Add<FolderVolume>(HostPath(""));
  for (const char* Line : {"cp -q a fs2:", "mv a fs2:\\A", "mv d fs2:", "mv d\\d fs2:", "mv d fs2:\\d\\d\\new"}) {
    PutTree(Files);
    std::string Output = Run(Line);
    EXPECT_THAT(AtPrompt() ? Output : Answer("y"), EndsWith(": The source and destination are the same.\n")) << Line;
    EXPECT_EQ(LastError(), SHELL_INVALID_PARAMETER) << Line;
    EXPECT_THAT(AllFiles(), testing::IsSupersetOf(Files)) << Line;
  }

  // On a volume of its own, a file that agrees in name, size and time is another file.
  PutTree({{"0/a", "A"}, {"1/a", "B"}});
  std::filesystem::last_write_time(HostPath("a", 1), std::filesystem::last_write_time(HostPath("a")));
  EXPECT_EQ(Run("cp -q a fs1:"), "- [ok]\n");
  EXPECT_EQ(AllFiles(), (Tree{{"0/a", "A"}, {"1/a", "A"}}));
}

TEST_F(Refusing, AWalkEndsInATreeThatIsDeeperThanAnySoundOne) {
  std::string Deep;
  for (int Level = 0; Level < 127; ++Level) Deep += "d/";
  const std::string Leaf = "0/" + Deep + "d/d/d/x";
  PutTree({{Leaf, "X"}});
  // The commands start 127 levels down, with three more levels and the file below them, so the
  // limit is met during the walk and not when the argument is first looked up.
  Run("cd " + Deep);
  for (const char* Line : {"ls -r d\\x", "touch -r d", "cp -q -r d fs1:", "rm -q d"}) {
    EXPECT_THAT(Run(Line), testing::ContainsRegex("Cannot open file|IO Error|Delete error")) << Line;
    EXPECT_NE(LastError(), SHELL_SUCCESS) << Line;
  }
  EXPECT_EQ(AllFiles()[Leaf], "X");
}

TEST_F(Refusing, ATimeThatIsIgnoredFailsTouch) {
  PutTree({{"0/a", "A"}});
  // Moved an hour back, so that a time which was not set cannot pass for the present one.
  std::filesystem::last_write_time(HostPath("a"),
                                   std::filesystem::last_write_time(HostPath("a")) - std::chrono::hours{1});
  Volume().Limits.CanRenameAndShorten = false;
  ExpectNoChange({{"touch a", "touch: Cannot open file - 'FS0:\\a'", SHELL_NOT_FOUND}});
}

TEST_F(Refusing, ARenameThatFailsOrIsIgnoredKeepsBothFiles) {
  const Tree Both{{"0/a", "A"}, {"0/b", "B"}};
  PutTree(Both);
  auto ExpectFailure = [&](SHELL_STATUS Status) {
    // The first line moves to a free name, the second to an existing file and so with a question.
    // Both files must come out of either with their own content.
    for (const char* Line : {"mv a c", "mv a b"}) {
      std::string Output = Run(Line);
      EXPECT_THAT(AtPrompt() ? Output : Answer("y"), HasSubstr("mv: Status: ")) << Line;
      EXPECT_EQ(LastError(), Status) << Line;
      EXPECT_EQ(AllFiles(), Both) << Line;
    }
  };
  Volume().Limits.CanRenameAndShorten = false;
  ExpectFailure(SHELL_ACCESS_DENIED);
  Volume().Limits.CanRenameAndShorten = true;
  // Reports success and does nothing, so mv has to look whether the rename took place.
  Tamper([](EFI_FILE_PROTOCOL& File) { File.SetInfo = Always<EFI_SUCCESS>; });
  ExpectFailure(SHELL_ACCESS_DENIED);

  // The old file steps aside, and the new one then cannot take its place.
  Tamper([](EFI_FILE_PROTOCOL& File) {
    File.SetInfo = [](EFI_FILE_PROTOCOL* This, const EFI_GUID* Kind, size_t Size, const void* Record) {
      // The moved file gets its new name as a full path, while the old file that steps aside gets
      // a bare name. Only the first is refused, and b must then get its name back.
      bool IsSource = static_cast<const EFI_FILE_INFO*>(Record)->FileName[0] == u'\\';
      return IsSource ? EFI_DEVICE_ERROR : Real.SetInfo(This, Kind, Size, Record);
    };
  });
  ExpectFailure(SHELL_DEVICE_ERROR);
}

TEST_F(Refusing, ADeleteThatOnlyWarnsIsAFailure) {
  PutTree({{"0/a", "A"}});
  RefuseDeletions();
  for (const char* Line : {"rm a", "mv a fs1:"}) {
    EXPECT_THAT(Run(Line), EndsWith("\nDelete error: Warning Delete Failure\n"));
    EXPECT_EQ(LastError(), SHELL_ACCESS_DENIED);
  }
}

TEST_F(Refusing, AnOldFileThatCannotBeDeletedIsNamed) {
  PutTree({{"0/a", "A"}, {"0/b", "B"}});
  RefuseDeletions();
  // The replacement itself has worked, so cp still succeeds. The old file was set aside as b.old
  // and stays there, and the user learns its name.
  EXPECT_EQ(Run("cp -q a b"), "'FS0:\\b.old' is no longer needed, but could not be deleted.\n- [ok]\n");
  EXPECT_EQ(AllFiles(), (Tree{{"0/a", "A"}, {"0/b", "A"}, {"0/b.old", "B"}}));
}

TEST_F(Refusing, NoLackOfMemoryLosesAFile) {
  const Tree Before{{"0/d/a", "A"}, {"0/d/e/b", "B"}}, After{{"1/d/a", "A"}, {"1/d/e/b", "B"}};
  StartShell();
  uint64_t Nth = 0;
  for (bool Struck = true; Struck && !HasFailure();) {
    SCOPED_TRACE(++Nth);
    PutTree(Before);
    Type("mv d fs1:");
    // Set after the line has been typed, so the count starts with what the empty Run sets going.
    Host::InjectFault(FAULT::Allocation, Nth);
    std::string Output = Run("");
    Struck = Host::ClearFaults();
    Tree Files = AllFiles();
    // Comes before the lookups below, because operator[] adds missing names and would spoil this
    // comparison.
    if (Output.contains("[ok]") || !Struck) EXPECT_EQ(Files, After);
    EXPECT_TRUE(Files["0/d/a"] == "A" || Files["1/d/a"] == "A");
    EXPECT_TRUE(Files["0/d/e/b"] == "B" || Files["1/d/e/b"] == "B");
  }
  // Shows that the faults reached deep into the command and the loop did not end after a few
  // rounds.
  EXPECT_GT(Nth, 50u);
}

}  // namespace

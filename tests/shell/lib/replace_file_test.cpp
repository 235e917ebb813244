// Replacing a file, on a volume that can rename and on one that cannot.
#include <filesystem>
#include <map>

#include "firmware/host/storage/folder_volume.h"
#include "shell/lib/binding.h"
#include "shell/lib/files/replace_file.h"
#include "tests/fixture/shell_test.h"
#include "tests/shell/medium_faults.h"

namespace {

using testing::HasSubstr;
using Files = std::map<std::string, std::string>;

Result<> ReplaceFile(StringView Path, ByteView Content) {
  auto Replacement = TRY(FileReplacement::Begin(Path));
  TRY(Replacement.Write(Content));
  return Replacement.Commit();
}

class Replacing : public ShellTest, public testing::WithParamInterface<bool> {
 protected:
  Replacing() : ShellTest({.Volumes = 2}) { Prepare(); }
  ~Replacing() override { ReleaseShellLibraryProtocols(); }

  void Prepare() {
    PutImage("Caller", "caller.efi", 1);
    PutFile("a.txt", "old text");
    Volume().Limits.CanRenameAndShorten = GetParam();
  }

  Files AllFiles() {
    Files Found;
    for (auto& Entry : std::filesystem::directory_iterator{HostPath("")})
      if (Entry.is_regular_file()) Found[Entry.path().filename()] = FileContent(Entry.path().filename().string());
    return Found;
  }

  // From now on, the Nth change that a file of FS0: asks of the medium fails.
  void FailNthChange(uint64_t Nth) {
    MediumFault::Arm(Nth);
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL& FileSystem = Volume();
    static const auto OpenVolume = FileSystem.OpenVolume;
    FileSystem.OpenVolume = [](EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This, EFI_FILE_PROTOCOL** Root) {
      TRY(OpenVolume(This, Root));
      MediumFault::Real = **Root;
      MediumFault::WatchEverything(**Root);
      return EFI_SUCCESS;
    };
  }

  // Only where nothing can be renamed may a failure cost the old file, and then the new content must be there.
  void ExpectNothingLost(bool Succeeded, const std::string& New) {
    if (Succeeded) {
      EXPECT_EQ(AllFiles(), (Files{{"a.txt", New}}));
    } else if (GetParam() || HasFile("a.txt")) {
      EXPECT_EQ(AllFiles(), (Files{{"a.txt", "old text"}}));
    } else {
      EXPECT_EQ(AllFiles(), (Files{{"a.txt.new", New}}));
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Volumes, Replacing, testing::Bool(),
                         [](auto Case) { return Case.param ? "ThatRename" : "ThatCannotRename"; });

TEST_P(Replacing, LeavesTheNewContentAndNothingElse) {
  PutFile("a.txt.new", "a user's");
  PutFile("a.txt.old", "a user's too");
  for (std::string Content : {"longer_than_the_old_one", "short", ""}) {
    EXPECT_EQ(Run("caller replace a.txt " + Content), "");
    EXPECT_EQ(LastError(), SHELL_SUCCESS);
    EXPECT_EQ(AllFiles(), (Files{{"a.txt", Content}, {"a.txt.new", "a user's"}, {"a.txt.old", "a user's too"}}));
  }
}

TEST_P(Replacing, TakesNewFilesLongNamesAndTheNullDevice) {
  std::string LongName(255, 'n');
  PutFile("sub/" + LongName, "old");
  Run("caller replace sub/" + LongName + " one two");
  EXPECT_EQ(FileContent("sub/" + LongName), "onetwo");
  Run("caller replace b.txt fresh");
  Run("caller replace nul gone");
  EXPECT_EQ(LastError(), SHELL_SUCCESS);
  EXPECT_EQ(AllFiles(), (Files{{"a.txt", "old text"}, {"b.txt", "fresh"}}));
}

TEST_P(Replacing, ChangesNothingWhenDroppedOrRefused) {
  PutFolder("sub");
  for (auto [Words, Status] : {std::pair{"a.txt half drop", SHELL_ABORTED},
                               {"b.txt half drop", SHELL_ABORTED},
                               {"sub text", SHELL_ACCESS_DENIED}}) {
    Run(std::string{"caller replace "} + Words);
    EXPECT_EQ(LastError(), Status) << Words;
    EXPECT_EQ(AllFiles(), (Files{{"a.txt", "old text"}})) << Words;
  }
}

TEST_P(Replacing, KeepsTheOldFileWhenTheVolumeFills) {
  const std::string New = "a_text_of_24_characters.";
  const size_t Needed = GetParam() ? 8 + New.size() : 2 * New.size();
  for (size_t Capacity : {size_t{8}, size_t{20}, size_t{31}, Needed - 1}) {
    Volume().Limits.Capacity = Capacity;
    Run("caller replace a.txt " + New);
    EXPECT_EQ(LastError(), SHELL_VOLUME_FULL) << Capacity;
    EXPECT_EQ(AllFiles(), (Files{{"a.txt", "old text"}})) << Capacity;
  }
  Volume().Limits.Capacity = Needed;
  Run("caller replace a.txt " + New);
  EXPECT_EQ(AllFiles(), (Files{{"a.txt", New}}));
}

TEST_P(Replacing, LosesNothingWhicheverWriteFails) {
  auto Verify = [&](const std::string& Output, bool Struck) {
    ExpectNothingLost(!Struck, "onetwothree");
    EXPECT_EQ(LastError(), Struck ? SHELL_DEVICE_ERROR : SHELL_SUCCESS);
    EXPECT_EQ(Output, HasFile("a.txt") ? "" : "The content of 'a.txt' is kept in 'a.txt.new'.\n");
  };
  EXPECT_GE(SweepLine({"caller replace a.txt one two three", FAULT::FileWrite, [&] { Prepare(); }, Verify}), 3u);
}

// Each file that is left holds the old or the new content whole, or is named as no longer needed; each but the file
// itself is named.
TEST_P(Replacing, LosesNothingWhicheverChangeToTheMediumFails) {
  const std::string New = "onetwothree";
  bool Faulted = true;
  uint64_t Nth = 0;
  for (; Faulted && !HasFailure(); Faulted = MediumFault::Disarm()) {
    SCOPED_TRACE(++Nth);
    for (auto& [Name, Content] : AllFiles()) std::filesystem::remove(HostPath(Name));
    Prepare();
    FailNthChange(Nth);
    std::string Output = Run("caller replace a.txt one two three");
    Files Left = AllFiles();
    for (auto& [Name, Content] : Left) {
      if (Name != "a.txt") EXPECT_THAT(Output, HasSubstr("'" + Name + "'")) << Name;
      if (!Output.contains("'" + Name + "' is no longer needed"))
        EXPECT_THAT(Content, testing::AnyOf("old text", New)) << Name;
    }
    if (LastError() == SHELL_SUCCESS) {
      EXPECT_EQ(Left["a.txt"], New);
    } else if (!Left.contains("a.txt")) {
      EXPECT_THAT(Output, HasSubstr("The content of 'a.txt' is kept in"));
    }
  }
  EXPECT_GT(Nth, 4u);
}

TEST_P(Replacing, LosesNothingWhicheverAllocationFails) {
  ShellProtocol = &Protocol();
  for (FAULT_SPAN Span : {FAULT_SPAN::Once, FAULT_SPAN::FromThenOn}) {
    bool Struck = true;
    for (uint64_t Nth = 1; Struck && !HasFailure(); ++Nth) {
      std::filesystem::remove(HostPath("a.txt.new"));
      PutFile("a.txt", "old text");
      Host::InjectFault(FAULT::Allocation, Nth, Span);
      auto Outcome = ReplaceFile(u"a.txt", BytesOf(AsciiView{"onetwothree"}));
      Struck = Host::ClearFaults();
      ExpectNothingLost(Outcome.has_value(), "onetwothree");
      EXPECT_TRUE(Struck || (Outcome && Nth > 1));
    }
  }
}

TEST_P(Replacing, KeepsTheOldFileWhenTheNewOneCannotBeFlushedOrRenamed) {
  ShellProtocol = &Protocol();
  auto CommitWith = [](auto Damage) {
    auto Replacement = FileReplacement::Begin(u"a.txt").value();
    EXPECT_OK(Replacement.Write(BytesOf(AsciiView{"new"})));
    Damage(*Replacement.Draft().Get());
    return Replacement.Commit().Status();
  };
  EXPECT_EQ(CommitWith([](auto& Draft) { Draft.Flush = Always<EFI_DEVICE_ERROR>; }), EFI_DEVICE_ERROR);
  EXPECT_EQ(AllFiles(), (Files{{"a.txt", "old text"}}));
  EXPECT_EQ(CommitWith([](auto& Draft) { Draft.SetInfo = Always<EFI_NO_MEDIA>; }),
            GetParam() ? EFI_NO_MEDIA : EFI_SUCCESS);
  EXPECT_EQ(AllFiles(), (Files{{"a.txt", GetParam() ? "old text" : "new"}}));
}

}  // namespace

// The fixture of the file commands' tests: two volumes, whose whole content can be compared, and whose files can be
// made to misbehave.
#pragma once

#include <filesystem>
#include <map>

#include "firmware/host/console/console.h"
#include "firmware/host/storage/folder_volume.h"
#include "tests/fixture/shell_test.h"

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// From names like "0/sub/a.txt" to contents. An empty directory is "0/sub/".
using Tree = std::map<std::string, std::string>;

struct LINE_CASE {
  std::string Line;
  std::string Output;
  SHELL_STATUS Status = SHELL_INVALID_PARAMETER;
};

class FilesTest : public ShellTest {
 protected:
  FilesTest() : ShellTest({.Volumes = 2}) {}
  ~FilesTest() override { Tampering = {}; }

  // Makes the volumes hold just this.
  void PutTree(const Tree& Files) {
    for (size_t Volume : {0, 1})
      for (auto& Entry : std::filesystem::directory_iterator{HostPath("", Volume)}) std::filesystem::remove_all(Entry);
    for (auto& [Name, Content] : Files)
      Name.ends_with('/') ? PutFolder(Name.substr(2), Name[0] - '0') : PutFile(Name.substr(2), Content, Name[0] - '0');
  }

  Tree AllFiles() {
    Tree Found;
    for (size_t Volume : {0, 1}) {
      for (auto& Entry : std::filesystem::recursive_directory_iterator{HostPath("", Volume)}) {
        std::string Name = Entry.path().lexically_relative(HostPath("", Volume));
        std::string Key = std::to_string(Volume) + '/' + Name;
        if (!Entry.is_directory()) {
          Found[Key] = FileContent(Name, Volume);
        } else if (std::filesystem::is_empty(Entry)) {
          Found[Key + '/'];
        }
      }
    }
    return Found;
  }

  // Each line must print just this, end so, and leave all files as they were.
  void ExpectNoChange(std::initializer_list<LINE_CASE> Cases) {
    Tree Before = AllFiles();
    for (auto& [Line, Output, Status] : Cases) {
      EXPECT_EQ(Run(Line), Output.empty() ? "" : Output + '\n') << Line;
      EXPECT_EQ(LastError(), Status) << Line;
      EXPECT_EQ(AllFiles(), Before) << Line;
    }
  }

  // Has each file that is opened from now on pass through a function, which may replace its members.
  void Tamper(std::function<void(EFI_FILE_PROTOCOL&)> Change) {
    Tampering = std::move(Change);
    for (size_t Index : {0, 1}) {
      EFI_SIMPLE_FILE_SYSTEM_PROTOCOL& FileSystem = Volume(Index);
      static const auto OpenVolume = FileSystem.OpenVolume;
      FileSystem.OpenVolume = [](EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This, EFI_FILE_PROTOCOL** Root) {
        TRY(OpenVolume(This, Root));
        Real = **Root;
        (*Root)->Open = OpenAndTamper;
        return EFI_SUCCESS;
      };
    }
  }

  // A folder volume's own members.
  static inline EFI_FILE_PROTOCOL Real;

 private:
  static EFI_STATUS OpenAndTamper(EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** Opened, const char16_t* Name,
                                  uint64_t Mode, uint64_t Attributes) {
    TRY(Real.Open(This, Opened, Name, Mode, Attributes));
    (*Opened)->Open = OpenAndTamper;
    if (Tampering) Tampering(**Opened);
    return EFI_SUCCESS;
  }

  static inline std::function<void(EFI_FILE_PROTOCOL&)> Tampering;
};

// The file explorer, as "Boot From File" and "Add Boot Option" show it.
#include "firmware/host/storage/folder_volume.h"
#include "tests/frontpage/setup/setup_test.h"

namespace {

// Fills the first volume with files and folders, walks the explorer's rows, and checks either the
// rows, the files on the volume, or the Boot0003 variable that a pick leads to. A pick opens the
// description page, which has to be committed before the variable is compared.
class Explorer : public SetupTest {
 protected:
  void Open() {
    OpenMaintenance({"Boot Options", "Add Boot Option"});
    EnterFirstVolume();
  }

  // Commits the description page, which the picked file has opened.
  void ExpectPicked(StringView Name) {
    User.Select("Commit Changes and Exit");
    EXPECT_EQ(Variable("Boot0003"), LoadOption(1, "Boot0003", Raw(DevicePathOfFile(Volume().Handle(), Name)->Whole())));
  }
};

TEST_F(Explorer, ListsFoldersFirstAndThenWhatMayBeAnImage) {
  for (const char* Name : {"EFI/A.EFI", "EFI/b.efi", "EFI/c.txt", "EFI/d.efix", "EFI/README", "EFI/zoo/x"})
    PutFile(Name, "");
  OpenMaintenance({"Boot From File"});
  EXPECT_THAT(User.Rows(), ElementsAre(HasSubstr(", [VenHw("), HasSubstr(", [VenHw(")));
  Type({SCAN_HOME});
  EnterFirstVolume();
  User.Select("<EFI>");
  // Upper-case names sort before lower-case ones, so README precedes b.efi. A name without an
  // extension is kept; .txt and .efix are not.
  EXPECT_THAT(User.Rows(),
              ElementsAre("***NEW FILE***", "***NEW FOLDER***", "<.>", "<..>", "<zoo>", "A.EFI", "README", "b.efi"));
}

TEST_F(Explorer, FoldsDotsOutOfThePickedPath) {
  PutFolder("EFI/BOOT/deep");
  PutFile("EFI/X", "");
  Open();
  // The folders passed are EFI, root, EFI, BOOT, BOOT, deep, BOOT and EFI; the picked path must
  // hold only the last of them.
  Walk({"<EFI>", "<..>", "<EFI>", "<BOOT>", "<.>", "<deep>", "<..>", "<..>", "X"});
  ExpectPicked(u"\\EFI\\X");
}

TEST_F(Explorer, PicksWhatIsShownInALargeFolderAfterManyRebuilds) {
  for (int Index = 100; Index < 450; ++Index) PutFile("small/large/" + std::to_string(Index) + ".efi", "");
  Open();
  User.Select("<small>");
  for (int Rebuild = 0; Rebuild < 170; ++Rebuild) {  // 200 ids each: more than there are
    // The third row is <.>, which opens the same folder and so builds the page anew.
    Type({SCAN_HOME, SCAN_DOWN, SCAN_DOWN});
    ASSERT_EQ(User.Chosen(), "<.>");
    Type("\n");
  }
  User.Select("<large>");
  // End reaches 449.efi, the last of 350, and one step up is 448.efi.
  Type({SCAN_END, SCAN_UP});
  ASSERT_EQ(User.Chosen(), "448.efi");
  Type("\n");
  ExpectPicked(u"\\small\\large\\448.efi");
}

TEST_F(Explorer, CreatesFilesAndFoldersWhereTheUserIs) {
  auto Create = [this](std::string Kind, std::string_view Name, std::string_view Action = {}) {
    User.Select(Kind == "File" ? "***NEW FILE***" : "***NEW FOLDER***");
    User.Set(Kind + " Name", Name);
    User.Select(Action.empty() ? "Create " + Kind + " and Exit" : Action);
  };
  auto OpenAgain = [this] {
    // Creating and discarding both leave the explorer, so each round starts at the Boot Options
    // page.
    User.Select("Add Boot Option");
    EnterFirstVolume();
    User.Select("<NEW>");
  };
  Open();
  Create("Folder", "NEW");  // on an empty volume
  OpenAgain();
  Create("File", "no.efi", "Discard Create and Exit");
  OpenAgain();
  Create("File", "yes.efi");
  EXPECT_EQ(FileContent("NEW/yes.efi"), "");
  EXPECT_FALSE(HasFile("NEW/no.efi"));

  OpenAgain();
  Create("Folder", "yes.efi");
  EXPECT_TRUE(User.Sees("Access Denied"));
}

}  // namespace

// The shell protocol as other images meet it: from an application that the Shell runs, and called while it waits.
#include "platform/base/protocol.h"
#include "firmware/host/storage/folder_volume.h"
#include "firmware/host/text.h"
#include "platform/base/device_path_text.h"
#include "platform/base/file.h"
#include "platform/base/variable.h"
#include "platform/uefi/driver_model.h"
#include "platform/uefi/image.h"
#include "tests/fixture/shell_test.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

constexpr uint64_t Read = EFI_FILE_MODE_READ, Write = EFI_FILE_MODE_WRITE;

std::string Text(const char16_t* Wide) { return Wide ? ToUtf8(Wide) : "(null)"; }

class ShellProtocolTest : public ShellTest {
 protected:
  ShellProtocolTest() : ShellTest({.Volumes = 2}) { PutImage("Caller", "caller.efi", 1); }

  // The full names, each with a '+' if its file is open. Frees the list.
  std::string Names(EFI_SHELL_FILE_INFO*& List) {
    std::string Joined;
    for (LIST_ENTRY* Link = List->Link.ForwardLink; Link != &List->Link; Link = Link->ForwardLink) {
      auto* Entry = reinterpret_cast<EFI_SHELL_FILE_INFO*>(Link);
      Joined += (Joined.empty() ? "" : " ") + Text(Entry->FullName) + (Entry->Handle ? "+" : "");
    }
    EXPECT_OK(Protocol().FreeFileList(&List));
    EXPECT_EQ(List, nullptr);
    return Joined;
  }

  std::string Find(const char16_t* Pattern) {
    EFI_SHELL_FILE_INFO* List = nullptr;
    EFI_STATUS Status = Protocol().FindFiles(Pattern, &List);
    return Failed(Status) ? testing::PrintToString(Status) : Names(List);
  }

  std::string Cwd(const char16_t* Mapping = nullptr) { return Text(Protocol().GetCurDir(Mapping)); }
};

TEST_F(ShellProtocolTest, AnApplicationGetsItsArgumentsAndGivesItsStatus) {
  EXPECT_EQ(Run("caller arguments \"two words\" a^#b"),
            "[FS1:\\caller.EFI][arguments][two words][a#b]\ncaller arguments \"two words\" a#b\n");
  Run("caller fail 15");
  EXPECT_EQ(LastError(), SHELL_ACCESS_DENIED);
  EXPECT_EQ(RunScript({"caller state"}), "root 1 script 1 colour \n");
}

TEST_F(ShellProtocolTest, AnImageFindsEveryMemberOfTheProtocolByItsGuid) {
  EXPECT_EQ(Run("caller protocol"), "shell 2.2, 0 missing\n");
  PutImage("Shell", "nested.efi", 1);
  EXPECT_EQ(Run("fs1:\\nested.efi -nomap -noversion -exit fs1:\\caller protocol"), "shell 2.2, 0 missing\n");
}

TEST_F(ShellProtocolTest, ADriverIsNotStartedAndThatIsAFailure) {
  PutImage("Launcher", "driver.efi");
  EXPECT_THAT(Run("driver"), StartsWith("The image is not an application.\n"));
  EXPECT_EQ(LastError(), SHELL_UNSUPPORTED);
}

TEST_F(ShellProtocolTest, AnApplicationReadsLinesFromFilesAndFromItsInput) {
  PutFile("wide.txt", UnicodeFile("ab\r\n" + std::string(700, 'x') + "\r\nc"));
  PutFile("narrow.txt", "x\n\n");
  std::string WideLines = "[ab][" + std::string(700, 'x') + "][c]\n";
  EXPECT_EQ(Run("caller lines wide.txt"), WideLines);
  EXPECT_EQ(Run("caller lines narrow.txt"), "[x][]\n");
  // The application closes ">i", and the Shell closes the redirection.
  Run("caller lines < wide.txt");
  EXPECT_EQ(LastError(), SHELL_SUCCESS);
}

TEST_F(ShellProtocolTest, ExecuteNestsAShellUnderTheEnvironmentThatIsGiven) {
  SetVariable("colour", "red");
  EFI_SHELL_PROTOCOL* Outer = &Protocol();
  EXPECT_THAT(Run("caller execute \"caller state\" colour=blue"),
              EndsWith("root 0 script 0 colour blue\nexecuted: Success, 0\n"));
  EXPECT_THAT(Run("caller execute \"caller fail 14\""), EndsWith("executed: Success, 14\n"));
  EXPECT_EQ(Run("caller state"), "root 1 script 0 colour red\n");
  EXPECT_EQ(&Protocol(), Outer);
  EXPECT_EQ(Protocol().Execute(nullptr, u"ver", nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(ShellProtocolTest, ExecuteStaysInTheShellOnlyWhileNonestingIsTrue) {
  StartShell("-nostartup -nomap -noversion -nonest fs1:");
  SetVariable("nonesting", "TRUE");
  EXPECT_EQ(Run("caller execute \"caller state\" colour=blue cwd=FS1:"),
            "root 1 script 0 colour blue\nexecuted: Success, 0\n");
  EXPECT_EQ(Variable("colour"), std::nullopt);
  SetVariable("nonesting", "yes");
  EXPECT_THAT(Run("caller execute \"caller state\""), HasSubstr("root 0"));
}

TEST_F(ShellProtocolTest, PatternsMatchInEveryItemOfAPath) {
  for (const char* Name : {"a1/x.txt", "a2/b", "a3/B", "afile", "ONE.NSH", "two.nsh"}) PutFile(Name, "");
  EXPECT_EQ(Find(u"fs0:\\*.nsh"), "FS0:\\ONE.NSH FS0:\\two.nsh");
  EXPECT_EQ(Find(u"fs0:/a*/b"), "FS0:\\a2\\b FS0:\\a3\\B");
  EXPECT_EQ(Find(u"fs0:\\A[2-9]\\"), "FS0:\\a2 FS0:\\a3");
  EXPECT_EQ(Find(u"fs0:\\a1\\*"), "FS0:\\a1\\ FS0:\\ FS0:\\a1\\x.txt");
  EXPECT_EQ(Find(u"fs0:\\a1\\*\\*"), testing::PrintToString(EFI_NOT_FOUND));
  EXPECT_EQ(Find(u"fs0:\\"), "fs0:\\");
  for (auto* Pattern : {u"*.nsh", u"fs9:\\*"}) EXPECT_EQ(Find(Pattern), testing::PrintToString(EFI_INVALID_PARAMETER));
}

TEST_F(ShellProtocolTest, ANameWithBracketsIsNotTakenForAPatternOfOtherNames) {
  for (const char* Name : {"a[1]/x", "a1/x"}) PutFile(Name, "");
  EXPECT_EQ(Find(u"fs0:\\A[1]\\*x"), "FS0:\\a[1]\\x");
  Run("cd a[1]");
  Run("rm -q x");
  EXPECT_FALSE(HasFile("a[1]/x"));
  EXPECT_TRUE(HasFile("a1/x"));
}

TEST_F(ShellProtocolTest, ListsAreOpenedRelativeToTheCurrentDirectoryAndLoseTheirRepeats) {
  for (const char* Name : {"Dir/Sub/a", "Dir/Sub/b", "top"}) PutFile(Name, "");
  auto& Shell = Protocol();
  ASSERT_OK(Shell.SetCurDir(nullptr, u"fs0:\\dir\\sub"));
  EFI_SHELL_FILE_INFO* List = nullptr;
  ASSERT_OK(Shell.FindFiles(u"fs0:\\dir\\sub\\b", &List));
  for (std::u16string Pattern : {u".\\?", u"\\TOP", u"..\\..\\top"})
    EXPECT_OK(Shell.OpenFileList(Pattern.data(), Read, &List)) << ToUtf8(Pattern);
  EXPECT_EQ(Shell.OpenFileList(std::u16string{u"missing"}.data(), Read, &List), EFI_NOT_FOUND);
  EXPECT_OK(Shell.RemoveDupInFileList(&List));
  EXPECT_EQ(Names(List), "FS0:\\Dir\\Sub\\b+ FS0:\\Dir\\Sub\\+ FS0:\\Dir\\Sub\\a+ FS0:\\top+");

  SHELL_FILE_HANDLE Directory = nullptr;
  ASSERT_OK(Shell.OpenFileByName(u".", &Directory, Read));
  ASSERT_OK(Shell.FindFilesInDir(Directory, &List));
  EXPECT_EQ(Names(List), "FS0:\\Dir\\Sub\\ FS0:\\Dir\\ FS0:\\Dir\\Sub\\a FS0:\\Dir\\Sub\\b");
  EXPECT_OK(Shell.CloseFile(Directory));
  EXPECT_EQ(Volume().OpenFiles(), 0u);
}

TEST_F(ShellProtocolTest, AFileIsCreatedWrittenAndDeletedByItsName) {
  auto& Shell = Protocol();
  SHELL_FILE_HANDLE Handle = nullptr;
  ASSERT_OK(Shell.CreateFile(u"fs0:a", 0, &Handle));
  size_t Size = 3;
  uint64_t Length = 0;
  EXPECT_OK(Shell.WriteFile(Handle, &Size, "abc"));
  EXPECT_OK(Shell.GetFileSize(Handle, &Length));
  EXPECT_OK(Shell.CloseFile(Handle));
  EXPECT_EQ(Length, 3u);
  EXPECT_EQ(FileContent("a"), "abc");
  for (int Time = 0; Time < 2; ++Time) EXPECT_OK(Shell.DeleteFileByName(u"a"));
  EXPECT_FALSE(HasFile("a"));

  Run("echo text > new\\file.txt");
  EXPECT_TRUE(HasFile("new/file.txt"));
}

TEST_F(ShellProtocolTest, SpecialNamesOpenOnlyInModesThatSuitThem) {
  SetVariable("lasting", "value", false);
  struct CASE {
    const char16_t* Name;
    uint64_t Mode;
    EFI_STATUS Expected;
  };
  for (auto [Name, Mode, Expected] : std::initializer_list<CASE>{
           {u">o", Write, EFI_SUCCESS},
           {u">o", Read | Write, EFI_INVALID_PARAMETER},
           {u">e", Read, EFI_INVALID_PARAMETER},
           {u">i", Read, EFI_SUCCESS},
           {u">i", Read | Write, EFI_INVALID_PARAMETER},
           {u">I", Read, EFI_NOT_FOUND},
           {u"null", Read | Write, EFI_SUCCESS},
           {u">vlasting", Read, EFI_SUCCESS},
           {u">vlasting", Read | Write, EFI_INVALID_PARAMETER},
           {u"fs9:\\a", Read, EFI_NOT_FOUND},
       }) {
    SHELL_FILE_HANDLE Handle = nullptr;
    EXPECT_EQ(Protocol().OpenFileByName(Name, &Handle, Mode), Expected) << Text(Name);
    EXPECT_EQ(Protocol().CloseFile(Handle), Failed(Expected) ? EFI_INVALID_PARAMETER : EFI_SUCCESS);
  }
}

TEST_F(ShellProtocolTest, MappingsTranslateBetweenNamesAndDevicePaths) {
  AddDisk(std::string(1024, '\0'));
  auto& Shell = Protocol();
  EXPECT_THAT(*Variable("path"), StartsWith("FS0:\\efi\\tools\\;FS0:\\efi\\boot\\;FS0:\\;FS1:\\efi\\tools\\;"));
  EXPECT_NE(Shell.GetDevicePathFromMap(u"blk0"), nullptr);
  EXPECT_EQ(Shell.GetDevicePathFromFilePath(u"blk0:\\a"), nullptr);

  const auto* Device = Shell.GetDevicePathFromMap(u"fs1");
  EXPECT_EQ(Shell.SetMap(Device, u"mine"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Shell.SetMap(nullptr, u"fs9:"), EFI_NOT_FOUND);
  EXPECT_OK(Shell.SetMap(Device, u"mine:"));
  EXPECT_THAT(Text(Shell.GetMapFromDevicePath(&Device)), testing::MatchesRegex("FS1:;F[0-9a-z]+:;mine:"));
  EXPECT_EQ(Device->Type, END_DEVICE_PATH_TYPE);

  // A name of one character is a file of that name, not the root.
  for (auto [Typed, Found] : {std::pair{u"MINE:dir\\a", "FS1:\\dir\\a"}, {u"mine:a", "FS1:\\a"}}) {
    auto Path = DevicePath::Adopt(Shell.GetDevicePathFromFilePath(Typed));
    ASSERT_OK(Path);
    EXPECT_EQ(ToUtf8(String::Adopt(Shell.GetFilePathFromDevicePath(Path->Raw()))), Found);
  }
}

TEST_F(ShellProtocolTest, EachMappingKeepsItsOwnDirectory) {
  auto& Shell = Protocol();
  EXPECT_OK(Shell.SetCurDir(u"fs1:", u"efi\\boot\\"));
  EXPECT_EQ(Cwd(), "FS0:");
  EXPECT_OK(Shell.SetCurDir(nullptr, u"\\one"));
  EXPECT_OK(Shell.SetCurDir(nullptr, u"fs1:"));
  EXPECT_EQ(Cwd(), "FS1:\\efi\\boot");
  EXPECT_EQ(Cwd(u"fs0:"), "FS0:\\one");
  EXPECT_OK(Shell.SetCurDir(nullptr, u"fs0:\\"));
  EXPECT_EQ(Variable("cwd"), "FS0:");
  EXPECT_EQ(Shell.SetCurDir(u"fs1:", u"x:\\y"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Shell.SetCurDir(nullptr, u"fs9:\\"), EFI_NOT_FOUND);
  EXPECT_EQ(Cwd(), "FS0:");
}

TEST_F(ShellProtocolTest, DeletingOrReplacingTheCurrentMappingLeavesNoCurrentDirectory) {
  auto& Shell = Protocol();
  EXPECT_OK(Shell.SetMap(Shell.GetDevicePathFromMap(u"fs0:"), u"fs0:"));
  EXPECT_EQ(Cwd(), "(null)");
  EXPECT_EQ(Shell.SetCurDir(nullptr, u"\\"), EFI_NOT_FOUND);
  Run("fs0:");
  EXPECT_OK(Shell.SetMap(nullptr, u"FS0:"));
  EXPECT_EQ(Variable("cwd"), std::nullopt);
  EXPECT_EQ(Run("echo alive"), "alive\n");
}

TEST_F(ShellProtocolTest, GuidsAndDevicesHaveNames) {
  constexpr EFI_GUID Own = "01234567-89AB-CDEF-0123-456789ABCDEF"_guid;
  auto& Shell = Protocol();
  const char16_t* Name = nullptr;
  EFI_GUID Found{};
  EXPECT_EQ(Shell.GetGuidName(&Own, &Name), EFI_NOT_FOUND);
  EXPECT_OK(Shell.RegisterGuidName(&Own, u"Own"));
  EXPECT_EQ(Shell.RegisterGuidName(&Own, u"Again"), EFI_ACCESS_DENIED);
  EXPECT_OK(Shell.GetGuidFromName(u"own", &Found));
  EXPECT_EQ(Found, Own);
  EXPECT_OK(Shell.GetGuidName(&EFI_LOADED_IMAGE_PROTOCOL::Guid, &Name));
  EXPECT_EQ(Text(Name), "LoadedImage");

  char16_t* DeviceName = nullptr;
  EFI_HANDLE Device = Volume().Handle();
  EXPECT_EQ(Shell.GetDeviceName(Device, 0, "en", &DeviceName), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Shell.GetDeviceName(Device, EFI_DEVICE_NAME_USE_COMPONENT_NAME, "en", &DeviceName), EFI_NOT_FOUND);
  EXPECT_OK(Shell.GetDeviceName(Device, EFI_DEVICE_NAME_USE_DEVICE_PATH, "en", &DeviceName));
  EXPECT_EQ(ToUtf8(String::Adopt(DeviceName)), ToUtf8(*DevicePathToText(*DevicePathOf(Device), true, true)));
}

TEST_F(ShellProtocolTest, ADeviceIsNamedByItsDriverOrElseByItsParents) {
  using NAMES = EFI_COMPONENT_NAME2_PROTOCOL;
  NAMES Names{.SupportedLanguages = "fr;en"};
  Names.GetControllerName = [](NAMES*, EFI_HANDLE, EFI_HANDLE Child, const char* Language, const char16_t** Name) {
    *Name = Child ? u"Child" : AsciiView{Language} == "fr" ? u"Disque" : u"Disk";
    return EFI_SUCCESS;
  };
  EFI_DRIVER_BINDING_PROTOCOL Binding{};
  auto& Shell = Protocol();
  auto Driver = InstalledProtocol::Install<NAMES>(nullptr, &Names).value();
  auto Bound = InstalledProtocol::Install<EFI_DRIVER_BINDING_PROTOCOL>(Driver.Handle(), &Binding).value();
  EFI_HANDLE Parent = Volume(0).Handle(), Child = Volume(1).Handle();
  using Use = OpenedProtocol<EFI_DEVICE_PATH_PROTOCOL>;
  auto Managed = Use::Open(Parent, Parent, EFI_OPEN_PROTOCOL_BY_DRIVER, Driver.Handle()).value();
  auto Shared = Use::Open(Parent, Child, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER, Driver.Handle()).value();

  for (auto [Device, Language, Expected] :
       {std::tuple{Parent, "en-GB", "Disk"}, {Parent, "fr", "Disque"}, {Child, "en", "Child"}}) {
    char16_t* Name = nullptr;
    EXPECT_OK(Shell.GetDeviceName(Device, EFI_DEVICE_NAME_USE_COMPONENT_NAME, Language, &Name));
    EXPECT_EQ(ToUtf8(String::Adopt(Name)), Expected);
  }
}

TEST_F(ShellProtocolTest, ADriversCommandIsFoundAndTakesABuiltInOnesPlace) {
  EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL Command{u"VER", [](auto...) { return SHELL_NOT_EQUAL; }};
  auto Installed = InstalledProtocol::Install<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL>(nullptr, &Command);
  EXPECT_EQ(Run("ver"), "");
  EXPECT_EQ(LastError(), SHELL_NOT_EQUAL);
}

TEST_F(ShellProtocolTest, NamesIgnoreCaseWhateverThePlatformsLanguage) {
  PutFile("Ärger.txt", "found");
  for (AsciiView Language : {"", "tlh"}) {
    ASSERT_OK(WriteVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, LastingVariable, BytesOf(AsciiView{"xx"})));
    ASSERT_OK(WriteVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, LastingVariable, BytesOf(Language)));
    StartShell();
    EXPECT_EQ(Run("TYPE \"ä*\""), "found\n");
    LeaveShell();
  }
}

TEST_F(ShellProtocolTest, ColourCodesKeepTheBackgroundAndEndWithThePrint) {
  Run("cls 1 2");
  Run("ver -x");
  ASSERT_EQ(ScreenRow(1), "ver: Unknown flag - '-x'");
  EXPECT_EQ(AttributeAt(0, 1), 0x1F);
  EXPECT_EQ(AttributeAt(3, 1), 0x12);
  EXPECT_EQ(LastError(), SHELL_INVALID_PARAMETER);
}

}  // namespace

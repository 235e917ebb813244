// The places where a manual page may be: the Shell's own strings, a driver's command, a ".man" file, or an image.
#include "shell/protocol/help_text.h"

#include "platform/base/protocol.h"
#include "platform/uefi/hii.h"
#include "shell/lib/files/files.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/files/path.h"
#include "shell/lib/registry.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/text/manual_page.h"
#include "shell/state.h"

namespace {

constexpr StringView ManualSuffix = u".man";
constexpr StringView ImageSuffix = u".efi";
constexpr EFI_GUID MAN_PAGE_VENDOR_NODE_GUID = "F62CCD0C-2449-453C-8ACB-8CC57CF02A97"_guid;
constexpr EFI_STRING_ID LastStringId = 0xFFFE;

// Success and lack of memory end the search; after any other failure the next place is tried.
template <class T>
bool IsFinal(const Result<T>& Outcome) {
  return Outcome || Outcome.Status() == EFI_OUT_OF_RESOURCES;
}

StringView WithoutSuffix(StringView Name, StringView Suffix) {
  return Name.ends_with(Suffix) ? Name.substr(0, Name.size() - Suffix.size()) : Name;
}

// The page that a built-in command or a driver's command brings with it.
Result<String> FetchOwnManual(StringView Command) {
  if (const REGISTERED_COMMAND* BuiltIn = FindInternalCommand(Command)) return TextOf(BuiltIn->Command->Manual);
  auto* Dynamic = LookUpDynamicCommand(Command);
  char16_t* Text = Dynamic ? Dynamic->GetHelp(Dynamic, "en") : nullptr;
  if (!Text) return EFI_NOT_FOUND;
  return String::Adopt(Text);
}

Result<ShellFile> OpenInSearchPath(StringView Name) { return OpenFileByPathText(TRY(FindFileInSearchPath(Name))); }

Result<ShellFile> OpenManFile(StringView Stem) {
  auto Name = TRY(Concatenate({Stem, ManualSuffix}));
  if (auto Found = OpenInSearchPath(Name); IsFinal(Found)) return Found;
  auto OnShellDevice = TRY(DevicePath::From(ShellState.ImageDevicePath));
  TRY(OnShellDevice.AppendFileName(Name));
  return OpenFileAlongDevicePath(OnShellDevice, OpenToRead);
}

Result<String> SearchStrings(EFI_HII_HANDLE List, StringView Command, SectionList Sections) {
  for (EFI_STRING_ID Id = 1; Id <= LastStringId; ++Id) {
    auto Text = GetHiiStringBestLanguage(List, Id);
    if (Text) Text = ReadManPageFromText(*Text, Command, Sections);
    if (Text.Status() != EFI_NOT_FOUND) return Text;
  }
  return EFI_NOT_FOUND;
}

// The list is in the database only while it is searched, on a handle of its own.
Result<String> SearchPackageList(const EFI_HII_PACKAGE_LIST_HEADER* Packages, StringView Command,
                                 SectionList Sections) {
  DevicePath Path;
  TRY(Path.AppendNode(VENDOR_DEVICE_PATH{.Guid = MAN_PAGE_VENDOR_NODE_GUID}));
  auto Holder = TRY(InstalledProtocol::Install<EFI_DEVICE_PATH_PROTOCOL>(nullptr, Path.Raw()));
  auto* Database = TRY(LocateProtocol<EFI_HII_DATABASE_PROTOCOL>());
  EFI_HII_HANDLE List = nullptr;
  TRY(Database->NewPackageList(Database, Packages, Holder.Handle(), &List));
  Finally Remove{[List] { RemoveHiiPackageList(List); }};
  return SearchStrings(List, Command, Sections);
}

Result<String> ReadManPageFromImage(StringView Stem, StringView Command, SectionList Sections) {
  auto Name = TRY(Concatenate({WithoutSuffix(Stem, ImageSuffix), ImageSuffix}));
  auto Path = TRY(ToDevicePath(TRY(FindFileInSearchPath(Name))));
  EFI_HANDLE Image = nullptr;
  // An image that may not be started is loaded all the same.
  Finally Unload{[&Image] {
    if (Image) BootServices->UnloadImage(Image);
  }};
  TRY(BootServices->LoadImage(false, ThisImage, Path.Raw(), nullptr, 0, &Image));
  void* Packages = TRY(HandleProtocol(Image, EFI_HII_PACKAGE_LIST_PROTOCOL_GUID));
  return SearchPackageList(static_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(Packages), Command, Sections);
}

Result<String> LookUpManPageText(StringView ManFileName, StringView Command, SectionList Sections) {
  if (auto Manual = FetchOwnManual(Command); IsFinal(Manual))
    return ReadManPageFromText(TRY(Manual), Command, Sections);

  StringView Stem = WithoutSuffix(ManFileName, ManualSuffix);
  auto ManFile = OpenManFile(Stem);
  if (!IsFinal(ManFile)) return ReadManPageFromImage(Stem, Command, Sections);
  auto FromFile = ReadManPageFromFile(TRY(ManFile), Command, Sections);
  if (IsFinal(FromFile)) return FromFile;
  auto FromImage = ReadManPageFromImage(Stem, Command, Sections);
  return std::move(IsFinal(FromImage) ? FromImage : FromFile);
}

Result<String> LookUpHelp(StringView Command, SectionList Sections) {
  if (const REGISTERED_COMMAND* BuiltIn = FindInternalCommand(Command))
    return LookUpManPageText(BuiltIn->Set->ManFileName, Command, Sections);
  if (EndsWithIgnoringCase(Command, ImageSuffix)) Command.remove_suffix(ImageSuffix.size());
  return LookUpManPageText(Command, Command, Sections);
}

}  // namespace

namespace Member {

EFI_STATUS GetHelpText(const char16_t* Command, const char16_t* Sections, char16_t** HelpText) {
  if (!Command || !HelpText) return EFI_INVALID_PARAMETER;
  *HelpText = nullptr;
  auto Text = TRY(LookUpHelp(Command, Sections ? SectionList{Sections} : std::nullopt));
  *HelpText = TRY(Text.Release());
  return EFI_SUCCESS;
}

}  // namespace Member

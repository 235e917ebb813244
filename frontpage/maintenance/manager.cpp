// The boot maintenance manager's side of the configuration access protocol.
#include "frontpage/maintenance/manager.h"

#include "frontpage/bootoption/enumerate.h"
#include "frontpage/leave_setup.h"
#include "frontpage/maintenance/forms.h"
#include "frontpage/path_text.h"
#include "platform/base/format.h"

using namespace Bmm;

namespace {

// In the pool: the browser calls us from within itself, so the stack is deep already.
Result<Owned<BMM_DATA>> ReadBrowserData() {
  auto Data = TRY(Make<BMM_DATA>());
  TRY(GetBrowserBuffer(MaintenanceStore, WritableBytesOf(*Data)));
  return Data;
}

bool PicksFile(EFI_QUESTION_ID Question) {
  return Question == NewBootForm || Question == NewDriverForm || Question == BootFromFileQuestion;
}

bool IsReference(EFI_QUESTION_ID Question) {
  return (Question >= MainForm && Question <= TextModeForm && Question != TimeoutQuestion) ||
         Question == BootFromFileQuestion || Question >= FirstTerminalQuestion;
}

// Null if the configuration has no element that starts at this offset.
const char16_t* FindOffsetElement(StringView Configuration, size_t Offset) {
  char16_t Buffer[sizeof "&OFFSET=0000"];
  StringView Element = FormatInto(Buffer, "&OFFSET=%04x", Offset);
  for (StringView Rest = Configuration; !Rest.empty(); Rest.remove_prefix(1))
    if (EqualIgnoringAsciiCase(Rest.substr(0, Element.size()), Element)) return Rest.data();
  return nullptr;
}

Result<String> CopyFileNameOfDevicePath(DevicePathView Path) {
  auto Text = TRY(DescribePath(Path));
  if (size_t Separator = Text.View().rfind(u'\\'); Separator != NotFound) Text.Erase(0, Separator + 1);
  return Text;
}

}  // namespace

MaintenanceManager::MaintenanceManager(FileExplorer& Explorer) : FormSet(Bmm::Declaration), Explorer(Explorer) {}

Result<> MaintenanceManager::Start() {
  TRY(Publish());
  Ignore(RefreshBootOptions());
  BootGeometry = ReadConsoleGeometry();
  return Reload();
}

EFI_STATUS MaintenanceManager::ExtractConfig(const char16_t* Request, const char16_t*& Progress, char16_t*& Results) {
  return ExtractBufferConfig(MaintenanceStore, Handle(), BytesOf(Settings.Saved), Request, Progress, Results);
}

EFI_STATUS MaintenanceManager::RouteConfig(const char16_t* Configuration, const char16_t*& Progress) {
  Progress = Configuration;
  Finally OnlyThisOnce{[this] { Settings.IsTextModeConfirmed = false; }};
  if (!CheckConfigHeader(MaintenanceStore, Configuration)) return EFI_NOT_FOUND;
  if (!PagesMatchMenus) return EFI_OUT_OF_RESOURCES;  // an index might mean another entry than the one that is shown
  auto Data = TRY(Make<BMM_DATA>(Settings.Saved));
  TRY(ConfigToBuffer(Configuration, WritableBytesOf(*Data), Progress));

  size_t FailedOffset = 0;
  if (auto Committed = Settings.Commit(*Data, FailedOffset); !Committed) {
    Progress = FindOffsetElement(Configuration, FailedOffset);
    return Committed.Status() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_NOT_FOUND;
  }
  Ignore(Reload());  // all is saved, whether or not it can be shown
  return EFI_SUCCESS;
}

EFI_STATUS MaintenanceManager::Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                                        EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  switch (Action) {
    case EFI_BROWSER_ACTION_FORM_OPEN:
      if (Question != MainFormTrigger) return EFI_SUCCESS;
      TRY(Pages.CollectGuestFormSets());
      return OpenPage(MainForm).Status();
    case EFI_BROWSER_ACTION_CHANGING:
      if (!Value) return EFI_INVALID_PARAMETER;
      return IsReference(Question) ? OpenPage(Question).Status() : EFI_SUCCESS;
    case EFI_BROWSER_ACTION_CHANGED:
      if (!Value || !ActionRequest) return EFI_INVALID_PARAMETER;
      return OnChanged(Question, *ActionRequest).Status();
    default: return EFI_UNSUPPORTED;
  }
}

// A page opens with the stored values, so that nothing left over from another page is committed with it.
Result<> MaintenanceManager::OpenPage(EFI_QUESTION_ID Question) {
  auto Edits = TRY(ReadMainPageEdits());
  LastReference = Question;
  Result<> Picked;
  if (PicksFile(Question)) Picked = Explorer.PickFileWithExplorer(this).Status();

  Settings.Draft = {};
  TRY(Reload());
  if (const DevicePath* Path = Pages.FindHandlePath(Question)) {
    Settings.Draft = {OPTION_DRAFT::SOURCE::DriverHandle, TRY(DevicePath::From(*Path))};
    Settings.Saved.HandlePage.Active = true;
  }
  auto Shown = ShowSavedValues(Edits);
  PagesMatchMenus = Shown.has_value();
  TRY(Shown);
  return Picked;
}

Result<> MaintenanceManager::OnChanged(EFI_QUESTION_ID Question, EFI_BROWSER_ACTION_REQUEST& Request) {
  switch (Question) {
    case CommitBootQuestion:
    case CommitDriverQuestion:
    case CommitQuestion:
      Settings.Draft.IsConfirmed = true;
      Settings.IsTextModeConfirmed = Question == CommitQuestion && LastReference == TextModeForm;
      Request = EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT;
      return {};
    case DiscardDriverQuestion: Settings.Saved.ForceReconnect = true; [[fallthrough]];
    case DiscardBootQuestion:
    case DiscardQuestion:
      Settings.Draft = {};
      Request = EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT;
      return {};
    default: return NoteEdit(Question);
  }
}

// The page data tells its readers which delete boxes the user has ticked, and whether a new option has been described.
Result<> MaintenanceManager::NoteEdit(EFI_QUESTION_ID Question) {
  auto Data = TRY(ReadBrowserData());
  for (OPTION_MENU_KIND Kind : {BootMenu, DriverMenu}) Data->DeleteMarks[Kind] = Data->DeleteChecks[Kind];
  if (Question == BootDescriptionQuestion || Question == BootDataQuestion) Data->NewOptionChanged[BootMenu] = true;
  if (Question == DriverDescriptionQuestion || Question == DriverDataQuestion)
    Data->NewOptionChanged[DriverMenu] = true;
  return SetBrowserBuffer(MaintenanceStore, BytesOf(*Data));
}

Result<> MaintenanceManager::Reload() {
  TRY(Settings.Reload());
  PagesMatchMenus = false;
  TRY(Pages.BuildMainPage());
  TRY(Pages.BuildPageBehind(LastReference));
  PagesMatchMenus = true;
  return {};
}

Result<MaintenanceManager::MAIN_PAGE_EDITS> MaintenanceManager::ReadMainPageEdits() const {
  auto Data = TRY(ReadBrowserData());
  const OPTION_MENU& Menu = Settings.Options[BootMenu];
  MAIN_PAGE_EDITS Edits;
  if (Data->Timeout != Settings.Saved.Timeout) Edits.Timeout = Data->Timeout;
  if (PagesMatchMenus && Data->BootNext != Settings.Saved.BootNext)
    Edits.BootNextNumber =
        Data->BootNext < Menu.size() ? Menu[Data->BootNext].Option.OptionNumber : UnassignedOptionNumber;
  return Edits;
}

Result<> MaintenanceManager::ShowSavedValues(const MAIN_PAGE_EDITS& Edits) const {
  auto Data = TRY(Make<BMM_DATA>(Settings.Saved));
  Data->Timeout = Edits.Timeout.value_or(Data->Timeout);
  if (Edits.BootNextNumber) {
    const OPTION_MENU& Menu = Settings.Options[BootMenu];
    const auto* Next =
        Menu.FindIf([&](const OPTION_MENU_ENTRY& Entry) { return Entry.Option.OptionNumber == *Edits.BootNextNumber; });
    Data->BootNext = Next ? Next - Menu.data() : NoBootNextChoice;
  }
  return SetBrowserBuffer(MaintenanceStore, BytesOf(*Data));
}

Result<bool> MaintenanceManager::OnFileChosen(DevicePathView Path) {
  bool Boots = LastReference == BootFromFileQuestion;
  TRY(Boots ? BootFromFile(Path) : ShowOptionDescriptionPage(Path, LastReference));
  return !Boots;
}

Result<> MaintenanceManager::ShowOptionDescriptionPage(DevicePathView Path, EFI_FORM_ID Form) {
  using enum OPTION_DRAFT::SOURCE;
  Settings.Draft = {Form == NewBootForm ? BootFile : DriverFile, TRY(DevicePath::From(Path))};
  TRY(Pages.BuildDescriptionPage(Form, TRY(CopyFileNameOfDevicePath(Path))));
  return Show(Form).Status();
}

Result<> MaintenanceManager::BootFromFile(DevicePathView Path) {
  auto Name = TRY(CopyFileNameOfDevicePath(Path));
  auto Option = TRY(InitializeLoadOption(0, LOAD_OPTION_KIND::Boot, LOAD_OPTION_ACTIVE, Name, Path));
  BootFromSetup(Option, BootGeometry);
  return Option.Status;
}

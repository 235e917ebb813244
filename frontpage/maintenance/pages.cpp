// Turning the menus into opcodes.
#include "frontpage/maintenance/pages.h"

#include "frontpage/bootoption/enumerate.h"
#include "frontpage/form_set_links.h"
#include "frontpage/maintenance/forms.h"
#include "frontpage/maintenance_text.h"
#include "frontpage/path_text.h"
#include "platform/base/format.h"
#include "platform/uefi/file.h"
#include "platform/uefi/image.h"

using namespace Bmm;
using namespace MaintenanceText;

namespace {

constexpr EFI_GUID BOOT_MAINTENANCE_CLASS_GUID = "B2DEDC91-D59F-48D2-898A-12490C74A4E0"_guid;

constexpr uint8_t MinHandleTextLength = 6;
constexpr uint8_t MaxHandleTextLength = 75;

constexpr auto MainLinks = Ifr::Join(
    Ifr::Ref({BootOptionsForm, BootOptionsTitle, BootOptionsHelp, Ifr::Callback}, BootOptionsForm),
    Ifr::Ref({DriverOptionsForm, DriverOptionsTitle, DriverOptionsHelp, Ifr::Callback}, DriverOptionsForm),
    Ifr::Ref({ConsoleOptionsForm, ConsoleOptionsTitle, ConsoleOptionsHelp, Ifr::Callback}, ConsoleOptionsForm),
    Ifr::Ref({BootFromFileQuestion, BootFromFilePrompt, BootFromFileHelp, Ifr::Callback}, MainForm));

constexpr auto TimeoutField = Ifr::Numeric<uint16_t>(
    {TimeoutQuestion, TimeoutPrompt, TimeoutHelp, Ifr::Callback, MaintenanceStore.At(offsetof(BMM_DATA, Timeout))}, 0,
    UINT16_MAX);

constexpr auto BackLink = Ifr::Ref({MainForm, BackPrompt, BackPrompt}, MainForm);
constexpr auto DiscardAction = Ifr::Action({DiscardQuestion, DiscardPrompt, Blank});
constexpr auto CommitFooter =
    Ifr::Join(Ifr::Subtitle(Blank), Ifr::Action({CommitQuestion, CommitPrompt, Blank}), DiscardAction);

struct SETTING_ROW {
  TERMINAL_SETTING Setting;
  EFI_STRING_ID Prompt;
  EFI_STRING_ID FirstChoice;
  int ChoiceStep = 1;  // from one choice's string to the next one's
};

constexpr SETTING_ROW SettingRows[] = {
    {BaudRateSetting, BaudRatePrompt, Baud115200},
    {DataBitsSetting, DataBitsPrompt, DataBits5},
    {ParitySetting, ParityPrompt, ParityNone},
    {StopBitsSetting, StopBitsPrompt, StopBitsOne},
    {TerminalTypeSetting, TerminalTypePrompt, TypePcAnsi},
    {FlowControlSetting, FlowControlPrompt, FlowNone, -1},
};

// The question whose value stands at an offset of the page data.
constexpr QUESTION Stored(size_t Offset, EFI_STRING_ID Prompt, EFI_STRING_ID QuestionHelp, uint8_t Flags = 0) {
  return {QuestionAt(Offset), Prompt, QuestionHelp, Flags, MaintenanceStore.At(Offset)};
}

Result<EFI_STRING_ID> AddPathText(StringPool& Strings, DevicePathView Path) {
  return Strings.Add(TRY(DescribePath(Path)));
}

// The devices that are not known to hold files.
Result<Vector<DevicePath>> CollectDriverHandlePaths() {
  Vector<DevicePath> Paths;
  for (EFI_HANDLE Handle : TRY(HandlesWith(EFI_DEVICE_PATH_PROTOCOL::Guid))) {
    if (HasProtocol(Handle, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid) || HasProtocol(Handle, EFI_LOAD_FILE_PROTOCOL::Guid))
      continue;
    if (auto Path = DevicePathOf(Handle)) TRY(Paths.Append(TRY(DevicePath::From(*Path))));
  }
  Paths.Truncate(MaxPageEntries);
  return Paths;
}

}  // namespace

Result<> MaintenancePages::CollectGuestFormSets() {
  if (GuestLinks) return {};
  OPCODE_BUFFER Links;
  for (EFI_HII_HANDLE Handle : TRY(CollectHiiHandles())) {
    auto Guest = FindFormSetByClassGuid(Handle, BOOT_MAINTENANCE_CLASS_GUID);
    if (Guest.Status() != EFI_NOT_FOUND)
      TRY(AppendFormSetLink(Links, GuestStrings, 0, Handle, TRY(Guest), MissingString));
  }
  GuestLinks = std::move(Links);
  return {};
}

Result<> MaintenancePages::BuildMainPage() {
  MainStrings.Rewind();
  auto Page = TRY(OPCODE_BUFFER::From(MainLinks));
  if (GuestLinks) TRY(AppendOpcode(Page, *GuestLinks));
  TRY(AppendOpcode(Page, Ifr::Subtitle(Blank)));
  if (!Settings.Options[BootMenu].empty()) TRY(AppendBootNext(Page));
  TRY(AppendOpcode(Page, TimeoutField));
  return Forms.Splice(MainForm, MainStartLabel, Page, MainEndLabel);
}

Result<> MaintenancePages::AppendBootNext(OPCODE_BUFFER& Page) {
  const OPTION_MENU& Menu = Settings.Options[BootMenu];
  OPCODE_BUFFER Choices;
  for (uint32_t Index = 0; Index < Menu.size(); ++Index) {
    const OPTION_MENU_ENTRY& Entry = Menu[Index];
    if (Index >= MaxPageEntries && !Entry.IsBootNext) continue;
    TRY(AppendOpcode(Choices, Ifr::Option(TRY(MainStrings.Add(Entry.Option.Description)), Index, Entry.IsBootNext)));
  }
  TRY(AppendOpcode(Choices, Ifr::Option(NoBootNext, NoBootNextChoice, Settings.Saved.BootNext == NoBootNextChoice)));
  return AppendScope(Page, Ifr::OneOf<uint32_t>(Stored(offsetof(BMM_DATA, BootNext), BootNextPrompt, BootNextHelp)),
                     Choices);
}

Result<> MaintenancePages::BuildPageBehind(EFI_QUESTION_ID Question) {
  PageStrings.Rewind();
  switch (Question) {
    case DeleteBootForm: return BuildDeletePage(Question, BootMenu);
    case DeleteDriverForm: return BuildDeletePage(Question, DriverMenu);
    case BootOrderForm: return BuildOrderPage(Question, BootMenu);
    case DriverOrderForm: return BuildOrderPage(Question, DriverMenu);
    case InputForm: return BuildConsolePage(Question, ConsoleInput);
    case OutputForm: return BuildConsolePage(Question, ConsoleOutput);
    case ErrorForm: return BuildConsolePage(Question, ConsoleError);
    case TextModeForm: return BuildTextModePage();
    case TerminalListForm: return BuildTerminalList();
    case HandleListForm: return BuildHandleList();
    default: break;
  }
  if (size_t Index = Question - FirstTerminalQuestion; Index < ShownOf(Settings.Terminals).size())
    return BuildTerminalPage(Index);
  const DevicePath* Path = FindHandlePath(Question);
  return Path ? BuildHandlePage(*Path) : Result<>{};
}

Result<> MaintenancePages::BuildDescriptionPage(EFI_FORM_ID Form, StringView FileName) {
  PageStrings.Rewind();
  return Forms.Splice(Form, Form, Ifr::Subtitle(FileName.empty() ? Blank.Id : TRY(PageStrings.Add(FileName))));
}

const DevicePath* MaintenancePages::FindHandlePath(EFI_QUESTION_ID Question) const {
  size_t Index = Question - FirstHandleQuestion;
  return Index < HandlePaths.size() ? &HandlePaths[Index] : nullptr;
}

Result<> MaintenancePages::BuildDeletePage(EFI_FORM_ID Form, OPTION_MENU_KIND Kind) {
  OPCODE_BUFFER Page;
  size_t Offset = DeleteChecksOffset(Kind);
  for (const OPTION_MENU_ENTRY& Entry : ShownOf(Settings.Options[Kind])) {
    if (Kind != BootMenu || !LegacyNodeOf(Entry.Option)) {
      EFI_STRING_ID Name = TRY(PageStrings.Add(Entry.Option.Description));
      EFI_STRING_ID Path = TRY(AddPathText(PageStrings, Entry.Option.FilePath));
      TRY(AppendOpcode(Page, Ifr::CheckBox(Stored(Offset, Name, Path, Ifr::Callback))));
    }
    ++Offset;
  }
  return FinishCommitPage(Form, Page);
}

Result<> MaintenancePages::BuildOrderPage(EFI_FORM_ID Form, OPTION_MENU_KIND Kind) {
  const OPTION_MENU& Menu = Settings.Options[Kind];
  OPCODE_BUFFER Page, Choices;
  for (uint32_t Value : Settings.Saved.Order[Kind])
    if (auto* Entry = Menu.FindIf([Value](const OPTION_MENU_ENTRY& Other) { return Other.OrderValue() == Value; }))
      TRY(AppendOpcode(Choices, Ifr::Option(TRY(PageStrings.Add(Entry->Option.Description)), Value)));
  if (!Menu.empty())
    TRY(AppendScope(Page, Ifr::OrderedList(Stored(OrderOffset(Kind), OrderPrompt, OrderPrompt), MaxPageEntries),
                    Choices));
  return FinishCommitPage(Form, Page);
}

Result<> MaintenancePages::BuildConsolePage(EFI_FORM_ID Form, CONSOLE_KIND Kind) {
  OPCODE_BUFFER Page;
  size_t Offset = ConsoleChecksOffset(Kind);
  for (const CONSOLE_ENTRY& Entry : ShownOf(Settings.Consoles[Kind].Entries)) {
    EFI_STRING_ID Path = TRY(AddPathText(PageStrings, Entry.Path));
    TRY(AppendOpcode(Page, Ifr::CheckBox(Stored(Offset++, Path, Path, Ifr::Callback), Entry.IsActive)));
  }
  return FinishCommitPage(Form, Page);
}

Result<> MaintenancePages::BuildTextModePage() {
  OPCODE_BUFFER Page, Choices;
  for (auto [Number, Columns, Rows] : TRY(ListTextModes())) {
    EFI_STRING_ID Size = TRY(PageStrings.Add(TRY(Format("%d x %d", Columns, Rows))));
    TRY(AppendOpcode(Choices, Ifr::Option<uint16_t>(Size, Number, Number == Settings.Saved.TextMode)));
  }
  if (Choices.empty()) return Forms.Splice(TextModeForm, TextModeForm, {});
  QUESTION Mode = Stored(offsetof(BMM_DATA, TextMode), TextModePrompt, TextModePrompt, Ifr::ResetRequired);
  TRY(AppendScope(Page, Ifr::OneOf<uint16_t>(Mode), Choices));
  return FinishCommitPage(TextModeForm, Page);
}

Result<> MaintenancePages::BuildTerminalList() {
  ListStrings.Rewind();
  OPCODE_BUFFER Page;
  for (EFI_QUESTION_ID Question = FirstTerminalQuestion; const TERMINAL_ENTRY& Terminal : ShownOf(Settings.Terminals)) {
    EFI_STRING_ID Path = TRY(AddPathText(ListStrings, Terminal.PortPath));
    TRY(AppendOpcode(Page, Ifr::Ref({Question++, Path, Blank, Ifr::Callback}, TerminalForm)));
  }
  return FinishCommitPage(TerminalListForm, Page);
}

Result<> MaintenancePages::BuildTerminalPage(size_t Terminal) {
  OPCODE_BUFFER Page;
  for (auto [Setting, Prompt, FirstChoice, ChoiceStep] : SettingRows) {
    OPCODE_BUFFER Choices;
    for (uint8_t Index = 0; Index < CountChoices(Setting); ++Index)
      TRY(AppendOpcode(Choices, Ifr::Option(FirstChoice + Index * ChoiceStep, Index, Index == DefaultChoice(Setting))));
    QUESTION Question = Stored(TerminalSettingOffset(Setting) + Terminal, Prompt, Prompt, Ifr::Callback);
    TRY(AppendScope(Page, Ifr::OneOf<uint8_t>(Question), Choices));
  }
  return FinishCommitPage(TerminalForm, Page);
}

Result<> MaintenancePages::BuildHandleList() {
  HandlePaths = TRY(CollectDriverHandlePaths());
  ListStrings.Rewind();
  auto Page = TRY(OPCODE_BUFFER::From(BackLink));
  for (EFI_QUESTION_ID Question = FirstHandleQuestion; const DevicePath& Path : HandlePaths)
    TRY(AppendOpcode(Page,
                     Ifr::Ref({Question++, TRY(AddPathText(ListStrings, Path)), Blank, Ifr::Callback}, HandleForm)));
  TRY(AppendOpcode(Page, DiscardAction));
  return Forms.Splice(HandleListForm, HandleListForm, Page);
}

Result<> MaintenancePages::BuildHandlePage(DevicePathView Path) {
  static constexpr auto Questions =
      Ifr::Join(Ifr::String(Stored(offsetof(BMM_DATA, HandlePage.Description), DescriptionPrompt, Blank),
                            MinHandleTextLength, MaxHandleTextLength),
                Ifr::CheckBox(Stored(offsetof(BMM_DATA, HandlePage.ForceReconnect), ReconnectPrompt, ReconnectPrompt)),
                Ifr::String(Stored(offsetof(BMM_DATA, HandlePage.OptionalData), OptionalDataPrompt, Blank),
                            MinHandleTextLength, MaxHandleTextLength));
  auto Page = TRY(OPCODE_BUFFER::From(Ifr::Subtitle(TRY(AddPathText(PageStrings, Path)))));
  TRY(AppendOpcode(Page, Questions));
  return FinishCommitPage(HandleForm, Page);
}

Result<> MaintenancePages::FinishCommitPage(EFI_FORM_ID Form, OPCODE_BUFFER& Page) {
  TRY(AppendOpcode(Page, CommitFooter));
  return Forms.Splice(Form, Form, Page);
}

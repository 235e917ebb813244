// The file explorer's forms, and what their questions do.
#include "frontpage/file_explorer/file_explorer.h"

#include "frontpage/file_explorer_text.h"

namespace {

using namespace ExplorerText;

constexpr EFI_GUID FormSetGuid = "FE561596-E6BF-41A6-8376-C72B719874D0"_guid;
constexpr EFI_GUID VendorGuid = "462CAA21-7614-4503-836E-8AB6F4662331"_guid;

enum : EFI_FORM_ID { ListForm = 0x1000, NewFileForm = 0x2000, NewFolderForm = 0x3000 };

enum : EFI_QUESTION_ID {
  FileNameQuestion = 0x2001,
  CreateFileQuestion = 0x2002,
  DiscardFileQuestion = 0x2003,
  FolderNameQuestion = 0x3001,
  CreateFolderQuestion = 0x3002,
  DiscardFolderQuestion = 0x3003,
  FirstNewFileQuestion = 0x5000,
  FirstNewFolderQuestion = 0x6000,
  MoreQuestion = 0x7000,
  FirstEntryQuestion = 0x8000,
};

constexpr size_t CreateQuestionCount = FirstNewFolderQuestion - FirstNewFileQuestion;
constexpr size_t EntryQuestionCount = 0x8000;
constexpr size_t QuestionBaseStep = 200;

// So many that a list always finds ids before or behind those of the last one. The rest of a folder follows on request.
constexpr size_t MaxShownEntries = 10'000;
static_assert(3 * MaxShownEntries + QuestionBaseStep <= EntryQuestionCount);

constexpr uint8_t MaxNameLength = 19;

constexpr auto Forms = Ifr::Package(Ifr::FormSet(
    FormSetGuid, Title, Blank, Ifr::NoClass, Ifr::DefaultStores(),
    Ifr::Form(ListForm, Title, Ifr::Label(ListForm), Ifr::Label(EndLabel)),
    Ifr::Form(NewFileForm, NewFileTitle,
              Ifr::String({FileNameQuestion, FileNamePrompt, FileNameHelp, Ifr::Callback}, 0, MaxNameLength),
              Ifr::Subtitle(Blank), Ifr::Action({CreateFileQuestion, CreateFilePrompt, Blank}),
              Ifr::Action({DiscardFileQuestion, DiscardPrompt, Blank})),
    Ifr::Form(NewFolderForm, NewFolderTitle,
              Ifr::String({FolderNameQuestion, FolderNamePrompt, FolderNameHelp, Ifr::Callback}, 0, MaxNameLength),
              Ifr::Subtitle(Blank), Ifr::Action({CreateFolderQuestion, CreateFolderPrompt, Blank}),
              Ifr::Action({DiscardFolderQuestion, DiscardPrompt, Blank}))));

constexpr FORM_SET_DECLARATION ExplorerFormSet{FormSetGuid, VendorGuid, Forms, Messages};

}  // namespace

FileExplorer::FileExplorer() : FormSet(ExplorerFormSet) {}

Result<DevicePath> FileExplorer::PickFileWithExplorer(FileChooser* Chooser) {
  if (!HiiHandle()) return EFI_NOT_READY;
  Finally Forget{[this] { Run = {}; }};
  Run.Chooser = Chooser;
  Run.Entries = TRY(ListVolumes());
  TRY(RebuildList(0));
  TRY(Show());
  return std::move(Run.Picked);
}

EFI_STATUS FileExplorer::Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                                  EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  if (Action != EFI_BROWSER_ACTION_CHANGING && Action != EFI_BROWSER_ACTION_CHANGED) return EFI_UNSUPPORTED;
  if (!Value) return EFI_INVALID_PARAMETER;
  if (Action == EFI_BROWSER_ACTION_CHANGING) return OnChanging(Question).Status();
  if (!ActionRequest) return EFI_INVALID_PARAMETER;
  if (TRY(OnChanged(Question, *Value))) *ActionRequest = EFI_BROWSER_ACTION_REQUEST_EXIT;
  return EFI_SUCCESS;
}

Result<> FileExplorer::OnChanging(EFI_QUESTION_ID Question) {
  if (Question == MoreQuestion) return RebuildList(Run.FirstShown + Run.ShownCount);
  FILE_ENTRY* Entry = FindEntry(Question);
  return Entry && Entry->IsDirectory ? EnterDirectory(std::move(*Entry)) : Result<>{};
}

// Yields whether the explorer closes.
Result<bool> FileExplorer::OnChanged(EFI_QUESTION_ID Question, const EFI_IFR_TYPE_VALUE& Value) {
  switch (Question) {
    case FileNameQuestion: TRY(ReadName(Run.NewFileName, Value.string)); return false;
    case FolderNameQuestion: TRY(ReadName(Run.NewFolderName, Value.string)); return false;
    case CreateFileQuestion: TRY(Create(Run.NewFileName, /*IsFolder=*/false)); return true;
    case CreateFolderQuestion: TRY(Create(Run.NewFolderName, /*IsFolder=*/true)); return true;
    case DiscardFileQuestion:
    case DiscardFolderQuestion: return true;
    default: break;
  }
  const FILE_ENTRY* Entry = FindEntry(Question);
  if (!Entry || Entry->IsDirectory) return false;
  return PickFile(*Entry);
}

// Null for a question of an earlier list.
FILE_ENTRY* FileExplorer::FindEntry(EFI_QUESTION_ID Question) {
  size_t Index = Question - (FirstEntryQuestion + Run.QuestionBase);
  return Index < Run.ShownCount ? &Run.Entries[Run.FirstShown + Index] : nullptr;
}

// A folder that cannot be read is shown as empty.
Result<> FileExplorer::EnterDirectory(FILE_ENTRY Directory) {
  Run.Directory = std::move(Directory);
  auto Listed = ListDirectory(Run.Directory);
  EFI_STATUS Status = Listed.Status();
  Run.Entries = OrEmpty(std::move(Listed));
  TRY(RebuildList(0));
  Run.Picked = TRY(Run.Directory.Path());
  return Status;
}

Result<bool> FileExplorer::PickFile(const FILE_ENTRY& Entry) {
  Run.Picked = TRY(Entry.Path());
  if (!Run.Chooser) return true;
  return Run.Chooser->OnFileChosen(Run.Picked);
}

Result<> FileExplorer::ReadName(String& Name, EFI_STRING_ID Entered) {
  auto Text = LookupString(Entered);
  if (!Text) return EFI_INVALID_PARAMETER;
  Name = std::move(*Text);
  Name.Truncate(MaxNameLength);
  return {};
}

Result<> FileExplorer::Create(String& Name, bool IsFolder) {
  if (!Name.empty()) Run.Picked = TRY(CreateFileOrFolder(Run.Directory, Name, IsFolder));
  return {};
}

// No question of the new list has the id of one of the last, and until the form shows the new list none means anything.
Result<> FileExplorer::RebuildList(size_t First) {
  size_t Left = Run.Entries.size() - First;
  size_t Count = Left < MaxShownEntries ? Left : MaxShownEntries;
  Run.QuestionBase += AlignUp(Run.ShownCount ? Run.ShownCount : 1, QuestionBaseStep);
  if (Run.QuestionBase + Count > EntryQuestionCount) Run.QuestionBase = 0;
  Run.FirstShown = First;
  Run.ShownCount = 0;
  Strings.Rewind();

  OPCODE_BUFFER Opcodes;
  if (Run.Directory.Volume) TRY(AppendCreateEntries(Opcodes));
  EFI_QUESTION_ID Id = FirstEntryQuestion + Run.QuestionBase;
  for (const FILE_ENTRY& Entry : std::span{Run.Entries}.subspan(First, Count)) {
    EFI_STRING_ID Prompt =
        TRY(Entry.Lead ? Strings.Add(Entry.Lead, Entry.DisplayText) : Strings.Add(Entry.DisplayText));
    QUESTION Question{Id++, Prompt, Blank, Ifr::Callback};
    TRY(AppendOpcode(Opcodes, Entry.IsDirectory ? Ifr::Ref(Question, ListForm) : Ifr::Action(Question)));
  }
  if (Count < Left) TRY(AppendOpcode(Opcodes, Ifr::Ref({MoreQuestion, MorePrompt, MoreHelp, Ifr::Callback}, ListForm)));
  TRY(Splice(ListForm, ListForm, Opcodes));
  Run.ShownCount = Count;
  return {};
}

Result<> FileExplorer::AppendCreateEntries(OPCODE_BUFFER& Opcodes) {
  size_t Serial = CreateCounter++ % CreateQuestionCount;
  EFI_QUESTION_ID NewFile = FirstNewFileQuestion + Serial;
  EFI_QUESTION_ID NewFolder = FirstNewFolderQuestion + Serial;
  return AppendOpcode(Opcodes,
                      Ifr::Join(Ifr::Ref({NewFile, NewFilePrompt, NewFileHelp, Ifr::Callback}, NewFileForm),
                                Ifr::Ref({NewFolder, NewFolderPrompt, NewFolderHelp, Ifr::Callback}, NewFolderForm),
                                Ifr::Text(Blank, Blank)));
}

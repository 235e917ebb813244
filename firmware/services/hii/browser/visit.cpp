// Walking the forms of a form set, changing values, and granting the owner's requests (UEFI 2.10, 33.2.5 and 35.5).
#include "firmware/services/hii/browser/visit.h"

#include "platform/base/device_path_text.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"

namespace {

// A reference does not say in which of the forms of a path's text it names a driver.
Result<bool> HasPathText(EFI_HANDLE Driver, StringView Text) {
  auto Path = DevicePathOf(Driver);
  if (!Path) return false;
  for (bool DisplayOnly : {false, true})
    for (bool AllowShortcuts : {false, true})
      if (TRY(DevicePathToText(*Path, DisplayOnly, AllowShortcuts)) == Text) return true;
  return false;
}

// Several devices may publish one form set; then only the path of its driver tells them apart.
Result<OpenFormSet> FindFormSet(const EFI_GUID& Guid, StringView DriverPath) {
  auto* Database = TRY(LocateProtocol<EFI_HII_DATABASE_PROTOCOL>());
  auto Handles = TRY(ListPackageLists(*Database, EFI_HII_PACKAGE_FORMS));
  for (EFI_HII_HANDLE Handle : Handles) {
    EFI_HANDLE Driver = nullptr;
    TRY(Database->GetPackageListHandle(Database, Handle, &Driver));
    if (!DriverPath.empty() && !TRY(HasPathText(Driver, DriverPath))) continue;
    if (auto Opened = OpenFormSet::Open(Handle, Guid); Opened.Status() != EFI_NOT_FOUND) return Opened;
  }
  return EFI_NOT_FOUND;
}

Result<Bytes> NumberAsValue(const STATEMENT& Question, uint64_t Number) {
  return Bytes::From(BytesOf(Number).first(Question.UnitSize));
}

}  // namespace

Result<bool> Visit::Run(EFI_FORM_ID Form) {
  if (FormSet.Model().Forms.empty()) return EFI_NOT_FOUND;
  TRY(Trail.Append({Form ? Form : FormSet.Model().Forms.front().Id, /*IsEntrance=*/!Outer}));
  while (!Trail.empty()) {
    EFI_FORM_ID Shown = Trail.back().Form;
    TRY(NotifyQuestions(Shown, EFI_BROWSER_ACTION_FORM_OPEN));
    TRY(NotifyQuestions(Shown, EFI_BROWSER_ACTION_RETRIEVE));
    STEP Step = TRY(ReadKeys());
    TRY(NotifyQuestions(Shown, EFI_BROWSER_ACTION_FORM_CLOSE));
    if (Step == STEP::LeaveBrowser) return true;
    if (Step == STEP::LeaveFormSet) break;
    if (Step == STEP::LeaveForm) Trail.TakeLast();
  }
  return false;
}

// Every question that calls back hears of it, a suppressed one too: that is how an owner learns to fill a form.
Result<> Visit::NotifyQuestions(EFI_FORM_ID Form, EFI_BROWSER_ACTION Action) {
  const FORM* Found = FormSet.Model().FindForm(Form);
  if (!Found) return EFI_NOT_FOUND;
  for (const STATEMENT& Question : Found->Statements) {
    if (!Question.CallsBack()) continue;
    ByteSpan Field = FormSet.ValueOf(Question);
    auto Copy = TRY(Bytes::From(Field));
    Screen.Lend();
    TRY(FormSet.CallOwner(Action, Question,
                          Action == EFI_BROWSER_ACTION_RETRIEVE && !Question.IsStored() ? Field : Copy));
  }
  return FormSet.Refresh();
}

Result<Visit::STEP> Visit::ReadKeys() {
  Page Shown{FormSet, Trail.back()};
  TRY(Shown.Load());
  while (true) {
    TRY(Shown.Draw(Screen));
    auto [ScanCode, Character] = TRY(Screen.ShowAndReadKey());
    const STATEMENT* Chosen = Shown.Chosen();
    bool Toggles = Chosen && Chosen->Kind == EFI_IFR_CHECKBOX_OP && Character == u' ';

    STEP Step = STEP::Stay;
    if (Toggles || (Chosen && Character == CHAR_CARRIAGE_RETURN)) {
      Step = TRY(Activate(*Chosen));
    } else if (ScanCode == SCAN_ESC) {
      if (TRY(MayLeaveFormsFrom(Trail.size() - 1))) Step = STEP::LeaveForm;
    } else if (ScanCode == SCAN_F9 && Shown.HasDefaults()) {
      Step = TRY(LoadDefaults());
    } else if (ScanCode == SCAN_F10 && Shown.HasStoredValues()) {
      TRY(Save(SAVER::User));
    } else {
      Shown.Move(ScanCode);
      continue;
    }
    if (Step != STEP::Stay) return Step;
    TRY(Shown.Load());
  }
}

Result<Visit::STEP> Visit::Activate(const STATEMENT& Question) {
  if (Question.Kind == EFI_IFR_REF_OP) return Follow(Question);
  auto Value = TRY(AskForValue(Question));
  if (!Value) return STEP::Stay;
  TRY(Redraw());  // the owner may show a box of its own, which should not land on a dialog
  Screen.Show();
  return Change(Question, std::move(*Value));
}

Result<std::optional<Bytes>> Visit::AskForValue(const STATEMENT& Question) {
  if (Question.Kind == EFI_IFR_ACTION_OP) return Bytes{};
  ByteView Current = FormSet.ValueOf(Question);
  if (Current.empty() || (Question.Question.Flags & EFI_IFR_FLAG_READ_ONLY)) return std::nullopt;
  auto Title = TRY(FormSet.Text(Question.Question.Header.Prompt));
  LIMITS Limits{Question.Minimum, Question.Maximum};

  if (Question.HoldsText()) {
    auto Text =
        TRY(Question.Kind == EFI_IFR_PASSWORD_OP ? AskForPassword(Screen, Title, Limits)
                                                 : AskForText(Screen, Title, TRY(TextFromBytes(Current)), Limits));
    if (!Text) return std::nullopt;
    return TRY(Bytes::From(BytesOf(*Text)));
  }

  std::optional<uint64_t> Number;
  if (Question.Kind == EFI_IFR_CHECKBOX_OP) {
    Number = NumberIn(Current) == 0;
  } else if (Question.Kind == EFI_IFR_NUMERIC_OP) {
    Number = TRY(AskForNumber(Screen, Title, NumberIn(Current), Limits));
  } else if (auto Choices = TRY(ChoicesOf(FormSet, Question)); Choices.empty()) {
    return std::nullopt;
  } else if (Question.Kind == EFI_IFR_ONE_OF_OP) {
    Number = TRY(AskForChoice(Screen, Title, Choices, NumberIn(Current)));
  } else if (TRY(AskForOrder(Screen, Title, Choices))) {
    Bytes Order;
    for (const CHOICE& Entry : Choices) TRY(Order.AppendAll(BytesOf(Entry.Value).first(Question.UnitSize)));
    return Order;
  }
  if (!Number) return std::nullopt;
  return TRY(NumberAsValue(Question, *Number));
}

// An owner refuses a value with EFI_INVALID_PARAMETER. After any other failure the user's value stays, to try again.
Result<Visit::STEP> Visit::Change(const STATEMENT& Question, Bytes Value) {
  if (Failed(TRY(CallOwner(EFI_BROWSER_ACTION_CHANGING, Question, Value)).Status)) return STEP::Stay;
  auto OldValue = TRY(Bytes::From(FormSet.ValueOf(Question)));
  TRY(FormSet.Edit(Question, Value));
  OWNER_REPLY Reply = TRY(CallOwner(EFI_BROWSER_ACTION_CHANGED, Question, Value));
  if (Reply.Status == EFI_INVALID_PARAMETER) TRY(FormSet.Edit(Question, OldValue));
  return Failed(Reply.Status) ? STEP::Stay : Grant(Reply.Request);
}

Result<Visit::STEP> Visit::LoadDefaults() {
  auto Statements = TRY(Vector<STATEMENT>::From(FormSet.Model().FindForm(Trail.back().Form)->Statements));
  for (const STATEMENT& Question : Statements) {
    if (!Question.IsStored() || !Question.Default || NumberIn(FormSet.ValueOf(Question)) == *Question.Default) continue;
    STEP Step = TRY(Change(Question, TRY(NumberAsValue(Question, *Question.Default))));
    if (Step != STEP::Stay) return Step;
  }
  return STEP::Stay;
}

// The owner hears only that a reference is about to be followed: by the time it has been, its id may mean another.
Result<Visit::STEP> Visit::Follow(const STATEMENT& Ref) {
  EFI_HII_REF Target = Ref.Target;
  if (Failed(TRY(CallOwner(EFI_BROWSER_ACTION_CHANGING, Ref, {})).Status)) return STEP::Stay;
  auto DriverPath = TRY(FormSet.Text(Target.DevicePath));
  EFI_GUID Guid = Target.FormSetGuid;
  bool IsOwn = Guid == EFI_GUID{} || (Guid == FormSet.Model().Guid && DriverPath.empty());
  return IsOwn ? GoToForm(Target.FormId) : GoToFormSet(Guid, DriverPath, Target.FormId);
}

// A reference to a form on the trail leads back to it, so that Esc never walks in circles.
Result<Visit::STEP> Visit::GoToForm(EFI_FORM_ID Form) {
  if (Form == 0) return STEP::Stay;
  if (!FormSet.Model().FindForm(Form)) {
    TRY(Complain(Phrases::FormFailed, EFI_NOT_FOUND));
    return STEP::Stay;
  }
  PLACE* Earlier = Trail.FindIf([Form](const PLACE& Place) { return Place.Form == Form; });
  if (!Earlier) {
    TRY(Trail.Append({Form}));
  } else if (Earlier == &Trail.back()) {
    Earlier->Choice = 0;  // if the question is gone, the form has new content
  } else {
    size_t Depth = Earlier - Trail.data() + 1;
    if (!TRY(MayLeaveFormsFrom(Depth))) return STEP::Stay;
    Trail.Truncate(Depth);
  }
  return STEP::Reopen;
}

Result<Visit::STEP> Visit::GoToFormSet(const EFI_GUID& Guid, StringView DriverPath, EFI_FORM_ID Form) {
  Screen.Lend();
  auto Other = FindFormSet(Guid, DriverPath);
  Result<bool> LeavesBrowser = Other ? Visit{Browser, Screen, *Other}.Run(Form) : Other.Status();
  TRY(FormSet.Refresh());
  if (!LeavesBrowser) TRY(Complain(Phrases::FormFailed, LeavesBrowser.Status()));
  return LeavesBrowser && *LeavesBrowser ? STEP::LeaveBrowser : STEP::Reopen;
}

Result<Visit::STEP> Visit::Grant(EFI_BROWSER_ACTION_REQUEST Request) {
  switch (Request) {
    case EFI_BROWSER_ACTION_REQUEST_RESET: Browser.ResetRequired = true; [[fallthrough]];
    case EFI_BROWSER_ACTION_REQUEST_EXIT: return STEP::LeaveBrowser;
    case EFI_BROWSER_ACTION_REQUEST_SUBMIT: return TRY(Save(SAVER::Owner)) ? STEP::LeaveFormSet : STEP::Stay;
    case EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT: return TRY(Save(SAVER::Owner)) ? STEP::LeaveForm : STEP::Stay;
    case EFI_BROWSER_ACTION_REQUEST_FORM_APPLY:
    case EFI_BROWSER_ACTION_REQUEST_QUESTION_APPLY: TRY(Save(SAVER::Owner)); return STEP::Stay;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT: FormSet.Discard(Trail.back().Form); return STEP::LeaveForm;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD: FormSet.Discard(Trail.back().Form); return STEP::Stay;
    default: return STEP::Stay;
  }
}

// Shows a failure, unless it is a refusal, which the owner has explained itself.
Result<OWNER_REPLY> Visit::CallOwner(EFI_BROWSER_ACTION Action, const STATEMENT& Question, ByteSpan Value) {
  if (!Question.CallsBack()) return OWNER_REPLY{};
  Screen.Lend();
  OWNER_REPLY Reply = TRY(FormSet.CallOwner(Action, Question, Value));
  TRY(FormSet.Refresh());
  if (Failed(Reply.Status) && Reply.Status != EFI_INVALID_PARAMETER) TRY(Complain(Phrases::ActionFailed, Reply.Status));
  return Reply;
}

// Settles the unsaved changes in the forms from this depth of the trail on.
Result<bool> Visit::MayLeaveFormsFrom(size_t Depth) {
  auto Left = std::span{Trail}.subspan(Depth);
  bool Unsaved = false;
  for (const PLACE& Place : Left) Unsaved |= FormSet.HasUnsavedChanges(Place.Form);
  if (Unsaved) {
    SAVE_ANSWER Answer = TRY(AskWhetherToSave(Screen));
    if (Answer == SAVE_ANSWER::Stay) return false;
    if (Answer == SAVE_ANSWER::Save) return Save(SAVER::User);
  }
  for (const PLACE& Place : Left) FormSet.Discard(Place.Form);
  return true;
}

Result<bool> Visit::Save(SAVER Saver) {
  TRY(Redraw());
  Screen.Show();
  Screen.Lend();
  auto Outcome = FormSet.Submit(Saver);
  if (Outcome && *Outcome == SUBMISSION::TakesReset) Browser.ResetRequired = true;
  TRY(FormSet.Refresh());
  if (Outcome && *Outcome != SUBMISSION::Ignored) return true;
  TRY(Complain(Outcome ? Phrases::NothingKept : Phrases::SaveFailed, Outcome.Status()));
  return false;
}

Result<> Visit::Redraw() {
  Page Shown{FormSet, Trail.back()};
  TRY(Shown.Load());
  return Shown.Draw(Screen);
}

Result<> Visit::Complain(const PHRASE& Problem, EFI_STATUS Status) {
  TRY(Redraw());
  return Tell(Screen, TRY(Format(Problem.Text(), Status)));
}

// The working copy of a form set's values, and the calls to its configuration access protocol (UEFI 2.10, 35.5).
#include "firmware/services/hii/browser/open_form_set.h"

#include "firmware/services/hii/browser/phrases.h"
#include "firmware/services/hii/config_routing.h"
#include "platform/base/config_string.h"
#include "platform/base/device_path.h"
#include "platform/base/language.h"
#include "platform/base/protocol.h"

namespace {

// Keeps a working copy of the values behind a form set and moves it to and from the owning driver.
// Refresh reads the forms, then sees that each declared varstore, and each question with a value
// but no varstore, has a storage. ValueOf maps a question to its bytes there, and conditions,
// edits and defaults all go through it. Edit notes the old value before it writes, which Discard
// puts back and Submit forgets once the owner has taken the data. Extract and Route carry whole
// storages as configuration strings, while CallOwner passes single values to the owner's callback.
EFI_IFR_TYPE TypeOf(const STATEMENT& Question) {
  switch (Question.Kind) {
    case EFI_IFR_REF_OP: return EFI_IFR_TYPE_REF;
    case EFI_IFR_ACTION_OP: return EFI_IFR_TYPE_ACTION;
    case EFI_IFR_CHECKBOX_OP: return EFI_IFR_TYPE_BOOLEAN;
    case EFI_IFR_ORDERED_LIST_OP: return EFI_IFR_TYPE_BUFFER;
    default: break;
  }
  // The numeric types are numbered 0 to 3 by width, so the size's trailing zero bits give the
  // type: 4 bytes have two, which is the 32-bit type.
  return Question.HoldsText() ? EFI_IFR_TYPE_STRING : static_cast<EFI_IFR_TYPE>(std::countr_zero(Question.UnitSize));
}

// What the value does not cover becomes zero, so no tail of a longer old text survives. A value
// wider than the field is cut, which lets an eight-byte default fill a two-byte number.
void Fill(ByteSpan Field, ByteView Value) { Wipe(Field.subspan(CopyBytes(Field, Value))); }

}  // namespace

Result<OpenFormSet> OpenFormSet::Open(EFI_HII_HANDLE Handle, const EFI_GUID& Wanted) {
  OpenFormSet Opened;
  Opened.Database = TRY(LocateProtocol<EFI_HII_DATABASE_PROTOCOL>());
  Opened.Strings = TRY(LocateProtocol<EFI_HII_STRING_PROTOCOL>());
  Opened.Handle = Handle;
  // Refresh looks for the GUID that Forms holds, so it has to be set before the first call.
  Opened.Forms.Guid = Wanted;
  if (Failed(Opened.Database->GetPackageListHandle(Opened.Database, Handle, &Opened.Driver))) return EFI_NOT_FOUND;
  TRY(Opened.Refresh());
  return Opened;
}

Result<> OpenFormSet::Refresh() {
  // The GUID sought is the one found last time. If reading fails, the old forms stay. Storages are
  // not touched here, so values already entered outlive a new reading.
  Forms = TRY(ReadFormSet(TRY(ExportPackageList(*Database, Handle)), Forms.Guid));
  TRY(ChooseLanguage());
  TRY(ReadBackSubmitted());
  return AddMissingStorages();
}

Result<> OpenFormSet::ChooseLanguage() {
  auto Supported = TRY(FetchSizedText<char>(
      [&](size_t* Size, char* List) { return Strings->GetLanguages(Strings, Handle, List, Size); }));
  auto Wish = TRY(ReadPlatformLanguage());
  ChoosePhraseLanguage(Wish);
  // The form set may lack the platform's language, in which case one that it supports is taken.
  // The browser's own phrases still follow the platform's wish.
  Language = TRY(AsciiString::From(GetBestLanguage(Supported, {Wish, Supported})));
  return {};
}

Result<String> OpenFormSet::Text(EFI_STRING_ID Id) const {
  auto Found = FetchSizedText([&](size_t* Size, char16_t* Buffer) {
    return Strings->GetString(Strings, Language.CStr(), Handle, Id, Buffer, Size, nullptr);
  });
  // A string that cannot be had becomes an empty one, so that it does not keep the rest from being
  // shown. Only a lack of memory is passed on.
  if (!Found && Found.Status() != EFI_OUT_OF_RESOURCES) return String{};
  return Found;
}

Result<> OpenFormSet::AddMissingStorages() {
  for (const VARSTORE_DECLARATION& Declaration : Forms.VarStores)
    if (!Storages.FindIf([&](const STORAGE& Storage) { return Storage.Id == Declaration.Record.VarStoreId; }))
      TRY(AddVarStore(Declaration));

  for (const FORM& Form : Forms.Forms) {
    for (const STATEMENT& Question : Form.Statements) {
      // Leaves the questions that have a value but no varstore, and no storage from an earlier
      // reading. They get one of their own, with Id 0 and told apart by the question's number.
      if (!Question.UnitSize || Question.IsStored() || StorageOf(Question)) continue;
      TRY(Storages.Append({0, Question.Question.QuestionId, {}, {}, TRY(Bytes::OfSize(Question.ValueSize()))}));
      if (Question.Default) Fill(ValueOf(Question), BytesOf(*Question.Default));
    }
  }
  return {};
}

// An owner that has no values for its varstore gets the defaults.
Result<> OpenFormSet::AddVarStore(const VARSTORE_DECLARATION& Declaration) {
  const EFI_IFR_VARSTORE& Record = Declaration.Record;
  TRY(Storages.Append(
      {Record.VarStoreId, 0, Record.Guid, TRY(Widen(Declaration.Name)), TRY(Bytes::OfSize(Record.Size))}));
  auto Extracted = Extract(Storages.back(), Storages.back().Data);
  // Success ends here as well as a real error. The defaults below can be written through ValueOf
  // only because the storage has already been appended.
  if (Extracted.Status() != EFI_NOT_FOUND) return Extracted;

  for (const FORM& Form : Forms.Forms)
    for (const STATEMENT& Question : Form.Statements)
      if (Question.Default && Question.Question.VarStoreId == Record.VarStoreId)
        Fill(ValueOf(Question), BytesOf(*Question.Default));
  return {};
}

STORAGE* OpenFormSet::StorageOf(const STATEMENT& Question) {
  return Storages.FindIf([&](const STORAGE& Storage) {
    return Storage.Id == Question.Question.VarStoreId &&
           (Storage.Id || Storage.Question == Question.Question.QuestionId);
  });
}

// A null Guid or Name matches everything. Storages that belong to a single question are left out.
STORAGE* OpenFormSet::FindVarStore(const EFI_GUID* Guid, const char16_t* Name) {
  return Storages.FindIf([&](const STORAGE& Storage) {
    return Storage.Id && (!Guid || Storage.Guid == *Guid) && (!Name || Storage.Name == StringView{Name});
  });
}

ByteSpan OpenFormSet::ValueOf(const STATEMENT& Question) {
  STORAGE* Storage = Question.UnitSize ? StorageOf(Question) : nullptr;
  size_t Offset = Question.IsStored() ? Question.Question.VarOffset : 0;
  // Without a value, without a storage or past its end, the span is empty. Fill then does nothing
  // and NumberIn reads 0, so callers need no check of their own.
  if (!Storage || Offset + Question.ValueSize() > Storage->Data.size()) return {};
  return ByteSpan{Storage->Data}.subspan(Offset, Question.ValueSize());
}

// Goes from the innermost condition outwards, and one that is true is enough. An outer index is
// always lower than that of the condition it belongs to, so the walk ends.
bool OpenFormSet::IsSuppressed(size_t Condition) {
  for (; Condition != NoCondition; Condition = Forms.Conditions[Condition].Outer)
    if (Evaluate(Forms.Conditions[Condition].Expression)) return true;
  return false;
}

// Every operand is a truth value, so the stack is the bits of a word. An expression with other opcodes hides nothing.
bool OpenFormSet::Evaluate(ByteView Expression) {
  // TRUE, FALSE, OR leaves 1, then binary 10, then 1 again. Popping an empty stack gives false, so
  // an empty expression hides nothing.
  uint64_t Stack = 0;
  auto Push = [&](bool Value) { Stack = Stack << 1 | Value; };
  auto Pop = [&] { return (std::exchange(Stack, Stack >> 1) & 1) != 0; };
  while (auto Opcode = TakeOpcode(Expression)) {
    switch (Opcode->Header.OpCode) {
      case EFI_IFR_TRUE_OP: Push(true); break;
      case EFI_IFR_FALSE_OP: Push(false); break;
      case EFI_IFR_NOT_OP: Push(!Pop()); break;
      case EFI_IFR_AND_OP:
      case EFI_IFR_OR_OP: {
        bool Right = Pop();
        bool Left = Pop();
        Push(Opcode->Header.OpCode == EFI_IFR_AND_OP ? Left && Right : Left || Right);
        break;
      }
      case EFI_IFR_EQ_ID_VAL_OP: {
        auto Test = OrEmpty(Opcode->As<EFI_IFR_EQ_ID_VAL>());
        const STATEMENT* Question = Forms.FindQuestion(Test.QuestionId);
        Push(Question && NumberIn(ValueOf(*Question)) == Test.Value);
        break;
      }
      // TakeExpression leaves the closing END in the view, so it must not count as an unknown
      // opcode.
      case EFI_IFR_END_OP: break;
      default: return false;
    }
  }
  return Pop();
}

Result<> OpenFormSet::Edit(const STATEMENT& Question, ByteView Value) {
  // Edits are matched by where the value lies, so a second change to the same place keeps the
  // first old value. Questions without a varstore are written but not recorded, so Discard does
  // not touch them.
  bool IsFirst =
      !Edits.FindIf([&](const EDIT& Edit) { return ValueOf(Edit.Question).data() == ValueOf(Question).data(); });
  if (Question.IsStored() && IsFirst) TRY(Edits.Append({Question, TRY(Bytes::From(ValueOf(Question)))}));
  Fill(ValueOf(Question), Value);
  return {};
}

bool OpenFormSet::HasUnsavedChanges(std::optional<EFI_FORM_ID> Form) {
  return Edits.FindIf([&](const EDIT& Edit) { return (!Form || Edit.Question.Form == *Form) && IsUnsaved(Edit); });
}

// Without a form, all edits are undone. Otherwise those of other forms stay recorded.
void OpenFormSet::Discard(std::optional<EFI_FORM_ID> Form) {
  Edits.EraseIf([&](const EDIT& Edit) {
    if (Form && Edit.Question.Form != *Form) return false;
    Fill(ValueOf(Edit.Question), Edit.OldValue);
    return true;
  });
}

// Some owners act only in their callbacks, and answer RouteConfig with success all the same. That the values do not
// come back is no proof of it, as a commit may use them up; that the owner has not even unpacked them is.
Result<SUBMISSION> OpenFormSet::Submit(SAVER Saver) {
  // Has to be worked out before the edits are cleared, as they tell which questions changed.
  bool TakesReset = Edits.FindIf([&](const EDIT& Edit) {
    return (Edit.Question.Question.Flags & EFI_IFR_FLAG_RESET_REQUIRED) && IsUnsaved(Edit);
  });
  size_t Unpacked = CountUnpackedConfigurations();
  // Every varstore is sent, changed or not. The first failure ends the submission with all edits
  // still recorded.
  for (const STORAGE& Storage : Storages)
    if (Storage.Id) TRY(Route(Storage));
  // OwnerHasEdits is asked only if the count did not move. When the changes were ignored, the
  // edits are kept and still count as unsaved.
  if (Saver == SAVER::User && CountUnpackedConfigurations() == Unpacked && !TRY(OwnerHasEdits()))
    return SUBMISSION::Ignored;
  Edits.Clear();
  WasSubmitted = true;
  return TakesReset ? SUBMISSION::TakesReset : SUBMISSION::Saved;
}

Result<bool> OpenFormSet::OwnerHasEdits() {
  for (const EDIT& Edit : Edits) {
    if (!IsUnsaved(Edit)) continue;
    const STORAGE& Storage = *StorageOf(Edit.Question);
    // Extracted into a copy, so that the owner's answer cannot overwrite what the user entered. If
    // the owner has no values, the copy stays equal and the edit counts as taken.
    auto Stored = TRY(Bytes::From(Storage.Data));
    if (auto Extracted = Extract(Storage, Stored); Extracted.Status() != EFI_NOT_FOUND) TRY(Extracted);
    ByteView Value = ValueOf(Edit.Question);
    if (!EqualBytes(Value, TRY(SliceAt(Stored, Edit.Question.Question.VarOffset, Value.size())))) return false;
  }
  return true;
}

// The owner may have tidied the values or rebuilt its forms, so that a value of before would now mean something else.
Result<> OpenFormSet::ReadBackSubmitted() {
  // The flag is cleared at once, so that only the first Refresh after a submission overwrites the
  // working copy.
  if (!std::exchange(WasSubmitted, false)) return {};
  for (STORAGE& Storage : Storages)
    if (auto Extracted = Storage.Id ? Extract(Storage, Storage.Data) : Result<>{}; Extracted.Status() != EFI_NOT_FOUND)
      TRY(Extracted);
  return {};
}

Result<String> OpenFormSet::FormatRequest(const STORAGE& Storage) const {
  auto Header = TRY(FormatConfigHeader(Storage.Guid, Storage.Name, OrEmpty(DevicePathOf(Driver)).Whole()));
  return FormatBlockRequest(Header, Storage.Data.size());
}

Result<> OpenFormSet::Extract(const STORAGE& Storage, ByteSpan Values) {
  auto* Owner = OrEmpty(HandleProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>(Driver));
  // The same status as from an owner without values, so that callers treat both alike.
  if (!Owner) return EFI_NOT_FOUND;
  auto Request = TRY(FormatRequest(Storage));
  const char16_t* Progress = nullptr;
  char16_t* Results = nullptr;
  TRY(Owner->ExtractConfig(Owner, Request.CStr(), &Progress, &Results));
  // Takes over the buffer that the owner allocated, so that it is released on each way out.
  auto Answer = String::Adopt(Results);
  // The first GUID= opens the string and has no ampersand before it, so the search finds the start
  // of the second block. Without one, the whole answer is used.
  StringView Current = Answer.View().substr(0, Answer.View().find(u"&GUID="));  // alternative values may follow
  return ConfigToBlock(Current, Values).Status();
}

Result<> OpenFormSet::Route(const STORAGE& Storage) {
  // Unlike in Extract, a driver without the protocol is an error here, since nobody would take the
  // values.
  auto* Owner = TRY(HandleProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>(Driver));
  auto Request = TRY(FormatRequest(Storage));
  StringView Rest = Request;
  auto Configuration = TRY(BlockToConfig(Rest, Storage.Data));
  const char16_t* Progress = nullptr;
  return Owner->RouteConfig(Owner, Configuration.CStr(), &Progress);
}

Result<> OpenFormSet::SetScratchString(StringView Text) {
  auto Terminated = TRY(String::From(Text));
  // One string is made on first use and then overwritten, so that repeated callbacks do not fill
  // the database.
  return ScratchString ? Strings->SetString(Strings, Handle, ScratchString, Language.CStr(), Terminated.CStr(), nullptr)
                       : Strings->NewString(Strings, Handle, &ScratchString, Language.CStr(), nullptr,
                                            Terminated.CStr(), nullptr);
}

Result<OWNER_REPLY> OpenFormSet::CallOwner(EFI_BROWSER_ACTION Action, const STATEMENT& Question, ByteSpan Value) {
  OWNER_REPLY Reply;
  auto* Owner = OrEmpty(HandleProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>(Driver));
  if (!Owner || !Question.CallsBack()) return Reply;

  // References hand over their target. For other kinds it is all zero, and numbers and texts then
  // set their own member.
  EFI_IFR_TYPE_VALUE Argument{Question.Target};
  if (Question.HoldsNumber()) Argument.u64 = NumberIn(Value);
  if (Question.HoldsText()) {
    bool IsEntered = Action == EFI_BROWSER_ACTION_CHANGING || Action == EFI_BROWSER_ACTION_CHANGED;
    // The owner gets a password only when one has been entered; for other actions it sees an empty
    // string.
    TRY(SetScratchString(IsEntered || Question.Kind == EFI_IFR_STRING_OP ? TRY(TextFromBytes(Value)) : String{}));
    Argument.string = ScratchString;
  }

  Reply.Status =
      Owner->Callback(Owner, Action, Question.Question.QuestionId, TypeOf(Question), &Argument, &Reply.Request);
  if (Question.Kind == EFI_IFR_PASSWORD_OP) Ignore(SetScratchString({}));  // anyone can read the database
  // Treated as if there were no callback, so a request that the owner may have set is dropped.
  if (Reply.Status == EFI_UNSUPPORTED) return OWNER_REPLY{};
  // The owner may have changed the number. Only as many bytes as Value has are taken back; changes
  // to texts are not.
  if (!Failed(Reply.Status) && Question.HoldsNumber()) CopyBytes(Value, BytesOf(Argument));
  return Reply;
}

// A form set while the browser shows it: its forms, its strings, the working copy of its values, and its owner.
//
// Only what the user changed counts as unsaved and is undone by a discard. Owners fill the working copy themselves when
// a page opens, and no user should be asked whether to save that.
#pragma once

#include "firmware/services/hii/browser/model.h"

// The values of one buffer varstore, or the value of one question that has no storage.
struct STORAGE {
  EFI_VARSTORE_ID Id;
  EFI_QUESTION_ID Question;  // where Id is 0
  EFI_GUID Guid;
  String Name;
  Bytes Data;
};

struct OWNER_REPLY {
  EFI_STATUS Status = EFI_SUCCESS;  // also where the owner has nothing to say
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
};

// Who asks for a save. An owner that does has dealt with the values already.
enum class SAVER { User, Owner };

enum class SUBMISSION { Saved, TakesReset, Ignored };

class OpenFormSet {
 public:
  // Wanted is the form set's own GUID or one of its classes.
  static Result<OpenFormSet> Open(EFI_HII_HANDLE Handle, const EFI_GUID& Wanted);

  // Reads the forms again, which the owner may have rewritten in any call.
  Result<> Refresh();

  const FORM_SET_MODEL& Model() const { return Forms; }

  // In the platform's language; no text where there is no such string.
  Result<String> Text(EFI_STRING_ID Id) const;

  bool IsSuppressed(size_t Condition);

  // No bytes for a question whose field lies outside its varstore.
  ByteSpan ValueOf(const STATEMENT& Question);

  // Without a GUID or a name, any suits.
  STORAGE* FindVarStore(const EFI_GUID* Guid, const char16_t* Name);

  // A change by the user. A value that is shorter than the question's is filled with zeros.
  Result<> Edit(const STATEMENT& Question, ByteView Value);

  // Of one form, or of all.
  bool HasUnsavedChanges(std::optional<EFI_FORM_ID> Form);
  void Discard(std::optional<EFI_FORM_ID> Form);

  // Hands every varstore to the owner; the next Refresh reads it back. Changes that are ignored stay unsaved.
  Result<SUBMISSION> Submit(SAVER Saver);

  // Tells the owner of an action on a question, whose value is or would be Value. The owner may change a number there.
  Result<OWNER_REPLY> CallOwner(EFI_BROWSER_ACTION Action, const STATEMENT& Question, ByteSpan Value);

 private:
  struct EDIT {
    STATEMENT Question;
    Bytes OldValue;
  };

  Result<bool> OwnerHasEdits();
  Result<> ReadBackSubmitted();
  Result<> AddMissingStorages();
  Result<> AddVarStore(const VARSTORE_DECLARATION& Declaration);
  STORAGE* StorageOf(const STATEMENT& Question);
  Result<String> FormatRequest(const STORAGE& Storage) const;
  Result<> Extract(const STORAGE& Storage, ByteSpan Values);
  Result<> Route(const STORAGE& Storage);
  bool Evaluate(ByteView Expression);
  bool IsUnsaved(const EDIT& Edit) { return !EqualBytes(ValueOf(Edit.Question), Edit.OldValue); }
  Result<> SetScratchString(StringView Text);
  Result<> ChooseLanguage();

  EFI_HII_DATABASE_PROTOCOL* Database = nullptr;
  EFI_HII_STRING_PROTOCOL* Strings = nullptr;
  EFI_HII_HANDLE Handle = nullptr;
  EFI_HANDLE Driver = nullptr;
  AsciiString Language;
  EFI_STRING_ID ScratchString = 0;  // carries a text value to the owner
  FORM_SET_MODEL Forms{};
  Vector<STORAGE> Storages;
  Vector<EDIT> Edits;
  bool WasSubmitted = false;
};

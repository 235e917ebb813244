// The user's visit to one form set: the way from form to form, the keys, and what the owner's answers lead to.
#pragma once

#include "firmware/services/hii/browser/page.h"

// What all visits share, also those of a SendForm that an owner calls while it is being shown.
struct BROWSER_STATE {
  OpenFormSet* Innermost = nullptr;
  bool ResetRequired = false;
};

class Visit {
 public:
  Visit(BROWSER_STATE& Browser, Canvas& Screen, OpenFormSet& FormSet)
      : Browser(Browser), Screen(Screen), FormSet(FormSet), Outer(std::exchange(Browser.Innermost, &FormSet)) {}
  Visit(const Visit&) = delete;
  ~Visit() { Browser.Innermost = Outer; }

  // From a form, or the first if Form is 0, until the user leaves. Returns whether the whole browser is to be left.
  Result<bool> Run(EFI_FORM_ID Form);

 private:
  // Where the user goes next. Reopen follows a change of Trail, or a visit to another form set.
  enum class STEP { Stay, Reopen, LeaveForm, LeaveFormSet, LeaveBrowser };

  Result<> NotifyQuestions(EFI_FORM_ID Form, EFI_BROWSER_ACTION Action);
  Result<STEP> ReadKeys();
  Result<STEP> Activate(const STATEMENT& Question);
  Result<std::optional<Bytes>> AskForValue(const STATEMENT& Question);
  Result<STEP> Change(const STATEMENT& Question, Bytes Value);
  Result<STEP> LoadDefaults();
  Result<STEP> Follow(const STATEMENT& Ref);
  Result<STEP> GoToForm(EFI_FORM_ID Form);
  Result<STEP> GoToFormSet(const EFI_GUID& Guid, StringView DriverPath, EFI_FORM_ID Form);
  Result<STEP> Grant(EFI_BROWSER_ACTION_REQUEST Request);
  Result<OWNER_REPLY> CallOwner(EFI_BROWSER_ACTION Action, const STATEMENT& Question, ByteSpan Value);
  Result<bool> MayLeaveFormsFrom(size_t Depth);
  Result<bool> Save(SAVER Saver);
  Result<> Redraw();
  Result<> Complain(const PHRASE& Problem, EFI_STATUS Status);

  BROWSER_STATE& Browser;
  Canvas& Screen;
  OpenFormSet& FormSet;
  OpenFormSet* Outer;
  Vector<PLACE> Trail;  // the forms that Esc leads back through; the last is the one shown
};

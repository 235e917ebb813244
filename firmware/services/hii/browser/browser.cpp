// The members of the form browser 2 protocol (UEFI 2.10, 35.6).
#include "firmware/services/hii/browser/browser.h"

#include "firmware/services/hii/browser/visit.h"
#include "firmware/services/hii/config_routing.h"
#include "firmware/services/install.h"
#include "platform/base/config_string.h"
#include "platform/uefi/form_browser_extension.h"

namespace {

// Shared by both protocols and each visit. Innermost is null while no form set is open, and
// BrowserCallback then has nothing to work on.
constinit BROWSER_STATE State;

// Returns whether the user left the whole browser, not only this form set.
Result<bool> ShowFormSet(EFI_HII_HANDLE Handle, const EFI_GUID& Guid, EFI_FORM_ID Form) {
  auto FormSet = TRY(OpenFormSet::Open(Handle, Guid));
  // Form zero asks for no particular form, so there is nothing to look up.
  if (Form && !FormSet.Model().FindForm(Form)) return EFI_NOT_FOUND;

  // Inside another form set there is no need to clear: each page is drawn over the one before.
  auto ClearIfOutermost = [] {
    if (!State.Innermost) SystemTable->ConOut->ClearScreen(SystemTable->ConOut);
  };
  Canvas Screen;
  ClearIfOutermost();
  auto LeftBrowser = Visit{State, Screen, FormSet}.Run(Form);
  // Restores the console's colour and cursor before the second clearing, since ClearScreen fills
  // the screen with the current background.
  Screen.Lend();
  ClearIfOutermost();
  return LeftBrowser;
}

// Shows the form set of each handle in turn. Handles without it are passed over, and any other
// failure, or the user leaving the browser, ends the round. EFI_NOT_FOUND is returned only if no
// handle had it: if the first is shown and the second lacks it, the first one's success stands.
EFI_STATUS SendForm(const EFI_FORM_BROWSER2_PROTOCOL*, const EFI_HII_HANDLE* Handles, size_t HandleCount,
                    const EFI_GUID* Guid, EFI_FORM_ID Form, const EFI_SCREEN_DESCRIPTOR*,
                    EFI_BROWSER_ACTION_REQUEST* Request) {
  if (!Handles || HandleCount == 0) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = EFI_NOT_FOUND;
  for (EFI_HII_HANDLE Handle : std::span{Handles, HandleCount}) {
    auto LeftBrowser = ShowFormSet(Handle, Guid ? *Guid : EFI_HII_PLATFORM_SETUP_FORMSET_GUID, Form);
    if (LeftBrowser.Status() == EFI_NOT_FOUND) continue;
    Status = LeftBrowser.Status();
    if (!LeftBrowser || *LeftBrowser) break;
  }
  if (Request) *Request = State.ResetRequired ? EFI_BROWSER_ACTION_REQUEST_RESET : EFI_BROWSER_ACTION_REQUEST_NONE;
  return Status;
}

EFI_STATUS BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL*, size_t* Size, char16_t* Values, bool Retrieve,
                           const EFI_GUID* Guid, const char16_t* Name) {
  // Values may be null only when retrieving with a size of zero, which is how a caller asks for
  // the size needed.
  if (!Size || (!Values && (!Retrieve || *Size))) return EFI_INVALID_PARAMETER;
  if (!State.Innermost) return EFI_NOT_READY;
  STORAGE* Storage = State.Innermost->FindVarStore(Guid, Name);
  if (!Storage) return EFI_NOT_FOUND;

  // The caller's text has no configuration header, but the converters expect one, so the template
  // is put in front. To retrieve, the request spans the whole storage.
  auto Text = TRY(Retrieve ? FormatBlockRequest(TemplateConfigHeader, Storage->Data.size())
                           : Concatenate({TemplateConfigHeader, u"&", Values}));
  StringView Rest = Text;
  if (!Retrieve)
    return TRY(ConfigToBlock(Rest, Storage->Data)) > Storage->Data.size() ? EFI_BAD_BUFFER_SIZE : EFI_SUCCESS;

  auto Answer = TRY(BlockToConfig(Rest, Storage->Data));
  // Takes off the template and the '&' behind it, so that the caller gets text in the form in
  // which it may hand it back.
  Answer.Erase(0, TemplateConfigHeader.size() + 1);
  return CopyToCaller(BytesAt(Answer.CStr(), Answer.StoredSize()), Size, Values);
}

constinit EFI_FORM_BROWSER2_PROTOCOL BrowserProtocol = {SendForm, BrowserCallback};
// Reads the flag at each call, so a caller sees its present value.
constinit FORM_BROWSER_EXTENSION_PROTOCOL ExtensionProtocol = {[] { return State.ResetRequired; }};

}  // namespace

Result<> InstallFormBrowser() {
  // Reset before the protocols are installed, since they may be called from then on.
  State = {};
  TRY(InstallOrReplace(BrowserProtocol));
  return InstallOrReplace(ExtensionProtocol);
}

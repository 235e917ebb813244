// What every owner of a form set has: a handle with a vendor device path and the configuration access protocol, and a
// package list registered for that handle. An owner derives from FormSet and overrides the members that it answers.
#pragma once

#include "hii/forms.h"
#include "hii/strings.h"
#include "platform/base/device_path.h"
#include "platform/base/message.h"
#include "platform/base/protocol.h"

struct FORM_SET_DECLARATION {
  EFI_GUID Guid;               // of the form set and of its package list
  EFI_GUID VendorGuid;         // of the node that ends its device path
  ByteView Forms;              // from Ifr::Package
  const MESSAGE_SET& Strings;  // all that the forms name
};

class FormSet : public EFI_HII_CONFIG_ACCESS_PROTOCOL {
 public:
  // The declaration is a constant: it is not copied.
  constexpr explicit FormSet(const FORM_SET_DECLARATION& Declaration)
      : EFI_HII_CONFIG_ACCESS_PROTOCOL{Thunk<&FormSet::OnExtractConfig>, Thunk<&FormSet::OnRouteConfig>,
                                       Thunk<&FormSet::OnCallback>},
        Declaration(Declaration) {}
  FormSet(const FormSet&) = delete;
  virtual ~FormSet() { Ignore(Withdraw()); }

  // The form set of a device gives that device's path as Parent. A failure leaves nothing behind.
  Result<> Publish(DevicePathView Parent = {});

  // Does nothing to a form set that is not published. If its protocols cannot be uninstalled, all stays as it is.
  Result<> Withdraw();

  // Null while the form set is not published.
  EFI_HANDLE Handle() const { return DriverHandle; }
  EFI_HII_HANDLE HiiHandle() const { return PackageList; }

  Result<String> LookupString(EFI_STRING_ID Id) const { return LookupStringForPlatformLanguage(PackageList, Id); }
  Result<EFI_STRING_ID> AddString(StringView Text) { return StoreStringInAllLanguages(PackageList, NewStringId, Text); }
  Result<> SetString(EFI_STRING_ID Id, StringView Text) {
    return StoreStringInAllLanguages(PackageList, Id, Text).Status();
  }
  Result<> CopyString(EFI_STRING_ID From, EFI_STRING_ID To, StringView Then = {}) {
    return CopyStringInEachLanguage(PackageList, From, To, Then);
  }

  // Puts Opcodes in place of all between two labels of a form.
  Result<> Splice(EFI_FORM_ID Form, uint16_t Start, ByteView Opcodes, uint16_t End = EndLabel) {
    return SpliceFormOpcodes(PackageList, {&Declaration.Guid, Form, Start, End}, Opcodes);
  }

  // Runs the form browser, from the first form if Form is 0, and returns what the browser asks of its caller.
  Result<EFI_BROWSER_ACTION_REQUEST> Show(EFI_FORM_ID Form = 0);

 protected:
  // The protocol's members. Only Request, Value and ActionRequest can be null. Unless overridden, the first two know
  // no varstore: they leave Progress at the start and answer EFI_NOT_FOUND.
  virtual EFI_STATUS ExtractConfig(const char16_t* Request, const char16_t*& Progress, char16_t*& /*Results*/) {
    Progress = Request;
    return EFI_NOT_FOUND;
  }
  virtual EFI_STATUS RouteConfig(const char16_t* Configuration, const char16_t*& Progress) {
    Progress = Configuration;
    return EFI_NOT_FOUND;
  }
  virtual EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                              EFI_BROWSER_ACTION_REQUEST* ActionRequest) = 0;

 private:
  EFI_STATUS OnExtractConfig(const char16_t* Request, const char16_t** Progress, char16_t** Results);
  EFI_STATUS OnRouteConfig(const char16_t* Configuration, const char16_t** Progress);
  EFI_STATUS OnCallback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, uint8_t Type, EFI_IFR_TYPE_VALUE* Value,
                        EFI_BROWSER_ACTION_REQUEST* ActionRequest);

  const FORM_SET_DECLARATION& Declaration;
  DevicePath Path;
  EFI_HANDLE DriverHandle = nullptr;
  EFI_HII_HANDLE PackageList = nullptr;
};

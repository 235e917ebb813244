// Strings of a package list, through the firmware's HII string protocol.
#include "hii/strings.h"

#include "platform/base/protocol.h"
#include "shell/lib/hii_package.h"

Result<String> LookupStringForPlatformLanguage(EFI_HII_HANDLE Handle, EFI_STRING_ID Id) {
  return GetHiiStringBestLanguage(Handle, Id);
}

namespace {

// Each language of a list but the keyword languages ("x-UEFI..."), of which there must be one.
template <class Step>
Result<> ForEachTextLanguage(EFI_HII_HANDLE Handle, Step&& Store) {
  auto Languages = TRY(ListHiiPackageLanguages(Handle));
  bool Stored = false;
  for (AsciiView Rest = Languages; !Rest.empty();) {
    auto Language = TRY(AsciiString::From(TakeField(Rest, ';')));
    if (Language.View().starts_with("x-UEFI")) continue;
    TRY(Store(Language));
    Stored = true;
  }
  return Stored ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

}  // namespace

Result<EFI_STRING_ID> StoreStringInAllLanguages(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, StringView Text) {
  auto* Strings = TRY(LocateProtocol<EFI_HII_STRING_PROTOCOL>());
  auto Terminated = TRY(String::From(Text));
  TRY(ForEachTextLanguage(Handle, [&](const AsciiString& Language) -> Result<> {
    return Id == NewStringId
               ? Strings->NewString(Strings, Handle, &Id, Language.CStr(), nullptr, Terminated.CStr(), nullptr)
               : Strings->SetString(Strings, Handle, Id, Language.CStr(), Terminated.CStr(), nullptr);
  }));
  return Id;
}

Result<> CopyStringInEachLanguage(EFI_HII_HANDLE Handle, EFI_STRING_ID From, EFI_STRING_ID To, StringView Then) {
  auto* Strings = TRY(LocateProtocol<EFI_HII_STRING_PROTOCOL>());
  return ForEachTextLanguage(Handle, [&](const AsciiString& Language) -> Result<> {
    auto Text = TRY(Concatenate({TRY(GetHiiStringBestLanguage(Handle, From, Language)), Then}));
    return Strings->SetString(Strings, Handle, To, Language.CStr(), Text.CStr(), nullptr);
  });
}

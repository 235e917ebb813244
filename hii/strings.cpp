// Strings of a package list, through the firmware's HII string protocol.
#include "hii/strings.h"

#include "platform/base/protocol.h"
#include "shell/lib/hii_package.h"

Result<String> LookupStringForPlatformLanguage(EFI_HII_HANDLE Handle, EFI_STRING_ID Id) {
  return GetHiiStringBestLanguage(Handle, Id);
}

Result<EFI_STRING_ID> StoreStringInAllLanguages(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, StringView Text) {
  auto* Strings = TRY(LocateProtocol<EFI_HII_STRING_PROTOCOL>());
  auto Languages = TRY(ListHiiPackageLanguages(Handle));
  auto Terminated = TRY(String::From(Text));

  bool Stored = false;
  for (AsciiView Rest = Languages; !Rest.empty();) {
    auto Language = TRY(AsciiString::From(TakeField(Rest, ';')));
    if (Language.View().starts_with("x-UEFI")) continue;
    TRY(Id == NewStringId
            ? Strings->NewString(Strings, Handle, &Id, Language.CStr(), nullptr, Terminated.CStr(), nullptr)
            : Strings->SetString(Strings, Handle, Id, Language.CStr(), Terminated.CStr(), nullptr));
    Stored = true;
  }
  if (!Stored) return EFI_INVALID_PARAMETER;
  return Id;
}

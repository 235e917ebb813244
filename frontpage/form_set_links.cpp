// Finding the form sets of a class, and referring to them.
#include "frontpage/form_set_links.h"

#include "platform/base/device_path_text.h"
#include "shell/lib/hii_package.h"

namespace {

// Language by language, so that the menu follows a change of language at once.
Result<EFI_STRING_ID> CopyString(StringPool& Pool, EFI_HII_HANDLE Source, EFI_STRING_ID Id, EFI_STRING_ID Missing) {
  auto* Strings = TRY(LocateProtocol<EFI_HII_STRING_PROTOCOL>());
  FormSet& Menu = Pool.Forms();
  auto Languages = TRY(ListHiiPackageLanguages(Menu.HiiHandle()));
  EFI_STRING_ID Copy = TRY(Pool.Add({}));
  for (AsciiView Rest = Languages; !Rest.empty();) {
    auto Language = TRY(AsciiString::From(TakeField(Rest, ';')));
    auto Text = GetHiiStringBestLanguage(Source, Id, Language);
    if (!Text && Text.error() != EFI_OUT_OF_RESOURCES)
      Text = GetHiiStringBestLanguage(Menu.HiiHandle(), Missing, Language);
    TRY(Strings->SetString(Strings, Menu.HiiHandle(), Copy, Language.CStr(), TRY(Text).CStr(), nullptr));
  }
  return Copy;
}

}  // namespace

Result<FORM_SET_SUMMARY> FindFormSetByClassGuid(EFI_HII_HANDLE Handle, const EFI_GUID& Class) {
  Result<FORM_SET_SUMMARY> Found = EFI_NOT_FOUND;
  for (const FORM_SET_SUMMARY& Summary : TRY(CollectFormSetOpcodes(Handle)))
    if (Summary.HasClass(Class)) Found = Summary;
  return Found;
}

Result<String> GetHiiDriverPathText(EFI_HII_HANDLE Handle) {
  auto* Database = TRY(LocateProtocol<EFI_HII_DATABASE_PROTOCOL>());
  EFI_HANDLE Driver = nullptr;
  if (Failed(Database->GetPackageListHandle(Database, Handle, &Driver)) || !Driver) return EFI_NOT_FOUND;
  auto Path = DevicePathOf(Driver);
  return Path ? DevicePathToText(*Path) : EFI_NOT_FOUND;
}

Result<> AppendFormSetLink(OPCODE_BUFFER& Opcodes, StringPool& Strings, EFI_QUESTION_ID Question, EFI_HII_HANDLE Handle,
                           const FORM_SET_SUMMARY& Target, EFI_STRING_ID Missing) {
  EFI_STRING_ID Title = TRY(CopyString(Strings, Handle, Target.Title, Missing));
  EFI_STRING_ID Help = TRY(CopyString(Strings, Handle, Target.Help, Missing));
  auto PathText = GetHiiDriverPathText(Handle);
  EFI_STRING_ID Path = PathText.Status() == EFI_NOT_FOUND ? 0 : TRY(Strings.Add(TRY(PathText)));
  return AppendRefToFormSetOpcode(Opcodes, {Question, Title, Help}, Target.Guid, Path);
}

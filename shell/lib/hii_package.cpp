// Builds package lists, and fetches their strings in the best language.
#include "shell/lib/hii_package.h"

#include "platform/base/language.h"
#include "platform/base/protocol.h"
#include "platform/uefi/hii.h"

namespace {

// The database and its strings stay for as long as the firmware runs, so each is looked for once.
template <class Protocol>
Result<Protocol*> HiiService() {
  static constinit Protocol* Service = nullptr;
  if (!Service) Service = TRY(LocateProtocol<Protocol>());
  return Service;
}

Result<AsciiString> ChooseLanguage(EFI_HII_HANDLE List, AsciiView Wish) {
  auto Supported = TRY(ListHiiPackageLanguages(List));
  if (!Supported.View().contains(';')) return Supported;
  return AsciiString::From(GetBestLanguage(Supported, {Wish, TRY(ReadPlatformLanguage()), Supported}));
}

}  // namespace

Result<EFI_HII_HANDLE> RegisterHiiPackageList(const EFI_GUID& ListGuid, EFI_HANDLE Driver,
                                              std::initializer_list<ByteView> Packages) {
  constexpr EFI_HII_PACKAGE_HEADER End{sizeof End, EFI_HII_PACKAGE_END};
  EFI_HII_PACKAGE_LIST_HEADER Header{ListGuid, sizeof Header + sizeof End};
  for (ByteView Package : Packages) Header.PackageLength += Package.size();
  if (Header.PackageLength == sizeof Header + sizeof End) return EFI_INVALID_PARAMETER;

  Bytes List;
  TRY(List.Reserve(Header.PackageLength));
  TRY(AppendValue(List, Header));
  for (ByteView Package : Packages) TRY(List.AppendAll(Package));
  TRY(AppendValue(List, End));

  auto* Database = TRY(HiiService<EFI_HII_DATABASE_PROTOCOL>());
  EFI_HII_HANDLE Handle = nullptr;
  TRY(Database->NewPackageList(Database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(List.data()), Driver, &Handle));
  return Handle;
}

void RemoveHiiPackageList(EFI_HII_HANDLE List) {
  if (auto* Database = OrEmpty(HiiService<EFI_HII_DATABASE_PROTOCOL>())) Database->RemovePackageList(Database, List);
}

Result<AsciiString> ListHiiPackageLanguages(EFI_HII_HANDLE List) {
  auto* Strings = TRY(HiiService<EFI_HII_STRING_PROTOCOL>());
  return FetchSizedText<char>([&](size_t* Size, char* Languages) {
    char NoRoom = 0;  // the standard wants a buffer even to tell the size
    return Strings->GetLanguages(Strings, List, Languages ? Languages : &NoRoom, Size);
  });
}

Result<String> GetHiiStringBestLanguage(EFI_HII_HANDLE List, EFI_STRING_ID Id, AsciiView Language) {
  auto* Strings = TRY(HiiService<EFI_HII_STRING_PROTOCOL>());
  auto Chosen = TRY(ChooseLanguage(List, Language));
  return FetchSizedText([&](size_t* Size, char16_t* Text) {
    char16_t NoRoom = 0;
    return Strings->GetString(Strings, Chosen.CStr(), List, Id, Text ? Text : &NoRoom, Size, nullptr);
  });
}

RegisteredMessages::~RegisteredMessages() {
  if (Set) RemoveHiiPackageList(std::exchange(Set->Handle, nullptr));
}

Result<RegisteredMessages> RegisteredMessages::Register(MESSAGE_SET& Set, const EFI_GUID& ListGuid, EFI_HANDLE Driver) {
  Set.Handle = TRY(RegisterHiiPackageList(ListGuid, Driver, {Set.Packages}));
  RegisteredMessages Registered;
  Registered.Set = &Set;
  return Registered;
}

// The members of the HII database and string protocols (UEFI 2.10, 34.8 and 34.3).
#include "firmware/services/hii/database.h"

#include "firmware/services/hii/package_list.h"
#include "firmware/services/install.h"
#include "platform/base/device_path.h"

namespace {

struct REGISTRATION {
  EFI_HII_HANDLE Handle;
  EFI_HANDLE Driver;
  PackageList List;
  Owned<REGISTRATION> Next;
};

struct DATABASE {
  Owned<REGISTRATION> First;  // in the order of registration
  uintptr_t LastHandle = 0;   // handles are serial numbers, so that a stale one never names another list
};

constinit DATABASE* Database = nullptr;

// The link that holds a registration, or else the empty one at the end.
Owned<REGISTRATION>& LinkTo(EFI_HII_HANDLE Handle) {
  Owned<REGISTRATION>* Link = &Database->First;
  while (*Link && (*Link)->Handle != Handle) Link = &(*Link)->Next;
  return *Link;
}

Result<PackageList*> FindList(EFI_HII_HANDLE Handle) {
  auto& Link = LinkTo(Handle);
  if (!Link) return EFI_NOT_FOUND;
  return &Link->List;
}

EFI_STATUS NewPackageList(const EFI_HII_DATABASE_PROTOCOL*, const EFI_HII_PACKAGE_LIST_HEADER* Packages,
                          EFI_HANDLE Driver, EFI_HII_HANDLE* Handle) {
  if (!Packages || !Handle) return EFI_INVALID_PARAMETER;
  auto List = TRY(PackageList::Parse(*Packages));
  if (auto Path = DevicePathOf(Driver); Path && !List.Holds(EFI_HII_PACKAGE_DEVICE_PATH))
    TRY(List.AddDevicePath(Path->Whole()));

  auto Serial = reinterpret_cast<EFI_HII_HANDLE>(++Database->LastHandle);
  LinkTo(nullptr) = TRY(Make<REGISTRATION>(Serial, Driver, std::move(List), nullptr));
  *Handle = Serial;
  return EFI_SUCCESS;
}

EFI_STATUS RemovePackageList(const EFI_HII_DATABASE_PROTOCOL*, EFI_HII_HANDLE Handle) {
  auto& Link = LinkTo(Handle);
  if (!Link) return EFI_NOT_FOUND;
  Link = std::move(Link->Next);
  return EFI_SUCCESS;
}

EFI_STATUS UpdatePackageList(const EFI_HII_DATABASE_PROTOCOL*, EFI_HII_HANDLE Handle,
                             const EFI_HII_PACKAGE_LIST_HEADER* Packages) {
  if (!Packages) return EFI_INVALID_PARAMETER;
  return TRY(FindList(Handle))->Update(TRY(PackageList::Parse(*Packages))).Status();
}

EFI_STATUS ListPackageLists(const EFI_HII_DATABASE_PROTOCOL*, uint8_t Type, const EFI_GUID* PackageGuid, size_t* Size,
                            EFI_HII_HANDLE* Handles) {
  if (!Size || (*Size && !Handles)) return EFI_INVALID_PARAMETER;
  if ((Type == EFI_HII_PACKAGE_TYPE_GUID) != (PackageGuid != nullptr)) return EFI_INVALID_PARAMETER;
  Vector<EFI_HII_HANDLE> Found;
  for (auto* Entry = Database->First.Get(); Entry; Entry = Entry->Next.Get())
    if (Entry->List.Holds(Type, PackageGuid)) TRY(Found.Append(Entry->Handle));
  return Found.empty() ? EFI_NOT_FOUND : CopyToCaller(BytesOf(Found), Size, Handles);
}

EFI_STATUS ExportPackageLists(const EFI_HII_DATABASE_PROTOCOL*, EFI_HII_HANDLE Handle, size_t* Size,
                              EFI_HII_PACKAGE_LIST_HEADER* Buffer) {
  if (!Size || (*Size && !Buffer)) return EFI_INVALID_PARAMETER;
  Bytes Lists;
  for (auto* Entry = Database->First.Get(); Entry; Entry = Entry->Next.Get())
    if (!Handle || Entry->Handle == Handle) TRY(Entry->List.Export(Lists));
  return Lists.empty() ? EFI_NOT_FOUND : CopyToCaller(Lists, Size, Buffer);
}

EFI_STATUS GetPackageListHandle(const EFI_HII_DATABASE_PROTOCOL*, EFI_HII_HANDLE Handle, EFI_HANDLE* Driver) {
  auto& Link = LinkTo(Handle);
  if (!Link || !Driver) return EFI_INVALID_PARAMETER;
  *Driver = Link->Driver;
  return EFI_SUCCESS;
}

EFI_STATUS NewString(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE Handle, EFI_STRING_ID* Id, const char* Language,
                     const char16_t* LanguageName, const char16_t* Text, const EFI_FONT_INFO*) {
  if (!Id || !Language || !Text) return EFI_INVALID_PARAMETER;
  PackageList* List = TRY(FindList(Handle));
  if (!List->FindLanguage(Language))
    TRY(List->Languages.Append(TRY(StringPackage::Create(Language, ViewOf(LanguageName)))));
  StringPackage* Strings = List->FindLanguage(Language);
  if (!Strings) return EFI_INVALID_PARAMETER;  // a list of languages, not one

  size_t Next = List->LastStringId() + 1;
  TRY(Strings->Set(Next, Text));
  *Id = Next;
  return EFI_SUCCESS;
}

EFI_STATUS GetString(const EFI_HII_STRING_PROTOCOL*, const char* Language, EFI_HII_HANDLE Handle, EFI_STRING_ID Id,
                     char16_t* Buffer, size_t* Size, EFI_FONT_INFO** Font) {
  if (!Language || !Id || !Size || (*Size && !Buffer)) return EFI_INVALID_PARAMETER;
  PackageList* List = TRY(FindList(Handle));
  if (Font) *Font = nullptr;
  if (StringPackage* Strings = List->FindLanguage(Language); Strings && !Strings->Get(Id).empty())
    return CopyToCaller(Strings->Get(Id), Size, Buffer);
  bool InAnother = List->Languages.FindIf([Id](const StringPackage& Other) { return !Other.Get(Id).empty(); });
  return InAnother ? EFI_INVALID_LANGUAGE : EFI_NOT_FOUND;
}

EFI_STATUS SetString(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE Handle, EFI_STRING_ID Id, const char* Language,
                     const char16_t* Text, const EFI_FONT_INFO*) {
  if (!Id || !Language || !Text) return EFI_INVALID_PARAMETER;
  PackageList* List = TRY(FindList(Handle));
  StringPackage* Strings = List->FindLanguage(Language);
  if (!Strings || Id > List->LastStringId()) return EFI_NOT_FOUND;
  return Strings->Set(Id, Text).Status();
}

EFI_STATUS GetLanguages(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE Handle, char* Buffer, size_t* Size) {
  if (!Size || (*Size && !Buffer)) return EFI_INVALID_PARAMETER;
  PackageList* List = TRY(FindList(Handle));
  if (List->Languages.empty()) return EFI_NOT_FOUND;

  // Every message asks for this, so it is answered without an allocation.
  size_t Needed = 0;
  for (const StringPackage& Strings : List->Languages) Needed += Strings.Language().size() + 1;
  if (std::exchange(*Size, Needed) < Needed) return EFI_BUFFER_TOO_SMALL;
  for (const StringPackage& Strings : List->Languages) {
    Buffer += Strings.Language().copy(Buffer, Needed);
    *Buffer++ = &Strings == &List->Languages.back() ? '\0' : ';';
  }
  return EFI_SUCCESS;
}

EFI_STATUS GetSecondaryLanguages(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE Handle, const char* Language,
                                 char* Buffer, size_t* Size) {
  if (!Language || !Size || (*Size && !Buffer)) return EFI_INVALID_PARAMETER;
  StringPackage* Strings = TRY(FindList(Handle))->FindLanguage(Language);
  if (!Strings) return EFI_INVALID_LANGUAGE;
  auto Secondary = TRY(AsciiString::From(Strings->SecondaryLanguages()));
  return CopyToCaller(BytesAt(Secondary.CStr(), Secondary.StoredSize()), Size, Buffer);
}

constinit EFI_HII_DATABASE_PROTOCOL DatabaseProtocol = {
    .NewPackageList = NewPackageList,
    .RemovePackageList = RemovePackageList,
    .UpdatePackageList = UpdatePackageList,
    .ListPackageLists = ListPackageLists,
    .ExportPackageLists = ExportPackageLists,
    .RegisterPackageNotify = Always<EFI_UNSUPPORTED>,
    .UnregisterPackageNotify = Always<EFI_UNSUPPORTED>,
    .FindKeyboardLayouts = Always<EFI_UNSUPPORTED>,
    .GetKeyboardLayout = Always<EFI_UNSUPPORTED>,
    .SetKeyboardLayout = Always<EFI_UNSUPPORTED>,
    .GetPackageListHandle = GetPackageListHandle,
};

constinit EFI_HII_STRING_PROTOCOL StringProtocol = {NewString, GetString, SetString, GetLanguages,
                                                    GetSecondaryLanguages};

}  // namespace

Result<> InstallHiiDatabase() {
  Database = TRY(Make<DATABASE>()).Release();
  TRY(InstallOrReplace(DatabaseProtocol));
  return InstallOrReplace(StringProtocol);
}

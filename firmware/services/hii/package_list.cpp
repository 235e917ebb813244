// Taking a package list apart and putting it together again (UEFI 2.10, 33.3.1).
#include "firmware/services/hii/package_list.h"

#include "platform/base/hii_reader.h"

Result<PackageList> PackageList::Parse(const EFI_HII_PACKAGE_LIST_HEADER& Header) {
  PackageList List;
  List.Guid = Header.PackageListGuid;
  for (ByteView Rest = PackagesOf(BytesAt(&Header, Header.PackageLength)); auto Package = TakePackage(Rest);) {
    if (Package->Type == EFI_HII_PACKAGE_END) return List;
    if (Package->Type == EFI_HII_PACKAGE_STRINGS) {
      TRY(List.Languages.Append(TRY(StringPackage::Parse(Package->Whole))));
    } else {
      TRY(List.OtherPackages.AppendAll(Package->Whole));
    }
  }
  return EFI_INVALID_PARAMETER;
}

bool PackageList::Holds(uint8_t Type, const EFI_GUID* PackageGuid) const {
  if (Type == EFI_HII_PACKAGE_TYPE_ALL) return true;
  if (Type == EFI_HII_PACKAGE_STRINGS) return !Languages.empty();
  for (ByteView Rest = OtherPackages; auto Package = TakePackage(Rest);) {
    if (Package->Type != Type) continue;
    auto Carried = ReadAt<EFI_GUID>(Package->Body());
    if (!PackageGuid || (Carried && *Carried == *PackageGuid)) return true;
  }
  return false;
}

Result<> PackageList::AddDevicePath(ByteView Path) {
  EFI_HII_PACKAGE_HEADER Header{static_cast<uint32_t>(sizeof Header + Path.size()), EFI_HII_PACKAGE_DEVICE_PATH};
  TRY(AppendValue(OtherPackages, Header));
  return OtherPackages.AppendAll(Path);
}

Result<> PackageList::Update(PackageList Newer) {
  Bytes Merged;
  for (ByteView Rest = OtherPackages; auto Package = TakePackage(Rest);)
    if (!Newer.Holds(Package->Type)) TRY(Merged.AppendAll(Package->Whole));
  TRY(Merged.AppendAll(Newer.OtherPackages));

  OtherPackages = std::move(Merged);
  if (!Newer.Languages.empty()) Languages = std::move(Newer.Languages);
  return {};
}

Result<> PackageList::Export(Bytes& Lists) const {
  size_t Start = Lists.size();
  EFI_HII_PACKAGE_LIST_HEADER Header{Guid, 0};
  TRY(AppendValue(Lists, Header));
  TRY(Lists.AppendAll(OtherPackages));
  for (const StringPackage& Strings : Languages) TRY(Strings.Export(Lists));
  TRY(AppendValue(Lists, EFI_HII_PACKAGE_HEADER{sizeof(EFI_HII_PACKAGE_HEADER), EFI_HII_PACKAGE_END}));

  Header.PackageLength = Lists.size() - Start;
  CopyBytes(ByteSpan{Lists}.subspan(Start), BytesOf(Header));
  return {};
}

StringPackage* PackageList::FindLanguage(AsciiView Language) {
  return Languages.FindIf(
      [&](const StringPackage& Strings) { return EqualIgnoringAsciiCase(Strings.Language(), Language); });
}

size_t PackageList::LastStringId() const {
  size_t Last = 0;
  for (const StringPackage& Strings : Languages)
    if (Strings.LastId() > Last) Last = Strings.LastId();
  return Last;
}

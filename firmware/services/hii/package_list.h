// What the HII database keeps of one package list.
#pragma once

#include "firmware/services/hii/string_package.h"
#include "platform/uefi/hii.h"

class PackageList {
 public:
  // A list whose packages do not end with an end package inside its length is EFI_INVALID_PARAMETER.
  static Result<PackageList> Parse(const EFI_HII_PACKAGE_LIST_HEADER& Header);

  // With a GUID, only a GUID package that carries it counts.
  bool Holds(uint8_t Type, const EFI_GUID* PackageGuid = nullptr) const;

  Result<> AddDevicePath(ByteView Path);

  // The packages of each type that Newer holds give way to Newer's. Nothing changes on failure.
  Result<> Update(PackageList Newer);

  // Appends the whole list, from its header to its end package.
  Result<> Export(Bytes& Lists) const;

  StringPackage* FindLanguage(AsciiView Language);

  // Ids are shared by all languages: the highest that any of them has.
  size_t LastStringId() const;

  Vector<StringPackage> Languages;

 private:
  EFI_GUID Guid{};
  Bytes OtherPackages;  // all but the strings and the end, as they came
};

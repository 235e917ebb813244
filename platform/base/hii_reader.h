// Walking the packages of an HII package list and the opcodes of a form package. An item that is shorter than its own
// header, or longer than what is left, ends the walk and stays in Rest.
#pragma once

#include "platform/base/bytes.h"
#include "platform/uefi/ifr.h"

inline constexpr size_t MaxHiiPackageSize = 0xFFFFFF;

struct HII_PACKAGE {
  uint8_t Type;
  ByteView Whole;

  ByteView Body() const { return Whole.subspan(sizeof(EFI_HII_PACKAGE_HEADER)); }
};

inline std::optional<HII_PACKAGE> TakePackage(ByteView& Rest) {
  auto Header = ReadAt<EFI_HII_PACKAGE_HEADER>(Rest);
  if (!Header || Header->Length < sizeof *Header || Header->Length > Rest.size()) return std::nullopt;
  HII_PACKAGE Package{static_cast<uint8_t>(Header->Type), Rest.first(Header->Length)};
  Rest = Rest.subspan(Header->Length);
  return Package;
}

// All that follows the header of a package list.
inline ByteView PackagesOf(ByteView List) {
  constexpr size_t HeaderSize = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  return List.size() < HeaderSize ? ByteView{} : List.subspan(HeaderSize);
}

struct IFR_OPCODE {
  EFI_IFR_OP_HEADER Header;
  ByteView Whole;

  // The opcode as its record, if it is long enough for that.
  template <class Record>
  Result<Record> As() const {
    return ReadAt<Record>(Whole);
  }
};

inline std::optional<IFR_OPCODE> TakeOpcode(ByteView& Rest) {
  auto Header = ReadAt<EFI_IFR_OP_HEADER>(Rest);
  if (!Header || Header->Length() < sizeof *Header || Header->Length() > Rest.size()) return std::nullopt;
  IFR_OPCODE Opcode{*Header, Rest.first(Header->Length())};
  Rest = Rest.subspan(Header->Length());
  return Opcode;
}

// A copy of a package list, its header included.
inline Result<Bytes> ExportPackageList(const EFI_HII_DATABASE_PROTOCOL& Database, EFI_HII_HANDLE Handle) {
  if (!Handle) return EFI_NOT_FOUND;  // to the database, no handle means all of them
  return FetchSized([&](size_t* Size, uint8_t* Buffer) {
    return Database.ExportPackageLists(&Database, Handle, Size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(Buffer));
  });
}

// The package lists that hold a package of this type.
inline Result<Vector<EFI_HII_HANDLE>> ListPackageLists(const EFI_HII_DATABASE_PROTOCOL& Database, uint8_t Type) {
  auto Handles = FetchSized<EFI_HII_HANDLE>([&](size_t* Size, EFI_HII_HANDLE* Buffer) {
    return Database.ListPackageLists(&Database, Type, nullptr, Size, Buffer);
  });
  if (Handles.Status() == EFI_NOT_FOUND) return Vector<EFI_HII_HANDLE>{};
  return Handles;
}

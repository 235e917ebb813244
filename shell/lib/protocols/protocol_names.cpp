// Looks names up in the built-in table and among those that were added.
#include "shell/lib/protocols/protocol_names.h"

#include "platform/base/protocol.h"
#include "platform/uefi/hii.h"
#include "shell/lib/hii_package.h"
#include "shell/lib/protocols/table.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/tolerate.h"
#include "shell/protocol_messages.h"

namespace {

constexpr EFI_GUID PackageListGuid = "B8969637-81DE-43AF-BC9A-24D98913F2F6"_guid;

// Languages of this prefix hold configuration keywords, not text for people (UEFI 2.10, 33.2.11.2).
constexpr AsciiView KeywordLanguagePrefix = "x-UEFI";

constinit RegisteredMessages Package;
constinit Vector<PROTOCOL_NAME_ROW> AddedGuidNames;

using Rows = std::span<const PROTOCOL_NAME_ROW>;

Result<EFI_STRING_ID> AddStringInEveryLanguage(const char16_t* Text) {
  EFI_HII_HANDLE List = TRY(ObtainProtocolNamesPackage());
  auto* Strings = TRY(LocateProtocol<EFI_HII_STRING_PROTOCOL>());
  auto Languages = TRY(ListHiiPackageLanguages(List));
  EFI_STRING_ID Id = 0;
  for (AsciiView Rest = Languages; !Rest.empty();) {
    auto Language = TRY(AsciiString::From(TakeField(Rest, ';')));
    if (Language.View().starts_with(KeywordLanguagePrefix)) continue;
    if (Id == 0) {
      TRY(Strings->NewString(Strings, List, &Id, Language.CStr(), nullptr, Text, nullptr));
    } else {
      TRY(Strings->SetString(Strings, List, Id, Language.CStr(), Text, nullptr));
    }
  }
  if (Id == 0) return EFI_NOT_FOUND;
  return Id;
}

}  // namespace

Result<EFI_HII_HANDLE> ObtainProtocolNamesPackage() {
  if (!ProtocolText::Messages.Handle)
    Package = TRY(RegisteredMessages::Register(ProtocolText::Messages, PackageListGuid, ThisImage));
  return ProtocolText::Messages.Handle;
}

const PROTOCOL_NAME_ROW* FindProtocolNameEntry(const EFI_GUID& Guid) {
  for (Rows Table : {Rows{AddedGuidNames}, BuiltInProtocolNames()})
    for (const PROTOCOL_NAME_ROW& Row : Table)
      if (Row.Guid == Guid) return &Row;
  return nullptr;
}

Result<String> GetProtocolDisplayName(const EFI_GUID& Guid, AsciiView Language) {
  const PROTOCOL_NAME_ROW* Row = FindProtocolNameEntry(Guid);
  if (!Row) return EFI_NOT_FOUND;
  return GetHiiStringBestLanguage(TRY(ObtainProtocolNamesPackage()), Row->NameStringId, Language);
}

Result<EFI_GUID> FindProtocolGuidByName(StringView Name, AsciiView Language) {
  EFI_HII_HANDLE List = TRY(ObtainProtocolNamesPackage());
  for (Rows Table : {BuiltInProtocolNames(), Rows{AddedGuidNames}})
    for (const PROTOCOL_NAME_ROW& Row : Table)
      if (IsSameTextIgnoringCase(Name, TRY(GetHiiStringBestLanguage(List, Row.NameStringId, Language))))
        return Row.Guid;
  return EFI_NOT_FOUND;
}

Result<String> DumpProtocolInfo(EFI_HANDLE Handle, const EFI_GUID& Guid, bool Verbose) {
  const PROTOCOL_NAME_ROW* Row = FindProtocolNameEntry(Guid);
  if (!Row || !Row->Dump || !OrEmpty(HandleProtocol(Handle, Guid))) return String{};
  TRY(ObtainProtocolNamesPackage());
  return Tolerate(Row->Dump(Handle, Verbose));
}

Result<Vector<EFI_GUID>> ListKnownProtocolGuids() {
  Vector<EFI_GUID> Guids;
  for (Rows Table : {BuiltInProtocolNames(), Rows{AddedGuidNames}})
    for (const PROTOCOL_NAME_ROW& Row : Table) TRY(Guids.Append(Row.Guid));
  return Guids;
}

Result<> AddProtocolName(const EFI_GUID& Guid, const char16_t* Name) {
  if (FindProtocolNameEntry(Guid)) return EFI_ACCESS_DENIED;
  auto Id = AddStringInEveryLanguage(Name);
  if (!Id) return EFI_OUT_OF_RESOURCES;
  return AddedGuidNames.Append({*Id, Guid});
}

void ReleaseProtocolNames() {
  AddedGuidNames = {};
  Package = {};
}

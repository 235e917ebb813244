// The names by which the Shell shows protocols and other GUIDs, and the way to a protocol's description.
#pragma once

#include "platform/base/string.h"

// Describes a protocol's instance on a handle: in a few words, or verbosely. No text: there is nothing to say.
using PROTOCOL_INFO_DUMPER = Result<String> (*)(EFI_HANDLE Handle, bool Verbose);

struct PROTOCOL_NAME_ROW {
  EFI_STRING_ID NameStringId;
  EFI_GUID Guid;
  PROTOCOL_INFO_DUMPER Dump = nullptr;
};

// The package list with the names and the dumpers' texts, which is registered when it is first needed.
Result<EFI_HII_HANDLE> ObtainProtocolNamesPackage();

// Null for a GUID without a name. The row holds until a name is added.
const PROTOCOL_NAME_ROW* FindProtocolNameEntry(const EFI_GUID& Guid);

// EFI_NOT_FOUND where the GUID has no name, or the name, in whatever case, no GUID.
Result<String> GetProtocolDisplayName(const EFI_GUID& Guid, AsciiView Language = {});
Result<EFI_GUID> FindProtocolGuidByName(StringView Name, AsciiView Language = {});

// No text for a protocol without a dumper, or for an instance that is absent or does not answer.
Result<String> DumpProtocolInfo(EFI_HANDLE Handle, const EFI_GUID& Guid, bool Verbose);

// The GUID of every row, the added ones last. Some GUIDs have two names, and come twice.
Result<Vector<EFI_GUID>> ListKnownProtocolGuids();

// Names a further GUID until the Shell ends. EFI_ACCESS_DENIED for one that has a name; every other failure is
// EFI_OUT_OF_RESOURCES.
Result<> AddProtocolName(const EFI_GUID& Guid, const char16_t* Name);

// Forgets the added names and removes the package list.
void ReleaseProtocolNames();

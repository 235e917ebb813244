#include "firmware/services/platform/smbios.h"

#include "firmware/services/platform/install.h"
#include "platform/base/smbios.h"

namespace {

constinit ByteView Table;

// Where the last call ended. A walk goes on from here, so it takes linear time and ends even if a handle repeats.
constinit uint16_t LastHandle = SMBIOS_HANDLE_PI_RESERVED;
constinit ByteView BehindLast;

std::optional<SMBIOS_RECORD> TakeListedRecord(ByteView& Rest) {
  auto Record = TakeSmbiosRecord(Rest);
  if (Record && Record->Header.Type == SMBIOS_TYPE_END_OF_TABLE) return std::nullopt;
  return Record;
}

ByteView RecordsBehind(uint16_t Handle) {
  if (Handle == SMBIOS_HANDLE_PI_RESERVED) return Table;
  if (Handle == LastHandle) return BehindLast;
  for (ByteView Rest = Table; auto Record = TakeListedRecord(Rest);)
    if (Record->Header.Handle == Handle) return Rest;
  return {};
}

EFI_STATUS GetNext(const EFI_SMBIOS_PROTOCOL*, uint16_t* Handle, const uint8_t* Type,
                   const EFI_SMBIOS_TABLE_HEADER** Found, EFI_HANDLE* Producer) {
  if (!Handle || !Found) return EFI_INVALID_PARAMETER;
  for (ByteView Rest = RecordsBehind(*Handle); auto Record = TakeListedRecord(Rest);) {
    if ((Type && Record->Header.Type != *Type) || Record->Header.Handle == SMBIOS_HANDLE_PI_RESERVED) continue;
    *Handle = LastHandle = Record->Header.Handle;
    BehindLast = Rest;
    *Found = reinterpret_cast<const EFI_SMBIOS_TABLE_HEADER*>(Record->Fields.data());
    if (Producer) *Producer = nullptr;
    return EFI_SUCCESS;
  }
  *Handle = SMBIOS_HANDLE_PI_RESERVED;
  return EFI_NOT_FOUND;
}

constinit EFI_SMBIOS_PROTOCOL Protocol{Always<EFI_UNSUPPORTED>, Always<EFI_UNSUPPORTED>, Always<EFI_UNSUPPORTED>,
                                       GetNext};

Result<> InstallOver(const auto& Entry, size_t TableSize) {
  Table = BytesAt(reinterpret_cast<const void*>(uintptr_t{Entry.TableAddress}), TableSize);
  Protocol.MajorVersion = Entry.MajorVersion;
  Protocol.MinorVersion = Entry.MinorVersion;
  return InstallIfAbsent(Protocol);
}

}  // namespace

Result<> InstallSmbiosProtocol() {
  if (auto* Entry = static_cast<SMBIOS_TABLE_3_0_ENTRY_POINT*>(FindConfigurationTable(SMBIOS3_TABLE_GUID)))
    return InstallOver(*Entry, Entry->TableMaximumSize);
  if (auto* Entry = static_cast<SMBIOS_TABLE_ENTRY_POINT*>(FindConfigurationTable(SMBIOS_TABLE_GUID)))
    return InstallOver(*Entry, Entry->TableLength);
  return {};
}

#include "firmware/services/platform/smbios.h"

#include "firmware/services/install.h"
#include "platform/base/memory_map.h"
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

// DSP0134 3.7, 7.20, without strings.
struct [[gnu::packed]] MAPPED_ADDRESS_RECORD {
  EFI_SMBIOS_TABLE_HEADER Header;
  uint32_t FirstKibibyte;
  uint32_t LastKibibyte;
  uint16_t ArrayHandle = 0xFFFE;  // none
  uint8_t PartitionWidth = 1;
  uint16_t NoStrings = 0;
};

// The machine's memory is taken to be all of one piece.
Result<MAPPED_ADDRESS_RECORD> DescribeMemory() {
  constexpr uint16_t SpareHandle = 0xFEFF;
  constexpr uint64_t Kibibyte = 1024;
  uint64_t Start = UINT64_MAX, Size = 0;
  for (const EFI_MEMORY_DESCRIPTOR& Range : TRY(ReadMemoryMap())) {
    if (!(Range.Attribute & EFI_MEMORY_WB)) continue;
    if (Range.PhysicalStart < Start) Start = Range.PhysicalStart;
    Size += Range.NumberOfPages * EFI_PAGE_SIZE;
  }
  return MAPPED_ADDRESS_RECORD{
      {SMBIOS_TYPE_MEMORY_ARRAY_MAPPED_ADDRESS, offsetof(MAPPED_ADDRESS_RECORD, NoStrings), SpareHandle},
      static_cast<uint32_t>(Start / Kibibyte),
      static_cast<uint32_t>((Start + Size) / Kibibyte - 1)};
}

}  // namespace

Result<> InstallSmbiosProtocol() {
  if (auto* Entry = static_cast<SMBIOS_TABLE_3_0_ENTRY_POINT*>(FindConfigurationTable(SMBIOS3_TABLE_GUID)))
    return InstallOver(*Entry, Entry->TableMaximumSize);
  if (auto* Entry = static_cast<SMBIOS_TABLE_ENTRY_POINT*>(FindConfigurationTable(SMBIOS_TABLE_GUID)))
    return InstallOver(*Entry, Entry->TableLength);
  return {};
}

Result<> AddSmbiosMemoryRecord() {
  static constinit Bytes Completed;
  for (ByteView Rest = Table; auto Record = TakeListedRecord(Rest);)
    if (Record->Header.Type == SMBIOS_TYPE_MEMORY_ARRAY_MAPPED_ADDRESS) return {};
  TRY(AppendValue(Completed, TRY(DescribeMemory())));
  TRY(Completed.AppendAll(Table));
  Table = Completed;
  return {};
}

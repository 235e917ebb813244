// Reading a dump, and placing a table in memory.
#include "firmware/host/smbios_table.h"

#include <algorithm>
#include <numeric>

#include "firmware/host/machine.h"
#include "platform/base/pages.h"
#include "platform/base/smbios.h"

namespace {

// Turns a dump file or a list of records into an SMBIOS_DUMP, and installs such a dump in the
// machine's memory. A dump's table address and checksums need not be valid, because Install sets
// them once it knows where the table lies. Entry point and records share one block, with the
// records at this offset, which has room for an entry point of either version.
constexpr size_t EntryPointRoom = 32;

bool IsVersion3(ByteView EntryPoint) { return EqualBytes(EntryPoint.first(5), BytesOf(AsciiView{"_SM3_"})); }

// Covered includes the checksum itself, so any old value cancels out and the bytes then add up to
// 0 modulo 256. If the checksum is 10 and the sum is 13, it becomes 253, and the new sum is 256.
void MendChecksum(uint8_t& Checksum, ByteView Covered) {
  Checksum -= std::accumulate(Covered.begin(), Covered.end(), 0);
}

void PointAt(SMBIOS_TABLE_3_0_ENTRY_POINT& Entry, EFI_PHYSICAL_ADDRESS Table) {
  Entry.TableAddress = Table;
  MendChecksum(Entry.EntryPointStructureChecksum, BytesOf(Entry));
}

void PointAt(SMBIOS_TABLE_ENTRY_POINT& Entry, EFI_PHYSICAL_ADDRESS Table) {
  Entry.TableAddress = Table;
  // The inner checksum comes first, because the outer one covers it too.
  MendChecksum(Entry.IntermediateChecksum,
               BytesOf(Entry).subspan(offsetof(SMBIOS_TABLE_ENTRY_POINT, IntermediateAnchorString)));
  MendChecksum(Entry.EntryPointStructureChecksum, BytesOf(Entry));
}

// A dump names the address of its machine's event log, but does not hold the log. An erased one takes its place.
Result<> SupplyEventLogs(ByteSpan Table) {
  for (ByteView Rest = Table; auto Record = TakeSmbiosRecord(Rest);) {
    auto Log = ReadAt<SMBIOS_EVENT_LOG>(Record->Fields);
    if (!Log || Log->Header.Type != SMBIOS_TYPE_SYSTEM_EVENT_LOG || Log->AccessMethod != SMBIOS_EVENT_LOG_IN_MEMORY)
      continue;
    size_t Size = Log->LogHeaderStartOffset + Log->LogAreaLength;
    // The subtraction is unsigned, so an address below the start wraps to a huge number and fails
    // as well. With memory of 0x1000 bytes at 0x1000 and a log of 0x100, 0x1F00 is the last
    // address that passes.
    bool IsReachable = Log->AccessMethodAddress - Host::PhysicalMemoryStart <= Host::PhysicalMemorySize - Size;
    if (IsReachable || Size == 0) continue;
    auto Erased = TRY(Pages::Allocate(Size, EfiRuntimeServicesData, UINT32_MAX));
    Log->AccessMethodAddress = Erased.Address();
    // Release gives up ownership, so the log's pages stay allocated after this function.
    std::ranges::fill(Erased.Release(), 0xFF);
    // Log is a copy of the record's fields, so the new address has to be written back into the
    // table.
    CopyBytes(Table.subspan(Record->Fields.data() - Table.data()), BytesOf(*Log));
  }
  return {};
}

Result<> Install(const SMBIOS_DUMP& Dump) {
  // The limit keeps the block below 4 GiB, as the version 2 entry point has only 32 bits for the
  // table's address.
  auto Memory = TRY(Pages::Allocate(EntryPointRoom + Dump.Records.size(), EfiRuntimeServicesData, UINT32_MAX));
  EFI_PHYSICAL_ADDRESS Table = Memory.Address() + EntryPointRoom;
  ByteSpan Block = Memory.Release();
  std::ranges::fill(Block, 0);
  CopyBytes(Block, Dump.EntryPoint);
  CopyBytes(Block.subspan(EntryPointRoom), Dump.Records);
  // This works on the copy in memory; the dump itself stays unchanged.
  TRY(SupplyEventLogs(Block.subspan(EntryPointRoom)));
  if (IsVersion3(Block)) {
    PointAt(*reinterpret_cast<SMBIOS_TABLE_3_0_ENTRY_POINT*>(Block.data()), Table);
    return BootServices->InstallConfigurationTable(&SMBIOS3_TABLE_GUID, Block.data());
  }
  PointAt(*reinterpret_cast<SMBIOS_TABLE_ENTRY_POINT*>(Block.data()), Table);
  return BootServices->InstallConfigurationTable(&SMBIOS_TABLE_GUID, Block.data());
}

std::vector<uint8_t> Copy(ByteView Data) { return {Data.begin(), Data.end()}; }

}  // namespace

std::expected<SMBIOS_DUMP, std::string> ParseSmbiosDump(std::string_view File) {
  ByteView Data = BytesOf(File);
  if (Data.size() < EntryPointRoom || !(File.starts_with("_SM_") || IsVersion3(Data)))
    return std::unexpected{"Does not start with an SMBIOS entry point"};

  std::unexpected CutShort{"The table does not lie within the file"};
  // Version 2 states the exact length, so a table that runs past the end of the file is an error.
  if (!IsVersion3(Data)) {
    auto Entry = *ReadAt<SMBIOS_TABLE_ENTRY_POINT>(Data);
    auto Records = SliceAt(Data, Entry.TableAddress, Entry.TableLength);
    if (!Records) return CutShort;
    return SMBIOS_DUMP{Copy(BytesOf(Entry)), Copy(*Records)};
  }
  // Its size is only an upper limit.
  auto Entry = *ReadAt<SMBIOS_TABLE_3_0_ENTRY_POINT>(Data);
  if (Entry.TableAddress >= Data.size()) return CutShort;
  ByteView Records = Data.subspan(Entry.TableAddress);
  // The limit is cut to what the file holds: with the table at 32, a limit of 4096 and a file of
  // 1032 bytes, 1000 remain. The checksum no longer fits, but PointAt mends it.
  if (Entry.TableMaximumSize > Records.size()) Entry.TableMaximumSize = Records.size();
  return SMBIOS_DUMP{Copy(BytesOf(Entry)), Copy(Records.first(Entry.TableMaximumSize))};
}

// The length field has 16 bits, so the records must stay below 64 KiB. Address and checksums are
// left at zero until the table is installed.
SMBIOS_DUMP DumpOfRecords(std::vector<uint8_t> Records) {
  SMBIOS_TABLE_ENTRY_POINT Entry{.AnchorString = {'_', 'S', 'M', '_'},
                                 .EntryPointLength = sizeof Entry,
                                 .MajorVersion = 2,
                                 .MinorVersion = 8,
                                 .IntermediateAnchorString = {'_', 'D', 'M', 'I', '_'},
                                 .TableLength = static_cast<uint16_t>(Records.size()),
                                 .SmbiosBcdRevision = 0x28};
  for (ByteView Rest = Records; auto Record = TakeSmbiosRecord(Rest); ++Entry.NumberOfSmbiosStructures)
    if (size_t Size = Record->Fields.size() + Record->Strings.size(); Size > Entry.MaxStructureSize)
      Entry.MaxStructureSize = Size;
  return {Copy(BytesOf(Entry)), std::move(Records)};
}

SmbiosTable::SmbiosTable(const SMBIOS_DUMP& Dump) {
  if (!Install(Dump)) Host::Violation("the SMBIOS table does not fit into memory");
}

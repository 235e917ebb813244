// The system table, its configuration table and checksums, and the small services that keep no state.
#include <string.h>

#include <algorithm>

#include "firmware/host/core/core.h"
#include "platform/base/protocol.h"

namespace Host {
namespace {

// Builds the tables through which the firmware finds its services, and keeps their checksums
// right. PublishTables places them in one block of pages, fills in services and links, and seals
// each table last. After that the system table changes in place, and a change has to be followed
// by UpdateSystemTableCrc, as in InstallConfigurationTable. The shared pointer to the block is
// null until PublishTables has run, so no configuration table can be installed earlier.
constexpr uint32_t FirmwareRevision = 0x0001'0000;

struct PUBLISHED_TABLES {
  EFI_SYSTEM_TABLE System;
  EFI_BOOT_SERVICES Boot;
  EFI_RUNTIME_SERVICES Runtime;
  char16_t Vendor[8] = u"Corvane";
  EFI_CONFIGURATION_TABLE Configuration[128];
};
constinit PUBLISHED_TABLES* Tables;

// Folds the eight steps of a bitwise CRC into one lookup. For Byte 0x80, seven steps shift it down
// to 1, and the eighth shifts that out and leaves the polynomial, so entry 0x80 is 0xEDB88320.
constexpr auto CrcOfByte = [] {
  constexpr uint32_t Polynomial = 0xEDB88320;
  std::array<uint32_t, 256> Table{};
  for (uint32_t Byte = 0; Byte < Table.size(); ++Byte) {
    Table[Byte] = Byte;
    for (int Bit = 0; Bit < 8; ++Bit) Table[Byte] = Table[Byte] >> 1 ^ (Table[Byte] & 1 ? Polynomial : 0);
  }
  return Table;
}();

void Seal(auto& Table, uint64_t Signature) {
  // Assigning the whole header also clears its CRC32, which has to be zero while the checksum over
  // the table is taken.
  Table.Hdr = {Signature, EFI_2_100_SYSTEM_TABLE_REVISION, sizeof Table};
  Table.Hdr.CRC32 = Crc32(BytesOf(Table));
}

EFI_STATUS CalculateCrc32(const void* Data, size_t Size, uint32_t* Crc) {
  if (!Data || !Size || !Crc) return EFI_INVALID_PARAMETER;
  *Crc = Crc32(BytesAt(Data, Size));
  return EFI_SUCCESS;
}

// An event group with a table's GUID hears of each change to it (UEFI 2.10, 7.5.6).
void SignalGroup(const EFI_GUID& Group) {
  // Signalling one member signals its whole group, so an event without a type or a notification is
  // made just for that and closed again.
  EFI_EVENT Member = nullptr;
  if (Failed(BootServices->CreateEventEx(0, 0, nullptr, nullptr, &Group, &Member))) return;
  BootServices->SignalEvent(Member);
  BootServices->CloseEvent(Member);
}

EFI_STATUS InstallConfigurationTable(const EFI_GUID* Guid, void* Table) {
  RequireTpl(TPL_NOTIFY, "InstallConfigurationTable");
  if (!Guid) return EFI_INVALID_PARAMETER;
  // A copy, because the caller's pointer may lead into Configuration itself, where a removal
  // shifts the entries before SignalGroup needs the GUID.
  const EFI_GUID Vendor = *Guid;
  size_t& Count = Tables->System.NumberOfTableEntries;
  std::span Entries{Tables->Configuration, Count};
  auto Entry = std::ranges::find(Entries, Vendor, &EFI_CONFIGURATION_TABLE::VendorGuid);
  if (!Table) {
    if (Entry == Entries.end()) return EFI_NOT_FOUND;
    // Closes the gap and keeps the order: with three entries, removing the second moves the third
    // into its place, and Count becomes 2.
    std::copy(Entry + 1, Entries.end(), Entry);
    --Count;
  } else if (Entry != Entries.end()) {
    Entry->VendorTable = Table;
  } else {
    // Only a new entry needs room, so replacing or removing one cannot fail here.
    if (Count == std::size(Tables->Configuration) || FaultStrikes(FAULT::Allocation)) return EFI_OUT_OF_RESOURCES;
    Tables->Configuration[Count++] = {Vendor, Table};
  }
  // The checksum covers NumberOfTableEntries, so it is renewed before any member of the group can
  // look at the table.
  UpdateSystemTableCrc();
  SignalGroup(Vendor);
  return EFI_SUCCESS;
}

void OfferSmallServices(EFI_BOOT_SERVICES& Boot, EFI_RUNTIME_SERVICES& Runtime) {
  Boot.InstallConfigurationTable = InstallConfigurationTable;
  Boot.CalculateCrc32 = CalculateCrc32;
  Boot.CopyMem = [](void* To, const void* From, size_t Size) {
    if (Size) memmove(To, From, Size);
  };
  Boot.SetMem = [](void* Buffer, size_t Size, uint8_t Value) {
    if (Size) memset(Buffer, Value, Size);
  };

  // No operating system ever takes this machine over.
  Boot.ExitBootServices = Always<EFI_UNSUPPORTED>;
  Runtime.SetVirtualAddressMap = Always<EFI_UNSUPPORTED>;
  Runtime.ConvertPointer = Always<EFI_UNSUPPORTED>;
  Runtime.GetWakeupTime = Always<EFI_UNSUPPORTED>;
  Runtime.SetWakeupTime = Always<EFI_UNSUPPORTED>;
  Runtime.UpdateCapsule = Always<EFI_UNSUPPORTED>;
  Runtime.QueryCapsuleCapabilities = Always<EFI_UNSUPPORTED>;
}

}  // namespace

uint32_t Crc32(ByteView Data) {
  // Starting with all ones and inverting at the end makes leading zero bytes count. No data at all
  // gives 0.
  uint32_t Crc = UINT32_MAX;
  for (uint8_t Byte : Data) Crc = Crc >> 8 ^ CrcOfByte[(Crc ^ Byte) & 0xFF];
  return ~Crc;
}

EFI_SYSTEM_TABLE& PublishTables(const EFI_BOOT_SERVICES& Boot, const EFI_RUNTIME_SERVICES& Runtime) {
  EFI_PHYSICAL_ADDRESS Address = 0;
  Boot.AllocatePages(AllocateAnyPages, EfiRuntimeServicesData, PagesFor(sizeof *Tables), &Address);
  Tables = new (reinterpret_cast<void*>(Address)) PUBLISHED_TABLES{.Boot = Boot, .Runtime = Runtime};
  OfferSmallServices(Tables->Boot, Tables->Runtime);
  Tables->System.FirmwareVendor = Tables->Vendor;
  Tables->System.FirmwareRevision = FirmwareRevision;
  Tables->System.RuntimeServices = &Tables->Runtime;
  Tables->System.BootServices = &Tables->Boot;
  Tables->System.ConfigurationTable = Tables->Configuration;
  // The checksums cover the pointers too, so sealing has to wait until the services and links
  // above are in place.
  Seal(Tables->Boot, EFI_BOOT_SERVICES_SIGNATURE);
  Seal(Tables->Runtime, EFI_RUNTIME_SERVICES_SIGNATURE);
  UpdateSystemTableCrc();
  return Tables->System;
}

void UpdateSystemTableCrc() { Seal(Tables->System, EFI_SYSTEM_TABLE_SIGNATURE); }

}  // namespace Host

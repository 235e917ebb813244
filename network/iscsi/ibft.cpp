// The table's structures follow its header, and their strings grow towards them from its end.
#include "network/iscsi/ibft.h"

#include <algorithm>

#include "network/common/address.h"
#include "network/common/controller.h"
#include "network/iscsi/controller.h"
#include "platform/base/byte_sum.h"
#include "platform/uefi/acpi.h"
#include "platform/uefi/pci_io.h"

namespace {

constexpr size_t TableSize = 2048;
constexpr size_t StructureAlignment = 8;

enum STRUCTURE_ID : uint8_t { ControlId = 1, InitiatorId, NicId, TargetId };
enum STRUCTURE_FLAG : uint8_t { Valid = 1, BootSelected = 2, Global = 4 };
enum ADDRESS_ORIGIN : uint8_t { Manual = 1, FromDhcp = 3 };

struct [[gnu::packed]] TABLE_HEADER {
  char Signature[4] = {'i', 'B', 'F', 'T'};
  uint32_t Length = TableSize;
  uint8_t Revision = 1;
  uint8_t Checksum = 0;
  char OemId[6] = {};
  char OemTableId[8] = {};
  uint8_t Reserved[24] = {};
};

struct [[gnu::packed]] STRUCTURE_HEADER {
  STRUCTURE_ID Id;
  uint8_t Version = 1;
  uint16_t Length;
  uint8_t Index = 0;
  uint8_t Flags = 0;
};

struct [[gnu::packed]] HEAP_STRING {
  uint16_t Length;
  uint16_t Offset;
};

struct [[gnu::packed]] CONTROL_STRUCTURE {
  STRUCTURE_HEADER Header;
  uint16_t Extensions;
  uint16_t InitiatorOffset;
  // Then a PORT_OFFSETS for each controller, and at least two.
};

struct PORT_OFFSETS {
  uint16_t Nic;
  uint16_t Target;
};

struct [[gnu::packed]] INITIATOR_STRUCTURE {
  STRUCTURE_HEADER Header;
  EFI_IPv6_ADDRESS Servers[4];  // iSNS, SLP and RADIUS
  HEAP_STRING Name;
};

struct [[gnu::packed]] NIC_STRUCTURE {
  STRUCTURE_HEADER Header;
  EFI_IPv6_ADDRESS Address;
  uint8_t PrefixLength;
  ADDRESS_ORIGIN Origin;
  EFI_IPv6_ADDRESS Gateway;
  EFI_IPv6_ADDRESS PrimaryDns;
  EFI_IPv6_ADDRESS SecondaryDns;
  EFI_IPv6_ADDRESS DhcpServer;
  uint16_t VlanId;
  uint8_t Mac[6];
  uint16_t PciLocation;
  HEAP_STRING HostName;
};

// The target's name, and then the names and secrets that its type of CHAP uses.
constexpr size_t TargetStringCount = 5;

struct [[gnu::packed]] TARGET_STRUCTURE {
  STRUCTURE_HEADER Header;
  EFI_IPv6_ADDRESS Address;
  uint16_t Port;
  ISCSI_LUN Lun;
  CHAP_TYPE ChapType;
  uint8_t NicIndex;
  HEAP_STRING Strings[TargetStringCount];
};
static_assert(sizeof(TABLE_HEADER) == 48 && sizeof(CONTROL_STRUCTURE) == 10 && sizeof(INITIATOR_STRUCTURE) == 74 &&
              sizeof(NIC_STRUCTURE) == 102 && sizeof(TARGET_STRUCTURE) == 54);

// Where the structures lie in a table for so many controllers.
struct LAYOUT {
  static constexpr size_t After(size_t Offset, size_t Size) { return AlignUp(Offset + Size, StructureAlignment); }

  size_t ControlSize() const { return sizeof(CONTROL_STRUCTURE) + std::max<size_t>(Count, 2) * sizeof(PORT_OFFSETS); }
  size_t Initiator() const { return After(sizeof(TABLE_HEADER), ControlSize()); }
  size_t Nic(size_t Index) const {
    constexpr size_t Stride = After(After(0, sizeof(NIC_STRUCTURE)), sizeof(TARGET_STRUCTURE));
    return After(Initiator(), sizeof(INITIATOR_STRUCTURE)) + Index * Stride;
  }
  size_t Target(size_t Index) const { return After(Nic(Index), sizeof(NIC_STRUCTURE)); }
  size_t End() const { return Target(Count - 1) + sizeof(TARGET_STRUCTURE); }

  size_t Count;
};

using RecordList = Vector<const ISCSI_DRIVER_RECORD*>;

constinit std::optional<size_t> InstalledKey;

EFI_IPv6_ADDRESS StoreIpv4MappedAddress(EFI_IPv4_ADDRESS Address) {
  auto [First, Second, Third, Fourth] = Address.Addr;
  return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, First, Second, Third, Fourth};
}

uint8_t MeasureMaskPrefix(EFI_IPv4_ADDRESS Mask) { return static_cast<uint8_t>(std::countl_one(ToNumber(Mask))); }

Result<uint16_t> FindPciLocation(EFI_HANDLE Controller) {
  EFI_HANDLE Device = TRY(LocateDevice(EFI_PCI_IO_PROTOCOL::Guid, TRY(DevicePathOf(Controller)))).Handle;
  auto* Pci = TRY(HandleProtocol<EFI_PCI_IO_PROTOCOL>(Device));
  size_t Segment, Bus, Slot, Function;
  TRY(Pci->GetLocation(Pci, &Segment, &Bus, &Slot, &Function));
  return static_cast<uint16_t>(Bus << 8 | Slot << 3 | Function);
}

Result<Vector<AsciiView>> ListTargetStrings(const ISCSI_SESSION& Session) {
  const ISCSI_CHAP_SETTINGS& Chap = Session.Chap;
  const AsciiView All[TargetStringCount] = {TextInField(Session.Settings.TargetName), TextInField(Chap.Initiator.Name),
                                            TextInField(Chap.Initiator.Secret), TextInField(Chap.Reverse.Name),
                                            TextInField(Chap.Reverse.Secret)};
  return Vector<AsciiView>::From(std::span{All}.first(1 + 2 * std::to_underlying(Chap.Type)));
}

// The controllers with a target, but for those that there is no more room for.
Result<RecordList> ChooseControllers() {
  RecordList Chosen;
  size_t HeapSize = 0;
  for (EFI_HANDLE Controller : TRY(HandlesWith(ISCSI_CONTROLLER_MARKER_GUID))) {
    const auto* Record = TRY(ISCSI_DRIVER_RECORD::Of(Controller));
    if (!Record->Child()) continue;
    size_t Needed = Chosen.empty() ? TextInField(Record->Session.InitiatorName).size() + 1 : HeapSize;
    for (AsciiView Text : TRY(ListTargetStrings(Record->Session))) Needed += Text.size() + 1;
    if (LAYOUT{Chosen.size() + 1}.End() + Needed > TableSize) continue;
    TRY(Chosen.Append(Record));
    HeapSize = Needed;
  }
  return Chosen;
}

class TableBuilder {
 public:
  explicit TableBuilder(const RecordList& Records) : Records(Records), Layout{Records.size()} {}

  Result<ByteView> Build(const EFI_ACPI_DESCRIPTION_HEADER& Root) {
    TABLE_HEADER Header;
    CopyBytes(WritableBytesOf(Header.OemId), BytesOf(Root.OemId));
    CopyBytes(WritableBytesOf(Header.OemTableId), BytesOf(Root.OemTableId));
    Put(0, Header);
    PutControl();
    PutInitiator(Records.front()->Session);
    for (size_t Index = 0; Index < Records.size(); ++Index) {
      TRY(PutNic(Index, *Records[Index]));
      TRY(PutTarget(Index, Records[Index]->Session));
    }
    Put(offsetof(TABLE_HEADER, Checksum), BalancingByte(Table.Raw()));
    return Table.Raw();
  }

 private:
  struct TABLE {
    uint8_t Content[TableSize];
  };

  void Put(size_t Offset, const PlainData auto& Value) { CopyBytes(Table.Raw().subspan(Offset), BytesOf(Value)); }

  HEAP_STRING PlaceIbftString(AsciiView Text) {
    Heap -= Text.size() + 1;
    CopyBytes(Table.Raw().subspan(Heap), BytesOf(Text));
    return {static_cast<uint16_t>(Text.size()), Heap};
  }

  void PutControl() {
    Put(sizeof(TABLE_HEADER),
        CONTROL_STRUCTURE{.Header = {.Id = ControlId, .Length = static_cast<uint16_t>(Layout.ControlSize())},
                          .InitiatorOffset = static_cast<uint16_t>(Layout.Initiator())});
    for (size_t Index = 0; Index < Layout.Count; ++Index)
      Put(sizeof(TABLE_HEADER) + sizeof(CONTROL_STRUCTURE) + Index * sizeof(PORT_OFFSETS),
          PORT_OFFSETS{static_cast<uint16_t>(Layout.Nic(Index)), static_cast<uint16_t>(Layout.Target(Index))});
  }

  void PutInitiator(const ISCSI_SESSION& Session) {
    Put(Layout.Initiator(),
        INITIATOR_STRUCTURE{
            .Header = {.Id = InitiatorId, .Length = sizeof(INITIATOR_STRUCTURE), .Flags = Valid | BootSelected},
            .Name = PlaceIbftString(TextInField(Session.InitiatorName))});
  }

  Result<> PutNic(uint8_t Index, const ISCSI_DRIVER_RECORD& Record) {
    const ISCSI_SESSION_SETTINGS& Settings = Record.Session.Settings;
    const LEASE_DETAILS& Lease = Record.Session.Lease;
    NIC_STRUCTURE Nic{
        .Header = {.Id = NicId, .Length = sizeof Nic, .Index = Index, .Flags = Valid | BootSelected | Global},
        .Address = StoreIpv4MappedAddress(Settings.LocalIp),
        .PrefixLength = MeasureMaskPrefix(Settings.SubnetMask),
        .Origin = Settings.InitiatorInfoFromDhcp ? FromDhcp : Manual,
        .Gateway = StoreIpv4MappedAddress(Settings.Gateway),
        .PrimaryDns = StoreIpv4MappedAddress(Lease.PrimaryDns),
        .SecondaryDns = StoreIpv4MappedAddress(Lease.SecondaryDns),
        .DhcpServer = StoreIpv4MappedAddress(Lease.DhcpServer),
        .VlanId = FindVlanIdInPath(Record.Controller),
        .PciLocation = OrEmpty(FindPciLocation(Record.Controller))};
    CopyBytes(Nic.Mac, TRY(ReadNicMacAddress(Record.Controller)).View());
    Put(Layout.Nic(Index), Nic);
    return {};
  }

  Result<> PutTarget(uint8_t Index, const ISCSI_SESSION& Session) {
    TARGET_STRUCTURE Target{
        .Header = {.Id = TargetId, .Length = sizeof Target, .Index = Index, .Flags = Valid | BootSelected},
        .Address = StoreIpv4MappedAddress(Session.Settings.TargetIp),
        .Port = Session.Settings.TargetPort,
        .Lun = Session.Settings.BootLun,
        .ChapType = Session.Chap.Type,
        .NicIndex = Index};
    for (size_t Slot = 0; AsciiView Text : TRY(ListTargetStrings(Session)))
      Target.Strings[Slot++] = PlaceIbftString(Text);
    Put(Layout.Target(Index), Target);
    return {};
  }

  const RecordList& Records;
  const LAYOUT Layout;
  Wiped<TABLE> Table;
  uint16_t Heap = TableSize;
};

// The XSDT, or else the RSDT.
Result<const EFI_ACPI_DESCRIPTION_HEADER*> FindRootTable() {
  void* Found = FindConfigurationTable(EFI_ACPI_20_TABLE_GUID);
  auto* Pointer = static_cast<const EFI_ACPI_ROOT_SYSTEM_DESCRIPTION_POINTER*>(
      Found ? Found : FindConfigurationTable(ACPI_TABLE_GUID));
  if (!Pointer) return EFI_NOT_FOUND;
  uint64_t Address = Pointer->Revision > 1 && Pointer->XsdtAddress != 0 ? Pointer->XsdtAddress : Pointer->RsdtAddress;
  if (Address == 0) return EFI_NOT_FOUND;
  return reinterpret_cast<const EFI_ACPI_DESCRIPTION_HEADER*>(Address);
}

}  // namespace

Result<> InstallBootFirmwareTable() {
  auto* Acpi = TRY(LocateProtocol<EFI_ACPI_TABLE_PROTOCOL>());
  const auto* Root = TRY(FindRootTable());
  if (InstalledKey) TRY(Acpi->UninstallAcpiTable(Acpi, *InstalledKey));
  InstalledKey.reset();

  auto Records = TRY(ChooseControllers());
  if (Records.empty()) return {};
  TableBuilder Builder{Records};
  ByteView Table = TRY(Builder.Build(*Root));
  size_t Key = 0;
  TRY(Acpi->InstallAcpiTable(Acpi, Table.data(), Table.size(), &Key));
  InstalledKey = Key;
  return {};
}

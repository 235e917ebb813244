// Numbers the machine's controllers, and transcribes a device path's nodes into a name.
#include "shell/lib/files/consistent_names.h"

#include "platform/base/device_path_text.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/file.h"
#include "platform/uefi/usb.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/text/collation.h"

namespace {

// EISA product numbers.
constexpr uint16_t KeyboardProduct = 0x0301;
constexpr uint16_t ParallelPortProduct = 0x0401;
constexpr uint16_t SerialPortProduct = 0x0501;
constexpr uint16_t FloppyProduct = 0x0604;

bool BelongsToHardwarePath(DeviceNode Node) {
  if (Node.Type() != ACPI_DEVICE_PATH) return Node.Type() == HARDWARE_DEVICE_PATH;
  uint32_t Product = OrEmpty(ReadAt<uint32_t>(Node.Data())) >> 16;
  return Product != KeyboardProduct && Product != ParallelPortProduct && Product != SerialPortProduct &&
         Product != FloppyProduct;
}

// The nodes that lead to a device's controller. Ends of instances mark how many others were left out before each.
Result<DevicePath> ExtractHardwareDevicePath(DevicePathView Path) {
  DevicePath Hardware;
  size_t LeftOut = 0;
  for (DeviceNode Node : Path) {
    if (!BelongsToHardwarePath(Node)) {
      ++LeftOut;
      continue;
    }
    for (size_t Mark = 0; Mark < LeftOut; ++Mark)
      TRY(Hardware.AppendNode(END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE));
    TRY(Hardware.AppendNode(Node));
  }
  return Hardware;
}

Result<String> HardwarePathText(DevicePathView Path) { return DevicePathToText(TRY(ExtractHardwareDevicePath(Path))); }

// Where a text belongs among sorted ones: behind those that equal it.
size_t PlaceAmong(const Vector<String>& Sorted, StringView Text) {
  size_t Place = Sorted.size();
  while (Place > 0 && CompareStringsIgnoringCase(Sorted[Place - 1], Text) > 0) --Place;
  return Place;
}

const String* FindInTable(const ConsistentMapTable& Table, StringView Text) {
  return Table.FindIf([Text](const String& Entry) { return IsSameTextIgnoringCase(Entry, Text); });
}

enum MEDIA_KIND { Unspecified, Floppy, HardDisk, Cd };
constexpr StringView MediaPrefixes[] = {u"F", u"FP", u"HD", u"CD"};

struct CONSISTENT_NAME_STATE {
  DevicePathView Path;
  MEDIA_KIND MediaKind = Unspecified;
  String Text = {};
  bool NumberMode = false;  // the items are letters and digits in turn, so that neighbours cannot run together
};

Result<> AppendNumberAsLetters(String& Text, uint64_t Value) {
  constexpr uint64_t Base = 25;
  if (Value >= Base) TRY(AppendNumberAsLetters(Text, Value / Base));
  return Text.Append(static_cast<char16_t>(u'a' + Value % Base));
}

Result<> AppendAlternatingNumber(CONSISTENT_NAME_STATE& State, uint64_t Value) {
  TRY(State.NumberMode ? AppendFormat(State.Text, "%u", Value) : AppendNumberAsLetters(State.Text, Value));
  State.NumberMode = !State.NumberMode;
  return {};
}

// Among digits, the hexadecimal 1 is written 16 so that it is not taken for the start of 10 to 15.
Result<> AppendHexToConsistentName(CONSISTENT_NAME_STATE& State, StringView Hex) {
  for (char16_t Character : Hex) {
    auto Digit = HexDigitValue(Character);
    if (!Digit) continue;
    TRY(State.NumberMode ? AppendFormat(State.Text, "%u", *Digit == 1 ? 16 : *Digit)
                         : AppendNumberAsLetters(State.Text, *Digit));
  }
  State.NumberMode = !State.NumberMode;
  return {};
}

Result<> AppendNumbers(CONSISTENT_NAME_STATE& State, std::initializer_list<uint64_t> Values) {
  for (uint64_t Value : Values) TRY(AppendAlternatingNumber(State, Value));
  return {};
}

Result<> AppendBytes(CONSISTENT_NAME_STATE& State, ByteView Data) {
  String Hex;
  for (uint8_t Byte : Data) TRY(AppendFormat(Hex, "%02x", Byte));
  return AppendHexToConsistentName(State, Hex);
}

// What each type of node adds to the name.

Result<> Serialize(CONSISTENT_NAME_STATE& State, const ACPI_HID_DEVICE_PATH& Node) {
  if (Node.HID != EisaPnpId(FloppyProduct)) return {};
  State.MediaKind = Floppy;
  return AppendNumbers(State, {Node.UID});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const ATAPI_DEVICE_PATH& Node) {
  return AppendNumbers(State, {Node.PrimarySecondary * 2U + Node.SlaveMaster});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const SCSI_DEVICE_PATH& Node) {
  return AppendNumbers(State, {Node.Pun, Node.Lun});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const FIBRECHANNEL_DEVICE_PATH& Node) {
  return AppendNumbers(State, {Node.WWN, Node.Lun});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const F1394_DEVICE_PATH& Node) {
  return AppendHexToConsistentName(State, TRY(Format("%lx", uint64_t{Node.Guid})));
}

Result<MEDIA_KIND> MediaKindOfUsbDevice(DevicePathView Path) {
  auto* Usb = TRY(HandleProtocol<EFI_USB_IO_PROTOCOL>(TRY(LocateDevice(EFI_USB_IO_PROTOCOL::Guid, Path)).Handle));
  EFI_USB_INTERFACE_DESCRIPTOR Interface;
  TRY(Usb->UsbGetInterfaceDescriptor(Usb, &Interface));
  if (Interface.InterfaceClass != USB_MASS_STORE_CLASS) return Unspecified;
  switch (Interface.InterfaceSubClass) {
    case USB_MASS_STORE_8020I: return Cd;
    case USB_MASS_STORE_UFI:
    case USB_MASS_STORE_8070I: return Floppy;
    case USB_MASS_STORE_SCSI: return HardDisk;
    default: return Unspecified;
  }
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const USB_DEVICE_PATH& Node) {
  auto Kind = MediaKindOfUsbDevice(State.Path);
  if (!Kind) return EFI_NOT_FOUND;
  if (State.MediaKind == Unspecified) State.MediaKind = *Kind;
  return AppendNumbers(State, {Node.ParentPortNumber, Node.InterfaceNumber});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const I2O_DEVICE_PATH& Node) {
  return AppendNumbers(State, {Node.Tid});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const MAC_ADDR_DEVICE_PATH& Node) {
  constexpr size_t EthernetAddressSize = 6;
  ByteView Address = BytesOf(Node.MacAddress);
  return AppendBytes(State, Node.IfType <= 1 ? Address.first(EthernetAddressSize) : Address);
}

Result<> SerializeEndpoints(CONSISTENT_NAME_STATE& State, const auto& Node) {
  TRY(AppendBytes(State, BytesOf(Node.LocalIpAddress)));
  TRY(AppendNumbers(State, {Node.LocalPort}));
  TRY(AppendBytes(State, BytesOf(Node.RemoteIpAddress)));
  return AppendNumbers(State, {Node.RemotePort});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const IPv4_DEVICE_PATH& Node) {
  return SerializeEndpoints(State, Node);
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const IPv6_DEVICE_PATH& Node) {
  return SerializeEndpoints(State, Node);
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const INFINIBAND_DEVICE_PATH& Node) {
  TRY(AppendBytes(State, Node.PortGid));
  return AppendNumbers(State, {Node.ServiceId, Node.TargetPortId, Node.DeviceId});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const UART_DEVICE_PATH& Node) {
  return AppendNumbers(State, {Node.BaudRate, Node.DataBits, Node.Parity, Node.StopBits});
}

// Serves every vendor node: the fields behind the GUID count only when it is that of SAS.
Result<> Serialize(CONSISTENT_NAME_STATE& State, const SAS_DEVICE_PATH& Node) {
  EFI_GUID Vendor = Node.Guid;
  TRY(AppendHexToConsistentName(State, TRY(Format("%g", Vendor))));
  if (Vendor != DEVICE_PATH_MESSAGING_SAS) return {};
  return AppendNumbers(State, {Node.SasAddress, Node.Lun, Node.DeviceTopology, Node.RelativeTargetPort});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const DEVICE_LOGICAL_UNIT_DEVICE_PATH& Node) {
  return AppendNumbers(State, {Node.Lun});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const SATA_DEVICE_PATH& Node) {
  return AppendNumbers(State, {Node.HBAPortNumber, Node.PortMultiplierPortNumber, Node.Lun});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const HARDDRIVE_DEVICE_PATH& Node) {
  if (State.MediaKind == Unspecified) State.MediaKind = HardDisk;
  return AppendNumbers(State, {Node.PartitionNumber});
}

Result<> Serialize(CONSISTENT_NAME_STATE& State, const CDROM_DEVICE_PATH& Node) {
  State.MediaKind = Cd;
  return AppendNumbers(State, {Node.BootEntry});
}

struct CONSISTENT_NAME_NODE_RULE {
  EFI_DEVICE_PATH_PROTOCOL Kind;
  Result<> (*Serialize)(CONSISTENT_NAME_STATE& State, DeviceNode Node);
};

// A node may be shorter than its record, as those of older firmware are; the fields that it lacks keep their defaults.
template <class Type, class Record = Type>
constexpr CONSISTENT_NAME_NODE_RULE RuleFor{Type{}.Header, [](CONSISTENT_NAME_STATE& State, DeviceNode Node) {
                                              Record Fields;
                                              CopyBytes(WritableBytesOf(Fields), Node.Whole());
                                              return Serialize(State, Fields);
                                            }};

constexpr CONSISTENT_NAME_NODE_RULE Rules[] = {
    RuleFor<ACPI_HID_DEVICE_PATH>,
    RuleFor<ATAPI_DEVICE_PATH>,
    RuleFor<SCSI_DEVICE_PATH>,
    RuleFor<FIBRECHANNEL_DEVICE_PATH>,
    RuleFor<F1394_DEVICE_PATH>,
    RuleFor<USB_DEVICE_PATH>,
    RuleFor<I2O_DEVICE_PATH>,
    RuleFor<MAC_ADDR_DEVICE_PATH>,
    RuleFor<IPv4_DEVICE_PATH>,
    RuleFor<IPv6_DEVICE_PATH>,
    RuleFor<INFINIBAND_DEVICE_PATH>,
    RuleFor<UART_DEVICE_PATH>,
    RuleFor<MESSAGING_VENDOR_DEVICE_PATH, SAS_DEVICE_PATH>,
    RuleFor<DEVICE_LOGICAL_UNIT_DEVICE_PATH>,
    RuleFor<SATA_DEVICE_PATH>,
    RuleFor<HARDDRIVE_DEVICE_PATH>,
    RuleFor<CDROM_DEVICE_PATH>,
    RuleFor<MEDIA_VENDOR_DEVICE_PATH, SAS_DEVICE_PATH>,
};

}  // namespace

Result<ConsistentMapTable> BuildConsistentMapTable() {
  ConsistentMapTable Table;
  auto Devices =
      TRY(CollectHandlesForProtocolList({EFI_BLOCK_IO_PROTOCOL::Guid, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid}));
  for (EFI_HANDLE Device : Devices) {
    auto Path = DevicePathOf(Device);
    if (!Path) continue;
    auto Text = TRY(HardwarePathText(*Path));
    if (FindInTable(Table, Text)) continue;
    size_t Place = PlaceAmong(Table, Text);
    TRY(Table.Insert(Place, std::move(Text)));
  }
  return Table;
}

Result<String> BuildConsistentMapName(DevicePathView Path, const ConsistentMapTable& Table) {
  const String* Hardware = FindInTable(Table, TRY(HardwarePathText(Path)));
  if (!Hardware) return EFI_NOT_FOUND;
  size_t HardwareIndex = Hardware - Table.data();
  CONSISTENT_NAME_STATE State{Path};
  for (DeviceNode Node : Path)
    for (const CONSISTENT_NAME_NODE_RULE& Rule : Rules)
      if (Node.Is(Rule.Kind.Type, Rule.Kind.SubType)) TRY(Rule.Serialize(State, Node));
  return Format("%s%d%s:", MediaPrefixes[State.MediaKind], HardwareIndex, State.Text);
}

Result<> SortDevicePathTable(std::span<DevicePathView> Paths) {
  Vector<String> Texts;
  for (DevicePathView Path : Paths) {
    auto Text = TRY(DevicePathToText(Path));
    size_t Place = PlaceAmong(Texts, Text);
    TRY(Texts.Insert(Place, std::move(Text)));
    for (size_t Index = Texts.size() - 1; Index > Place; --Index) std::swap(Paths[Index], Paths[Index - 1]);
  }
  return {};
}

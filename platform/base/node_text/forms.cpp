// The table of node forms (UEFI 2.10, 10.6.1.6). A field is its kind, its offset in the node and its size.
#include "platform/base/node_text/forms.h"

namespace NodeText {
namespace {

template <class Node>
constexpr NODE_KIND Of{Node{}.Header};

// Before UEFI 2.3.1 the IP nodes ended where their gateway now begins.
template <class Node>
constexpr NODE_KIND Shortened(uint16_t Length) {
  return {{Node{}.Header.Type, Node{}.Header.SubType, Length}};
}

template <class Node = MESSAGING_VENDOR_DEVICE_PATH>
constexpr NODE_KIND Vendor(const EFI_GUID& Id) {
  return {Node{}.Header, offsetof(Node, Guid), &Id};
}

constexpr NODE_KIND RamDisk(const EFI_GUID& Type) {
  return {MEDIA_RAM_DISK_DEVICE_PATH{}.Header, offsetof(MEDIA_RAM_DISK_DEVICE_PATH, TypeGuid), &Type};
}

constexpr NODE_KIND AnyOf(uint8_t Type) { return {{Type, Any, sizeof(EFI_DEVICE_PATH_PROTOCOL)}}; }

constexpr FIELD Named(uint8_t Offset, uint8_t Size, std::span<const KEYWORD> Keywords, uint32_t Default = 0) {
  return {Hex, Offset, Size, 0, Default, Keywords};
}

constexpr FIELD Fixed(uint8_t Offset, uint8_t Size, uint32_t Value) { return {Implied, Offset, Size, 0, Value}; }

// A number in which all ones, the default, stands for any or none.
constexpr FIELD Wild(uint8_t Offset, uint8_t Size) { return {Hex, Offset, Size, 0, (1U << 8 * Size) - 1}; }

constexpr KEYWORD AtaControllers[] = {{u"Primary", 0}, {u"Secondary", 1}};
constexpr KEYWORD AtaDrives[] = {{u"Master", 0}, {u"Slave", 1}};
constexpr KEYWORD FlowControls[] = {{u"None", 0}, {u"Hardware", 1}, {u"XonXoff", 2}};
constexpr KEYWORD IpProtocols[] = {{u"TCP", 6}, {u"UDP", 17}};
constexpr KEYWORD Ip4Origins[] = {{u"DHCP", 0}, {u"Static", 1}};
constexpr KEYWORD Ip6Origins[] = {{u"Static", 0}, {u"StatelessAutoConfigure", 1}, {u"StatefulAutoConfigure", 2}};
constexpr KEYWORD UartDefault[] = {{u"DEFAULT", 0}};
constexpr KEYWORD Parities[] = {{u"D", 0}, {u"N", 1}, {u"E", 2}, {u"O", 3}, {u"M", 4}, {u"S", 5}};
constexpr KEYWORD StopBits[] = {{u"D", 0}, {u"1", 1}, {u"1.5", 2}, {u"2", 3}};
constexpr KEYWORD Digests[] = {{u"None", 0}, {u"CRC32C", 1}};
constexpr KEYWORD IScsiProtocols[] = {{u"TCP", 0}};
// Bits 11 and 12 of the login options: no authentication, and CHAP in one direction only.
constexpr KEYWORD Authentications[] = {{u"CHAP_BI", 0}, {u"None", 1}, {u"CHAP_UNI", 2}, {u"None", 3}};
constexpr KEYWORD SignatureTypes[] = {{u"MBR", SIGNATURE_TYPE_MBR}, {u"GPT", SIGNATURE_TYPE_GUID}};
constexpr KEYWORD BbsDevices[] = {{u"Floppy", 1}, {u"HD", 2},  {u"CDROM", 3},
                                  {u"PCMCIA", 4}, {u"USB", 5}, {u"Network", 6}};

// Fields that several forms share.
constexpr FIELD SubType{Decimal, 1, 1};
constexpr FIELD Data{HexBytes, 4, Tail};
constexpr FIELD VendorGuid{Guid, 4, 16};
constexpr FIELD VendorData{HexBytes, 20, Tail};
constexpr FIELD AcpiUid{Hex, 8, 4};
constexpr FIELD UsbVendor = Wild(4, 2);
constexpr FIELD UsbProduct = Wild(6, 2);
constexpr FIELD UsbSubClass = Wild(9, 1);
constexpr FIELD UsbProtocol = Wild(10, 1);
constexpr FIELD PartitionNumber{Decimal, 4, 4};
constexpr FIELD PartitionStart{Hex, 8, 8};
constexpr FIELD PartitionSize{Hex, 16, 8};
constexpr FIELD MbrType{Only, 41, 1, 0, SIGNATURE_TYPE_MBR, SignatureTypes};
constexpr FIELD GptType{Only, 41, 1, 0, SIGNATURE_TYPE_GUID, SignatureTypes};
constexpr FIELD RamStart{Hex, 4, 8};
constexpr FIELD RamEnd{Hex, 12, 8};
constexpr FIELD RamInstance{Decimal, 36, 2};

constexpr FIELD Pnp(uint16_t Product) { return Fixed(4, 4, EisaPnpId(Product)); }
constexpr FIELD UsbClass(uint8_t Class) { return Fixed(8, 1, Class); }

constexpr FORM Forms[] = {
    {u"Pci", Of<PCI_DEVICE_PATH>, {{Hex, 5, 1}, {Hex, 4, 1}}},
    {u"PcCard", Of<PCCARD_DEVICE_PATH>, {{Hex, 4, 1}}},
    {u"MemoryMapped", Of<MEMMAP_DEVICE_PATH>, {{Hex, 4, 4}, {Hex, 8, 8}, {Hex, 16, 8}}},
    {u"VenHw", Of<VENDOR_DEVICE_PATH>, {VendorGuid, VendorData}},
    {u"Ctrl", Of<CONTROLLER_DEVICE_PATH>, {{Hex, 4, 4}}},
    {u"BMC", Of<BMC_DEVICE_PATH>, {{Hex, 4, 1}, {Hex, 5, 8}}},

    {u"PciRoot", Of<ACPI_HID_DEVICE_PATH>, {Pnp(0x0A03), AcpiUid}},
    {u"PcieRoot", Of<ACPI_HID_DEVICE_PATH>, {Pnp(0x0A08), AcpiUid}},
    {u"Floppy", Of<ACPI_HID_DEVICE_PATH>, {Pnp(0x0604), AcpiUid}},
    {u"Keyboard", Of<ACPI_HID_DEVICE_PATH>, {Pnp(0x0301), AcpiUid}},
    {u"Serial", Of<ACPI_HID_DEVICE_PATH>, {Pnp(0x0501), AcpiUid}},
    {u"ParallelPort", Of<ACPI_HID_DEVICE_PATH>, {Pnp(0x0401), AcpiUid}},
    {u"Acpi", Of<ACPI_HID_DEVICE_PATH>, {{EisaId, 4, 4}, AcpiUid}},
    {u"AcpiExp",
     Of<ACPI_EXTENDED_HID_DEVICE_PATH>,
     {{EisaId, 4, 4}, {EisaId, 12, 4}, Fixed(8, 4, 0), {AcpiUidName, 16, Tail}}},
    {u"AcpiEx", Of<ACPI_EXTENDED_HID_DEVICE_PATH>, {{AcpiIdsForDisplay, 16, Tail}}, USE::Display},
    {u"AcpiEx", Of<ACPI_EXTENDED_HID_DEVICE_PATH>, {{EisaId, 4, 4}, {EisaId, 12, 4}, AcpiUid, {AcpiNames, 16, Tail}}},
    {u"AcpiAdr", Of<ACPI_ADR_DEVICE_PATH>, {{Hex, 4, 4}, {AcpiAddresses, 8, Tail}}},
    {u"NvdimmAcpiAdr", Of<ACPI_NVDIMM_DEVICE_PATH>, {{Hex, 4, 4}}},

    {u"Ata", Of<ATAPI_DEVICE_PATH>, {{Hex, 6, 2}}, USE::Display},
    {u"Ata", Of<ATAPI_DEVICE_PATH>, {Named(4, 1, AtaControllers), Named(5, 1, AtaDrives), {Hex, 6, 2}}},
    {u"Scsi", Of<SCSI_DEVICE_PATH>, {{Hex, 4, 2}, {Hex, 6, 2}}},
    {u"Fibre", Of<FIBRECHANNEL_DEVICE_PATH>, {{Hex, 8, 8}, {Hex, 16, 8}}},
    {u"FibreEx", Of<FIBRECHANNELEX_DEVICE_PATH>, {{BigEndianHex, 8, 8}, {BigEndianHex, 16, 8}}},
    {u"I1394", Of<F1394_DEVICE_PATH>, {{ReversedHexBytes, 8, 8}}},
    {u"USB", Of<USB_DEVICE_PATH>, {{Hex, 4, 1}, {Hex, 5, 1}}},
    {u"I2O", Of<I2O_DEVICE_PATH>, {{Hex, 4, 4}}},
    {u"Infiniband", Of<INFINIBAND_DEVICE_PATH>, {{Hex, 4, 4}, {Guid, 8, 16}, {Hex, 24, 8}, {Hex, 32, 8}, {Hex, 40, 8}}},
    {u"VenPcAnsi", Vendor(EFI_PC_ANSI_GUID), {}, USE::Shortcut},
    {u"VenVt100", Vendor(EFI_VT_100_GUID), {}, USE::Shortcut},
    {u"VenVt100Plus", Vendor(EFI_VT_100_PLUS_GUID), {}, USE::Shortcut},
    {u"VenUtf8", Vendor(EFI_VT_UTF8_GUID), {}, USE::Shortcut},
    {u"DebugPort", Vendor(DEVICE_PATH_MESSAGING_DEBUGPORT), {}, USE::Shortcut},
    {u"UartFlowCtrl",
     Vendor<UART_FLOW_CONTROL_DEVICE_PATH>(DEVICE_PATH_MESSAGING_UART_FLOW_CONTROL),
     {Named(20, 4, FlowControls)},
     USE::Shortcut},
    {u"SAS",
     Vendor<SAS_DEVICE_PATH>(DEVICE_PATH_MESSAGING_SAS),
     {{Hex, 24, 8}, {Hex, 32, 8}, {Hex, 42, 2}, {SasTopology, 40, 2}, {Hex, 20, 4}},
     USE::Shortcut},
    {u"VenMsg", Of<MESSAGING_VENDOR_DEVICE_PATH>, {VendorGuid, VendorData}},
    {u"SasEx",
     Of<SASEX_DEVICE_PATH>,
     {{BigEndianHex, 4, 8}, {BigEndianHex, 12, 8}, {Hex, 22, 2}, {SasTopology, 20, 2}}},
    // The interface types 0 and 1 have addresses of six bytes.
    {u"MAC", Of<MAC_ADDR_DEVICE_PATH>, {{HexBytes, 4, 6}, {Hex, 36, 1, 0x1}, {Implied, 36, 1, 0xFE}}},
    {u"MAC", Of<MAC_ADDR_DEVICE_PATH>, {{HexBytes, 4, 32}, {Hex, 36, 1}}},
    {u"IPv4", Of<IPv4_DEVICE_PATH>, {{Ip4Address, 8, 4}}, USE::Display},
    {u"IPv4",
     Of<IPv4_DEVICE_PATH>,
     {{Ip4Address, 8, 4},
      Named(16, 2, IpProtocols, 17),
      Named(18, 1, Ip4Origins),
      {Ip4Address, 4, 4},
      {Ip4Address, 19, 4},
      {Ip4Address, 23, 4}}},
    {u"IPv4",
     Shortened<IPv4_DEVICE_PATH>(19),
     {{Ip4Address, 8, 4}, Named(16, 2, IpProtocols, 17), Named(18, 1, Ip4Origins), {Ip4Address, 4, 4}}},
    {u"IPv6", Of<IPv6_DEVICE_PATH>, {{Ip6Address, 20, 16}}, USE::Display},
    {u"IPv6",
     Of<IPv6_DEVICE_PATH>,
     {{Ip6Address, 20, 16},
      Named(40, 2, IpProtocols, 17),
      Named(42, 1, Ip6Origins),
      {Ip6Address, 4, 16},
      {Ip6Address, 44, 16},
      {Hex, 43, 1}}},
    {u"IPv6",
     Shortened<IPv6_DEVICE_PATH>(43),
     {{Ip6Address, 20, 16}, Named(40, 2, IpProtocols, 17), Named(42, 1, Ip6Origins), {Ip6Address, 4, 16}}},
    {u"Uart",
     Of<UART_DEVICE_PATH>,
     {{Decimal, 8, 8, 0, 115200, UartDefault},
      {Decimal, 16, 1, 0, 8, UartDefault},
      Named(17, 1, Parities),
      Named(18, 1, StopBits)}},
    {u"UsbAudio", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0x01), UsbSubClass, UsbProtocol}},
    {u"UsbCDCControl", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0x02), UsbSubClass, UsbProtocol}},
    {u"UsbHID", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0x03), UsbSubClass, UsbProtocol}},
    {u"UsbImage", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0x06), UsbSubClass, UsbProtocol}},
    {u"UsbPrinter", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0x07), UsbSubClass, UsbProtocol}},
    {u"UsbMassStorage", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0x08), UsbSubClass, UsbProtocol}},
    {u"UsbHub", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0x09), UsbSubClass, UsbProtocol}},
    {u"UsbCDCData", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0x0A), UsbSubClass, UsbProtocol}},
    {u"UsbSmartCard", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0x0B), UsbSubClass, UsbProtocol}},
    {u"UsbVideo", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0x0E), UsbSubClass, UsbProtocol}},
    {u"UsbDiagnostic", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0xDC), UsbSubClass, UsbProtocol}},
    {u"UsbWireless", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0xE0), UsbSubClass, UsbProtocol}},
    {u"UsbDeviceFirmwareUpdate",
     Of<USB_CLASS_DEVICE_PATH>,
     {UsbVendor, UsbProduct, UsbClass(0xFE), Fixed(9, 1, 1), UsbProtocol}},
    {u"UsbIrdaBridge", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, UsbClass(0xFE), Fixed(9, 1, 2), UsbProtocol}},
    {u"UsbTestAndMeasurement",
     Of<USB_CLASS_DEVICE_PATH>,
     {UsbVendor, UsbProduct, UsbClass(0xFE), Fixed(9, 1, 3), UsbProtocol}},
    {u"UsbClass", Of<USB_CLASS_DEVICE_PATH>, {UsbVendor, UsbProduct, Wild(8, 1), UsbSubClass, UsbProtocol}},
    {u"UsbWwid", Of<USB_WWID_DEVICE_PATH>, {{Hex, 6, 2}, {Hex, 8, 2}, {Hex, 4, 2}, {QuotedWide, 10, Tail}}},
    {u"Unit", Of<DEVICE_LOGICAL_UNIT_DEVICE_PATH>, {{Hex, 4, 1}}},
    {u"Sata", Of<SATA_DEVICE_PATH>, {{Hex, 4, 2}, Wild(6, 2), {Hex, 8, 2}}},
    {u"iSCSI",
     Of<ISCSI_DEVICE_PATH>,
     {{TerminatedAscii, 18, Tail},
      {Hex, 16, 2},
      {BigEndianHex, 8, 8},
      {Hex, 6, 2, ISCSI_LOGIN_OPTION_HEADER_DIGEST_USING_CRC32C, 0, Digests},
      {Hex, 6, 2, ISCSI_LOGIN_OPTION_DATA_DIGEST_USING_CRC32C, 0, Digests},
      {Hex, 6, 2, ISCSI_LOGIN_OPTION_AUTHMETHOD_NONE | ISCSI_LOGIN_OPTION_CHAP_UNI, 1, Authentications},
      Named(4, 2, IScsiProtocols)}},
    {u"Vlan", Of<VLAN_DEVICE_PATH>, {{Decimal, 4, 2}}},
    {u"NVMe", Of<NVME_NAMESPACE_DEVICE_PATH>, {{Hex, 4, 4}, {Eui64, 8, 8}}},
    {u"Uri", Of<URI_DEVICE_PATH>, {{Ascii, 4, Tail}}},
    {u"UFS", Of<UFS_DEVICE_PATH>, {{Hex, 4, 1}, {Hex, 5, 1}}},
    {u"SD", Of<SD_DEVICE_PATH>, {{Hex, 4, 1}}},
    {u"eMMC", Of<EMMC_DEVICE_PATH>, {{Hex, 4, 1}}},
    {u"Bluetooth", Of<BLUETOOTH_DEVICE_PATH>, {{ReversedHexBytes, 4, 6}}},
    {u"BluetoothLE", Of<BLUETOOTH_LE_DEVICE_PATH>, {{ReversedHexBytes, 4, 6}, {Hex, 10, 1}}},
    {u"Wi-Fi", Of<WIFI_DEVICE_PATH>, {{Ascii, 4, 32}}},
    {u"Dns", Of<DNS_DEVICE_PATH>, {{DnsServers, 5, Tail}}},
    {u"NVDIMM", Of<NVDIMM_NAMESPACE_DEVICE_PATH>, {{Guid, 4, 16}}},
    {u"RestService", Of<REST_SERVICE_DEVICE_PATH>, {{Hex, 4, 1}, {Hex, 5, 1}}},

    {u"HD", Of<HARDDRIVE_DEVICE_PATH>, {PartitionNumber, GptType, {Guid, 24, 16}}, USE::Display},
    {u"HD", Of<HARDDRIVE_DEVICE_PATH>, {PartitionNumber, MbrType, {PaddedHex, 24, 4}}, USE::Display},
    {u"HD",
     Of<HARDDRIVE_DEVICE_PATH>,
     {PartitionNumber,
      GptType,
      {Guid, 24, 16},
      PartitionStart,
      PartitionSize,
      Fixed(40, 1, MBR_TYPE_EFI_PARTITION_TABLE_HEADER)}},
    {u"HD",
     Of<HARDDRIVE_DEVICE_PATH>,
     {PartitionNumber, MbrType, {PaddedHex, 24, 4}, PartitionStart, PartitionSize, Fixed(40, 1, MBR_TYPE_PCAT)}},
    {u"HD",
     Of<HARDDRIVE_DEVICE_PATH>,
     {PartitionNumber,
      {Only, 41, 1, 0, NO_DISK_SIGNATURE},
      {Decimal, 24, 4},
      PartitionStart,
      PartitionSize,
      Fixed(40, 1, MBR_TYPE_PCAT)}},
    {u"CDROM", Of<CDROM_DEVICE_PATH>, {{Hex, 4, 4}}, USE::Display},
    {u"CDROM", Of<CDROM_DEVICE_PATH>, {{Hex, 4, 4}, PartitionStart, PartitionSize}},
    {u"VenMedia", Of<MEDIA_VENDOR_DEVICE_PATH>, {VendorGuid, VendorData}},
    {u"Media", Of<MEDIA_PROTOCOL_DEVICE_PATH>, {{Guid, 4, 16}}},
    {u"FvFile", Of<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH>, {{Guid, 4, 16}}},
    {u"Fv", Of<MEDIA_FW_VOL_DEVICE_PATH>, {{Guid, 4, 16}}},
    {u"Offset", Of<MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH>, {{Hex, 8, 8}, {Hex, 16, 8}}},
    {u"VirtualDisk", RamDisk(EFI_VIRTUAL_DISK_GUID), {RamStart, RamEnd, RamInstance}},
    {u"VirtualCD", RamDisk(EFI_VIRTUAL_CD_GUID), {RamStart, RamEnd, RamInstance}},
    {u"PersistentVirtualDisk", RamDisk(EFI_PERSISTENT_VIRTUAL_DISK_GUID), {RamStart, RamEnd, RamInstance}},
    {u"PersistentVirtualCD", RamDisk(EFI_PERSISTENT_VIRTUAL_CD_GUID), {RamStart, RamEnd, RamInstance}},
    {u"RamDisk", Of<MEDIA_RAM_DISK_DEVICE_PATH>, {RamStart, RamEnd, RamInstance, {Guid, 20, 16}}},

    {u"BBS", Of<BBS_BBS_DEVICE_PATH>, {Named(4, 2, BbsDevices), {TerminatedAscii, 8, Tail}}, USE::Display},
    {u"BBS", Of<BBS_BBS_DEVICE_PATH>, {Named(4, 2, BbsDevices), {TerminatedAscii, 8, Tail}, {Hex, 6, 2}}},

    {u"HardwarePath", AnyOf(HARDWARE_DEVICE_PATH), {SubType, Data}},
    {u"AcpiPath", AnyOf(ACPI_DEVICE_PATH), {SubType, Data}},
    {u"Msg", AnyOf(MESSAGING_DEVICE_PATH), {SubType, Data}},
    {u"MediaPath", AnyOf(MEDIA_DEVICE_PATH), {SubType, Data}},
    {u"BbsPath", AnyOf(BBS_DEVICE_PATH), {SubType, Data}},
    {u"Path", AnyOf(Any), {{Decimal, 0, 1}, SubType, Data}},
};

}  // namespace

std::span<const FORM> AllForms() { return Forms; }

}  // namespace NodeText

// Device paths: the standard nodes and the protocols that work on paths (UEFI 2.10, chapter 10).
//
// Each node's header defaults to its own type, sub-type and fixed size, so `VLAN_DEVICE_PATH{.VlanId = 5}` is a whole
// node and `T{}.Header` tells a node type's kind. What follows the fixed part of a node is named in a comment.
#pragma once

#include "platform/uefi/types.h"

// Lays out device paths byte for byte as they stand in memory. A path is a run of packed nodes,
// each opening with this four-byte header, and a reader reaches the next node by adding Length to
// the address of the current one. Type and SubType together choose which of the structures below
// fits the bytes, and an end node closes the path. The three function tables at the end are the
// firmware's services for measuring, joining and splitting such paths and for turning them into
// text and back.
struct [[gnu::packed]] EFI_DEVICE_PATH_PROTOCOL {
  static constexpr EFI_GUID Guid = "09576E91-6D3F-11D2-8E39-00A0C969723B"_guid;

  uint8_t Type;
  uint8_t SubType;
  // Counts the header too, so it is never below 4 in a valid node, and a smaller value would break
  // a walk along the path. A node with a tail needs more than its default: a FILEPATH_DEVICE_PATH
  // with a two-character name and terminator takes 4 + 6 = 10.
  uint16_t Length;  // of the whole node, in bytes
};
// Nodes follow one another without padding, so a node after a 5-byte one starts at an odd address.
// Alignment 1 lets the compiler read fields there; a plain pointer to a wider field loses that
// protection.
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4 && alignof(EFI_DEVICE_PATH_PROTOCOL) == 1);

// Node types.
inline constexpr uint8_t HARDWARE_DEVICE_PATH = 0x01;
inline constexpr uint8_t ACPI_DEVICE_PATH = 0x02;
inline constexpr uint8_t MESSAGING_DEVICE_PATH = 0x03;
inline constexpr uint8_t MEDIA_DEVICE_PATH = 0x04;
inline constexpr uint8_t BBS_DEVICE_PATH = 0x05;
// An end node is a bare header, so it has no structure of its own and its Length is 4.
inline constexpr uint8_t END_DEVICE_PATH_TYPE = 0x7F;

// Closes one instance while another follows: first nodes, 7F 01 04 00, second nodes, 7F FF 04 00.
// Code that stops at the type 0x7F without looking at the sub-type sees the first instance alone.
inline constexpr uint8_t END_INSTANCE_DEVICE_PATH_SUBTYPE = 0x01;
inline constexpr uint8_t END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xFF;

// Hardware nodes (10.3.2).
inline constexpr uint8_t HW_PCI_DP = 0x01;
// Sub-types are numbered afresh within each type: 0x01 is PCI here but ATAPI among the messaging
// nodes. Compare Type and SubType together.
inline constexpr uint8_t HW_PCCARD_DP = 0x02;
inline constexpr uint8_t HW_MEMMAP_DP = 0x03;
inline constexpr uint8_t HW_VENDOR_DP = 0x04;
inline constexpr uint8_t HW_CONTROLLER_DP = 0x05;
inline constexpr uint8_t HW_BMC_DP = 0x06;

// Function comes before Device, against the usual way of speaking, which matters when fields are
// filled by position. Device 0x1F, function 2 gives the bytes 01 01 06 00 02 1F. The bus number is
// absent, since it follows from the bridges named earlier in the path.
struct [[gnu::packed]] PCI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{HARDWARE_DEVICE_PATH, HW_PCI_DP, 6};
  uint8_t Function{};
  uint8_t Device{};
};
static_assert(sizeof(PCI_DEVICE_PATH) == 6);

struct [[gnu::packed]] PCCARD_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{HARDWARE_DEVICE_PATH, HW_PCCARD_DP, 5};
  uint8_t FunctionNumber{};
};
static_assert(sizeof(PCCARD_DEVICE_PATH) == 5);

struct [[gnu::packed]] MEMMAP_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{HARDWARE_DEVICE_PATH, HW_MEMMAP_DP, 24};
  uint32_t MemoryType{};
  EFI_PHYSICAL_ADDRESS StartingAddress{};
  EFI_PHYSICAL_ADDRESS EndingAddress{};
};
static_assert(sizeof(MEMMAP_DEVICE_PATH) == 24);

// The GUID alone tells how to read the data after it. Eight bytes of data make Length 28, which
// the writer must set because the default covers the fixed part only.
struct [[gnu::packed]] VENDOR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, 20};
  EFI_GUID Guid{};
  // Then the vendor's data.
};
static_assert(sizeof(VENDOR_DEVICE_PATH) == 20);

struct [[gnu::packed]] CONTROLLER_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{HARDWARE_DEVICE_PATH, HW_CONTROLLER_DP, 8};
  uint32_t ControllerNumber{};
};
static_assert(sizeof(CONTROLLER_DEVICE_PATH) == 8);

// BaseAddress lies at offset 5, so this layout holds only because the structure is packed.
struct [[gnu::packed]] BMC_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{HARDWARE_DEVICE_PATH, HW_BMC_DP, 13};
  uint8_t InterfaceType{};
  uint64_t BaseAddress{};
};
static_assert(sizeof(BMC_DEVICE_PATH) == 13);

// ACPI nodes (10.3.3).
inline constexpr uint8_t ACPI_DP = 0x01;
inline constexpr uint8_t ACPI_EXTENDED_DP = 0x02;
inline constexpr uint8_t ACPI_ADR_DP = 0x03;
inline constexpr uint8_t ACPI_NVDIMM_DP = 0x04;

// A compressed EISA id has three letters in its low half and a product number in its high half.
inline constexpr uint32_t PNP_EISA_ID_CONST = 0x41D0;  // "PNP"
// Product is widened before the shift, because a uint16_t would otherwise be promoted to a signed
// int and a product of 0x8000 or more would reach its sign bit. EisaPnpId(0x0A03), a PCI root
// bridge, is 0x0A0341D0.
constexpr uint32_t EisaPnpId(uint16_t Product) { return uint32_t{Product} << 16 | PNP_EISA_ID_CONST; }

// HID takes a compressed id such as EisaPnpId returns, and UID tells apart devices that share one.
// Two PCI root bridges have the same HID with UIDs 0 and 1.
struct [[gnu::packed]] ACPI_HID_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{ACPI_DEVICE_PATH, ACPI_DP, 12};
  uint32_t HID{};
  uint32_t UID{};
};
static_assert(sizeof(ACPI_HID_DEVICE_PATH) == 12);

// The strings have no offsets, so each is found by passing the terminator of the one before. An
// empty string must still have its terminator: three empty ones make Length 19.
struct [[gnu::packed]] ACPI_EXTENDED_HID_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{ACPI_DEVICE_PATH, ACPI_EXTENDED_DP, 16};
  uint32_t HID{};
  uint32_t UID{};
  uint32_t CID{};
  // Then HIDSTR, UIDSTR and CIDSTR, each in ASCII with its terminator.
};
static_assert(sizeof(ACPI_EXTENDED_HID_DEVICE_PATH) == 16);

// The count of addresses follows from Length as (Length - 4) / 4, so a node of 16 bytes holds
// three.
struct [[gnu::packed]] ACPI_ADR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{ACPI_DEVICE_PATH, ACPI_ADR_DP, 8};
  uint32_t ADR{};
  // Then any further addresses.
};
static_assert(sizeof(ACPI_ADR_DEVICE_PATH) == 8);

struct [[gnu::packed]] ACPI_NVDIMM_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{ACPI_DEVICE_PATH, ACPI_NVDIMM_DP, 8};
  uint32_t NFITDeviceHandle{};
};
static_assert(sizeof(ACPI_NVDIMM_DEVICE_PATH) == 8);

// Messaging nodes (10.3.4).
inline constexpr uint8_t MSG_ATAPI_DP = 0x01;
inline constexpr uint8_t MSG_SCSI_DP = 0x02;
inline constexpr uint8_t MSG_FIBRECHANNEL_DP = 0x03;
inline constexpr uint8_t MSG_1394_DP = 0x04;
inline constexpr uint8_t MSG_USB_DP = 0x05;
inline constexpr uint8_t MSG_I2O_DP = 0x06;
inline constexpr uint8_t MSG_INFINIBAND_DP = 0x09;
inline constexpr uint8_t MSG_VENDOR_DP = 0x0A;
inline constexpr uint8_t MSG_MAC_ADDR_DP = 0x0B;
inline constexpr uint8_t MSG_IPv4_DP = 0x0C;
inline constexpr uint8_t MSG_IPv6_DP = 0x0D;
inline constexpr uint8_t MSG_UART_DP = 0x0E;
inline constexpr uint8_t MSG_USB_CLASS_DP = 0x0F;
inline constexpr uint8_t MSG_USB_WWID_DP = 0x10;
inline constexpr uint8_t MSG_DEVICE_LOGICAL_UNIT_DP = 0x11;
inline constexpr uint8_t MSG_SATA_DP = 0x12;
inline constexpr uint8_t MSG_ISCSI_DP = 0x13;
inline constexpr uint8_t MSG_VLAN_DP = 0x14;
inline constexpr uint8_t MSG_FIBRECHANNELEX_DP = 0x15;
inline constexpr uint8_t MSG_SASEX_DP = 0x16;
inline constexpr uint8_t MSG_NVME_NAMESPACE_DP = 0x17;
inline constexpr uint8_t MSG_URI_DP = 0x18;
inline constexpr uint8_t MSG_UFS_DP = 0x19;
inline constexpr uint8_t MSG_SD_DP = 0x1A;
inline constexpr uint8_t MSG_BLUETOOTH_DP = 0x1B;
inline constexpr uint8_t MSG_WIFI_DP = 0x1C;
inline constexpr uint8_t MSG_EMMC_DP = 0x1D;
inline constexpr uint8_t MSG_BLUETOOTH_LE_DP = 0x1E;
inline constexpr uint8_t MSG_DNS_DP = 0x1F;
inline constexpr uint8_t MSG_NVDIMM_NAMESPACE_DP = 0x20;
inline constexpr uint8_t MSG_REST_SERVICE_DP = 0x21;
inline constexpr uint8_t MSG_NVME_OF_NAMESPACE_DP = 0x22;

// The vendor messaging nodes that the standard defines.
inline constexpr EFI_GUID EFI_PC_ANSI_GUID = "E0C14753-F9BE-11D2-9A0C-0090273FC14D"_guid;
inline constexpr EFI_GUID EFI_VT_100_GUID = "DFA66065-B419-11D3-9A2D-0090273FC14D"_guid;
inline constexpr EFI_GUID EFI_VT_100_PLUS_GUID = "7BAEC70B-57E0-4C76-8E87-2F9E28088343"_guid;
inline constexpr EFI_GUID EFI_VT_UTF8_GUID = "AD15A0D6-8BEC-4ACF-A073-D01DE77E2D88"_guid;
// Nodes with these GUIDs all have the sub-type MSG_VENDOR_DP, so a reader must compare the GUID
// before choosing a structure. Flow control and SAS have fixed layouts of their own below.
inline constexpr EFI_GUID DEVICE_PATH_MESSAGING_UART_FLOW_CONTROL = "37499A9D-542F-4C89-A026-35DA142094E4"_guid;
inline constexpr EFI_GUID DEVICE_PATH_MESSAGING_SAS = "D487DDB4-008B-11D9-AFDC-001083FFCA4D"_guid;
inline constexpr EFI_GUID DEVICE_PATH_MESSAGING_DEBUGPORT = "EBA4E8D2-3858-41EC-A281-2647BA9660D0"_guid;

struct [[gnu::packed]] ATAPI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_ATAPI_DP, 8};
  uint8_t PrimarySecondary{};
  uint8_t SlaveMaster{};
  uint16_t Lun{};
};
static_assert(sizeof(ATAPI_DEVICE_PATH) == 8);

struct [[gnu::packed]] SCSI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_SCSI_DP, 8};
  uint16_t Pun{};
  uint16_t Lun{};
};
static_assert(sizeof(SCSI_DEVICE_PATH) == 8);

struct [[gnu::packed]] FIBRECHANNEL_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_FIBRECHANNEL_DP, 24};
  uint32_t Reserved{};
  uint64_t WWN{};
  uint64_t Lun{};
};
static_assert(sizeof(FIBRECHANNEL_DEVICE_PATH) == 24);

// Has the same offsets as FIBRECHANNEL_DEVICE_PATH, but WWN and Lun are byte arrays and so have no
// host byte order. Storing a uint64_t over them on a little-endian machine would put its low byte
// first.
struct [[gnu::packed]] FIBRECHANNELEX_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_FIBRECHANNELEX_DP, 24};
  uint32_t Reserved{};
  uint8_t WWN[8]{};
  uint8_t Lun[8]{};
};
static_assert(sizeof(FIBRECHANNELEX_DEVICE_PATH) == 24);

struct [[gnu::packed]] F1394_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_1394_DP, 16};
  uint32_t Reserved{};
  // An eight-byte IEEE 1394 identifier, not an EFI_GUID as in the vendor nodes.
  uint64_t Guid{};
};
static_assert(sizeof(F1394_DEVICE_PATH) == 16);

// A device behind hubs has one of these nodes for each port on the way, so the order of the nodes
// is part of the address.
struct [[gnu::packed]] USB_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_USB_DP, 6};
  uint8_t ParentPortNumber{};
  uint8_t InterfaceNumber{};
};
static_assert(sizeof(USB_DEVICE_PATH) == 6);

// 0xFFFF in an id and 0xFF in a class field match any value. The zero defaults are real values to
// compare with, so a node meant to match widely must set its wildcards.
struct [[gnu::packed]] USB_CLASS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, 11};
  uint16_t VendorId{};
  uint16_t ProductId{};
  uint8_t DeviceClass{};
  uint8_t DeviceSubClass{};
  uint8_t DeviceProtocol{};
};
static_assert(sizeof(USB_CLASS_DEVICE_PATH) == 11);

// The serial number has no terminator and its length comes from Length: a node of 26 bytes holds
// (26 - 10) / 2 = 8 characters.
struct [[gnu::packed]] USB_WWID_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_USB_WWID_DP, 10};
  uint16_t InterfaceNumber{};
  uint16_t VendorId{};
  uint16_t ProductId{};
  // Then the serial number in UCS-2.
};
static_assert(sizeof(USB_WWID_DEVICE_PATH) == 10);

struct [[gnu::packed]] DEVICE_LOGICAL_UNIT_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_DEVICE_LOGICAL_UNIT_DP, 5};
  uint8_t Lun{};
};
static_assert(sizeof(DEVICE_LOGICAL_UNIT_DEVICE_PATH) == 5);

struct [[gnu::packed]] SATA_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_SATA_DP, 10};
  uint16_t HBAPortNumber{};
  // 0xFFFF stands for a device attached directly to the controller. The default of zero names port
  // 0 of a multiplier, so a directly attached disk needs this field set.
  uint16_t PortMultiplierPortNumber{};
  uint16_t Lun{};
};
static_assert(sizeof(SATA_DEVICE_PATH) == 10);

struct [[gnu::packed]] I2O_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_I2O_DP, 8};
  uint32_t Tid{};
};
static_assert(sizeof(I2O_DEVICE_PATH) == 8);

// The address field is 32 bytes whatever the network, which gives 4 + 32 + 1 = 37. Ethernet uses
// the first six, and IfType tells a reader which kind of address it has.
struct [[gnu::packed]] MAC_ADDR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_MAC_ADDR_DP, 37};
  EFI_MAC_ADDRESS MacAddress{};
  uint8_t IfType{};
};
static_assert(sizeof(MAC_ADDR_DEVICE_PATH) == 37);

// The single byte StaticIpAddress puts GatewayIpAddress at offset 19, so the last two addresses
// are unaligned even when the node itself is aligned.
struct [[gnu::packed]] IPv4_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_IPv4_DP, 27};
  EFI_IPv4_ADDRESS LocalIpAddress{};
  EFI_IPv4_ADDRESS RemoteIpAddress{};
  uint16_t LocalPort{};
  uint16_t RemotePort{};
  uint16_t Protocol{};
  uint8_t StaticIpAddress{};
  EFI_IPv4_ADDRESS GatewayIpAddress{};
  EFI_IPv4_ADDRESS SubnetMask{};
};
static_assert(sizeof(IPv4_DEVICE_PATH) == 27);

// Unlike the IPv4 node it gives the subnet as a PrefixLength instead of a mask, and its gateway is
// the last field, at offset 44.
struct [[gnu::packed]] IPv6_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_IPv6_DP, 60};
  EFI_IPv6_ADDRESS LocalIpAddress{};
  EFI_IPv6_ADDRESS RemoteIpAddress{};
  uint16_t LocalPort{};
  uint16_t RemotePort{};
  uint16_t Protocol{};
  uint8_t IpAddressOrigin{};
  uint8_t PrefixLength{};
  EFI_IPv6_ADDRESS GatewayIpAddress{};
};
static_assert(sizeof(IPv6_DEVICE_PATH) == 60);

struct [[gnu::packed]] VLAN_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_VLAN_DP, 6};
  uint16_t VlanId{};
};
static_assert(sizeof(VLAN_DEVICE_PATH) == 6);

struct [[gnu::packed]] INFINIBAND_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_INFINIBAND_DP, 48};
  uint32_t ResourceFlags{};
  uint8_t PortGid[16]{};
  uint64_t ServiceId{};
  uint64_t TargetPortId{};
  uint64_t DeviceId{};
};
static_assert(sizeof(INFINIBAND_DEVICE_PATH) == 48);

// Zero in BaudRate, DataBits, Parity or StopBits asks for the device's default, so an untouched
// node is meaningful. The common 115200 8N1 is 115200, 8, 1, 1, because no parity and one stop bit
// are both coded as 1.
struct [[gnu::packed]] UART_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_UART_DP, 19};
  uint32_t Reserved{};
  uint64_t BaudRate{};
  uint8_t DataBits{};
  uint8_t Parity{};
  uint8_t StopBits{};
};
static_assert(sizeof(UART_DEVICE_PATH) == 19);

// The layout equals that of VENDOR_DEVICE_PATH; only Type and SubType in the header differ.
// Casting between the two does not change the kind of the node.
struct [[gnu::packed]] MESSAGING_VENDOR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, 20};
  EFI_GUID Guid{};
  // Then the vendor's data.
};
static_assert(sizeof(MESSAGING_VENDOR_DEVICE_PATH) == 20);

// These are bits of FlowControlMap and can be combined; zero means no flow control.
inline constexpr uint32_t UART_FLOW_CONTROL_HARDWARE = 0x1;
inline constexpr uint32_t UART_FLOW_CONTROL_XON_XOFF = 0x2;

// Guid has a working default here, as it is what identifies the node. T{}.Header alone does not:
// its Type and SubType are those of every vendor messaging node, SAS included.
struct [[gnu::packed]] UART_FLOW_CONTROL_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, 24};
  EFI_GUID Guid = DEVICE_PATH_MESSAGING_UART_FLOW_CONTROL;
  uint32_t FlowControlMap{};
};
static_assert(sizeof(UART_FLOW_CONTROL_DEVICE_PATH) == 24);

struct [[gnu::packed]] SAS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, 44};
  EFI_GUID Guid = DEVICE_PATH_MESSAGING_SAS;
  uint32_t Reserved{};
  uint64_t SasAddress{};
  uint64_t Lun{};
  uint16_t DeviceTopology{};
  uint16_t RelativeTargetPort{};
};
static_assert(sizeof(SAS_DEVICE_PATH) == 44);

// Carries the SAS address under a sub-type of its own, so it needs no GUID. The address and unit
// are byte arrays, where SAS_DEVICE_PATH has integers, so fields cannot be assigned straight
// across.
struct [[gnu::packed]] SASEX_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_SASEX_DP, 24};
  uint8_t SasAddress[8]{};
  uint8_t Lun[8]{};
  uint16_t DeviceTopology{};
  uint16_t RelativeTargetPort{};
};
static_assert(sizeof(SASEX_DEVICE_PATH) == 24);

inline constexpr uint16_t ISCSI_LOGIN_OPTION_HEADER_DIGEST_USING_CRC32C = 0x0002;
inline constexpr uint16_t ISCSI_LOGIN_OPTION_DATA_DIGEST_USING_CRC32C = 0x0008;
// This bit must be set to go without authentication, because zero in its place selects CHAP. Both
// digests without authentication make 0x0002 | 0x0008 | 0x0800 = 0x080A.
inline constexpr uint16_t ISCSI_LOGIN_OPTION_AUTHMETHOD_NONE = 0x0800;
inline constexpr uint16_t ISCSI_LOGIN_OPTION_CHAP_UNI = 0x1000;

// The size of the name is Length - 18, so Length must be raised by the bytes that are added.
struct [[gnu::packed]] ISCSI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_ISCSI_DP, 18};
  uint16_t NetworkProtocol{};
  uint16_t LoginOption{};
  uint8_t Lun[8]{};
  uint16_t TargetPortalGroupTag{};
  // Then the target's name in ASCII.
};
static_assert(sizeof(ISCSI_DEVICE_PATH) == 18);

struct [[gnu::packed]] NVME_NAMESPACE_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_NVME_NAMESPACE_DP, 16};
  uint32_t NamespaceId{};
  // Holds the namespace's 64-bit IEEE identifier (EUI-64), not a 16-byte UUID; zero when the
  // namespace has none.
  uint64_t NamespaceUuid{};
};
static_assert(sizeof(NVME_NAMESPACE_DEVICE_PATH) == 16);

// The size of the text is Length - 4, so 20 characters make Length 24. The byte after the text
// belongs to the next node: copy the text and add a zero before giving it to a function that
// expects a C string.
struct [[gnu::packed]] URI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_URI_DP, 4};
  // Then the URI in ASCII, without a terminator.
};
static_assert(sizeof(URI_DEVICE_PATH) == 4);

struct [[gnu::packed]] UFS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_UFS_DP, 6};
  uint8_t Pun{};
  uint8_t Lun{};
};
static_assert(sizeof(UFS_DEVICE_PATH) == 6);

struct [[gnu::packed]] SD_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_SD_DP, 5};
  uint8_t SlotNumber{};
};
static_assert(sizeof(SD_DEVICE_PATH) == 5);

// Matches SD_DEVICE_PATH byte for byte except for the sub-type, which alone tells the two kinds of
// slot apart.
struct [[gnu::packed]] EMMC_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_EMMC_DP, 5};
  uint8_t SlotNumber{};
};
static_assert(sizeof(EMMC_DEVICE_PATH) == 5);

struct [[gnu::packed]] BLUETOOTH_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_BLUETOOTH_DP, 10};
  uint8_t Address[6]{};
};
static_assert(sizeof(BLUETOOTH_DEVICE_PATH) == 10);

// AddressType is part of the identity: the same six bytes can be a public address (0) or a random
// one (1).
struct [[gnu::packed]] BLUETOOTH_LE_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_BLUETOOTH_LE_DP, 11};
  uint8_t Address[6]{};
  uint8_t AddressType{};
};
static_assert(sizeof(BLUETOOTH_LE_DEVICE_PATH) == 11);

// The field is always 32 bytes and the node stores no length for the name. A name that fills it
// has no zero after it, so reads must be bounded by 32.
struct [[gnu::packed]] WIFI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_WIFI_DP, 36};
  uint8_t SSId[32]{};
};
static_assert(sizeof(WIFI_DEVICE_PATH) == 36);

// Each address takes the 16 bytes of the union, for IPv4 too. The count is (Length - 5) / 16, so
// two servers make Length 37, and the addresses start at the odd offset 5.
struct [[gnu::packed]] DNS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_DNS_DP, 5};
  uint8_t IsIPv6{};
  // Then an EFI_IP_ADDRESS for each server.
};
static_assert(sizeof(DNS_DEVICE_PATH) == 5);

struct [[gnu::packed]] NVDIMM_NAMESPACE_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_NVDIMM_NAMESPACE_DP, 20};
  EFI_GUID Uuid{};
};
static_assert(sizeof(NVDIMM_NAMESPACE_DEVICE_PATH) == 20);

// For a vendor's service the GUID raises Length to 22 before any data is added. Check Length
// before reading past the fixed six bytes.
struct [[gnu::packed]] REST_SERVICE_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_REST_SERVICE_DP, 6};
  uint8_t RestService{};
  uint8_t AccessMode{};
  // Then a GUID and data, for a vendor's service.
};
static_assert(sizeof(REST_SERVICE_DEVICE_PATH) == 6);

struct [[gnu::packed]] NVME_OF_NAMESPACE_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MESSAGING_DEVICE_PATH, MSG_NVME_OF_NAMESPACE_DP, 21};
  uint8_t NamespaceIdType{};
  uint8_t NamespaceId[16]{};
  // Then the subsystem's qualified name with its terminator.
};
static_assert(sizeof(NVME_OF_NAMESPACE_DEVICE_PATH) == 21);

// Media nodes (10.3.5).
inline constexpr uint8_t MEDIA_HARDDRIVE_DP = 0x01;
inline constexpr uint8_t MEDIA_CDROM_DP = 0x02;
inline constexpr uint8_t MEDIA_VENDOR_DP = 0x03;
inline constexpr uint8_t MEDIA_FILEPATH_DP = 0x04;
inline constexpr uint8_t MEDIA_PROTOCOL_DP = 0x05;
inline constexpr uint8_t MEDIA_PIWG_FW_FILE_DP = 0x06;
inline constexpr uint8_t MEDIA_PIWG_FW_VOL_DP = 0x07;
inline constexpr uint8_t MEDIA_RELATIVE_OFFSET_RANGE_DP = 0x08;
inline constexpr uint8_t MEDIA_RAM_DISK_DP = 0x09;

// The first two values are for MBRType and the next three for SignatureType in
// HARDDRIVE_DEVICE_PATH. The sets overlap in value, so a mix-up still compiles and yields a
// plausible node.
inline constexpr uint8_t MBR_TYPE_PCAT = 0x01;
inline constexpr uint8_t MBR_TYPE_EFI_PARTITION_TABLE_HEADER = 0x02;
inline constexpr uint8_t NO_DISK_SIGNATURE = 0x00;
inline constexpr uint8_t SIGNATURE_TYPE_MBR = 0x01;
inline constexpr uint8_t SIGNATURE_TYPE_GUID = 0x02;

// PartitionStart and PartitionSize count blocks, not bytes: a size of 2048 is 1 MiB on a disk with
// 512-byte blocks. A path may begin with this node, in which case the disk is found by matching
// the signature and partition.
struct [[gnu::packed]] HARDDRIVE_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, 42};
  uint32_t PartitionNumber{};
  uint64_t PartitionStart{};
  uint64_t PartitionSize{};
  // SignatureType decides how this is read: for a GUID all 16 bytes count, while an MBR's 32-bit
  // signature takes the first four and the rest stay zero. Clear the whole field before writing
  // the short form, or comparisons of whole nodes fail.
  uint8_t Signature[16]{};
  uint8_t MBRType{};
  uint8_t SignatureType{};
};
static_assert(sizeof(HARDDRIVE_DEVICE_PATH) == 42);

struct [[gnu::packed]] CDROM_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MEDIA_DEVICE_PATH, MEDIA_CDROM_DP, 24};
  // The entry's index in the El Torito boot catalog, where 0 is the default entry.
  uint32_t BootEntry{};
  uint64_t PartitionStart{};
  uint64_t PartitionSize{};
};
static_assert(sizeof(CDROM_DEVICE_PATH) == 24);

struct [[gnu::packed]] MEDIA_VENDOR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, 20};
  EFI_GUID Guid{};
  // Then the vendor's data.
};
static_assert(sizeof(MEDIA_VENDOR_DEVICE_PATH) == 20);

// The name starts at offset 4, so it lies at an odd address if the nodes before it add up to an
// odd size. Copy it out before using it as a char16_t string. Several of these nodes in a row form
// one path name.
struct [[gnu::packed]] FILEPATH_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 4};
  // Then the path name in UCS-2 with its terminator.
};
static_assert(sizeof(FILEPATH_DEVICE_PATH) == 4);

struct [[gnu::packed]] MEDIA_PROTOCOL_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MEDIA_DEVICE_PATH, MEDIA_PROTOCOL_DP, 20};
  EFI_GUID Protocol{};
};
static_assert(sizeof(MEDIA_PROTOCOL_DEVICE_PATH) == 20);

// Names a file within the firmware volume that the path has reached, so it normally follows a
// MEDIA_FW_VOL_DEVICE_PATH.
struct [[gnu::packed]] MEDIA_FW_VOL_FILEPATH_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, 20};
  EFI_GUID FvFileName{};
};
static_assert(sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH) == 20);

struct [[gnu::packed]] MEDIA_FW_VOL_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_VOL_DP, 20};
  EFI_GUID FvName{};
};
static_assert(sizeof(MEDIA_FW_VOL_DEVICE_PATH) == 20);

struct [[gnu::packed]] MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MEDIA_DEVICE_PATH, MEDIA_RELATIVE_OFFSET_RANGE_DP, 24};
  uint32_t Reserved{};
  uint64_t StartingOffset{};
  uint64_t EndingOffset{};
};
static_assert(sizeof(MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH) == 24);

// Values for TypeGuid in MEDIA_RAM_DISK_DEVICE_PATH, which tell a disk from a CD image and a
// persistent one from one that is not.
inline constexpr EFI_GUID EFI_VIRTUAL_DISK_GUID = "77AB535A-45FC-624B-5560-F7B281D1F96E"_guid;
inline constexpr EFI_GUID EFI_VIRTUAL_CD_GUID = "3D5ABD30-4175-87CE-6D64-D2ADE523C4BB"_guid;
inline constexpr EFI_GUID EFI_PERSISTENT_VIRTUAL_DISK_GUID = "5CEA02C9-4D07-69D3-269F-4496FBE096F9"_guid;
inline constexpr EFI_GUID EFI_PERSISTENT_VIRTUAL_CD_GUID = "08018188-42CD-BB48-100F-5387D53DED3D"_guid;

struct [[gnu::packed]] MEDIA_RAM_DISK_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{MEDIA_DEVICE_PATH, MEDIA_RAM_DISK_DP, 38};
  uint64_t StartingAddr{};
  uint64_t EndingAddr{};
  EFI_GUID TypeGuid{};
  uint16_t Instance{};
};
static_assert(sizeof(MEDIA_RAM_DISK_DEVICE_PATH) == 38);

// The node of a legacy boot device (10.3.6).
inline constexpr uint8_t BBS_BBS_DP = 0x01;

// The terminator is part of the node, so an empty description gives Length 9.
struct [[gnu::packed]] BBS_BBS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header{BBS_DEVICE_PATH, BBS_BBS_DP, 8};
  uint16_t DeviceType{};
  uint16_t StatusFlag{};
  // Then a description in ASCII with its terminator.
};
static_assert(sizeof(BBS_BBS_DEVICE_PATH) == 8);

// These functions take no This pointer. The paths they return are new allocations from boot
// services pool that the caller must free, and they return null when memory runs out.
struct EFI_DEVICE_PATH_UTILITIES_PROTOCOL {
  static constexpr EFI_GUID Guid = "0379BE4E-D706-437D-B037-EDB82FB772A4"_guid;
  using PATH = EFI_DEVICE_PATH_PROTOCOL;

  // Includes the final end node, and gives zero for a null path.
  size_t (*GetDevicePathSize)(const PATH* DevicePath);
  PATH* (*DuplicateDevicePath)(const PATH* DevicePath);
  // Drops the end node of Src1, so paths of 16 and 10 bytes join into 16 + 10 - 4 = 22.
  PATH* (*AppendDevicePath)(const PATH* Src1, const PATH* Src2);
  // DeviceNode is a single node without an end node after it; the copy receives one.
  PATH* (*AppendDeviceNode)(const PATH* DevicePath, const PATH* DeviceNode);
  // Turns the first path's end into an end-of-instance node instead of dropping it, so 16 and 10
  // bytes make 26.
  PATH* (*AppendDevicePathInstance)(const PATH* DevicePath, const PATH* DevicePathInstance);
  // Returns a copy of one instance and moves the caller's pointer to the next, setting it to null
  // after the last. Keep the original pointer elsewhere if the path has to be freed later, and
  // free each copy.
  PATH* (*GetNextDevicePathInstance)(PATH** DevicePathInstance, size_t* DevicePathInstanceSize);
  bool (*IsDevicePathMultiInstance)(const PATH* DevicePath);
  // Fills in the header, and the caller writes the rest. NodeLength covers the whole node, and a
  // value below 4 yields null.
  PATH* (*CreateDeviceNode)(uint8_t NodeType, uint8_t NodeSubType, uint16_t NodeLength);
};
static_assert(sizeof(EFI_DEVICE_PATH_UTILITIES_PROTOCOL) == 64);

// The returned strings are pool allocations that the caller frees. With DisplayOnly the text may
// be shortened so that it can no longer be parsed back, so pass false for text that
// EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL will read.
struct EFI_DEVICE_PATH_TO_TEXT_PROTOCOL {
  static constexpr EFI_GUID Guid = "8B843E20-8132-4852-90CC-551A4E4A7F1C"_guid;

  char16_t* (*ConvertDeviceNodeToText)(const EFI_DEVICE_PATH_PROTOCOL* Node, bool DisplayOnly, bool AllowShortcuts);
  char16_t* (*ConvertDevicePathToText)(const EFI_DEVICE_PATH_PROTOCOL* Path, bool DisplayOnly, bool AllowShortcuts);
};
static_assert(sizeof(EFI_DEVICE_PATH_TO_TEXT_PROTOCOL) == 16);

struct EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL {
  static constexpr EFI_GUID Guid = "05C99A21-C70F-4AD2-8A5F-35DF3343F51E"_guid;

  // Returns one node without an end node, fit for AppendDeviceNode but not for code that walks a
  // path. The caller frees the result.
  EFI_DEVICE_PATH_PROTOCOL* (*ConvertTextToDeviceNode)(const char16_t* TextDeviceNode);
  EFI_DEVICE_PATH_PROTOCOL* (*ConvertTextToDevicePath)(const char16_t* TextDevicePath);
};
static_assert(sizeof(EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL) == 16);

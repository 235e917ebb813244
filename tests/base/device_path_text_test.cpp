// Device paths as text: against the nodes' own records, there and back, and with bad input.
#include "platform/base/device_path_text.h"

#include "firmware/host/text.h"
#include "tests/fixture/fixture.h"

namespace {

// Checks the conversion between binary device paths and their text in both directions. ExpectForm
// starts from a node's record and compares the text and the bytes read back from it, while the
// later tests start from text, send it through Read and Show, and compare what comes out. Read
// hands back a Result, so malformed input can be checked by its status.
class DevicePathText : public MachineTest {
 protected:
  static std::string Show(DevicePathView Path, bool DisplayOnly = false, bool AllowShortcuts = true) {
    return ToUtf8(DevicePathToText(Path, DisplayOnly, AllowShortcuts).value());
  }

  static Result<DevicePath> Read(std::string_view Text) { return DevicePathFromText(ToUcs2(Text)); }

  // Tail is the variable part that follows the fixed record in the node. The second check compares
  // bytes, so a field that the text drops or the reader misplaces fails here even when the text
  // looks right.
  static void ExpectForm(std::string_view Text, const auto& Node, ByteView Tail = {}) {
    DevicePath Path;
    ASSERT_OK(Path.AppendNode(Node, Tail));
    EXPECT_EQ(Show(Path), Text);
    EXPECT_TRUE(OrEmpty(Read(Text)).View() == Path.View()) << Text;
  }
};

constexpr EFI_GUID Sample = "01234567-89AB-CDEF-0123-456789ABCDEF"_guid;

TEST_F(DevicePathText, FormsMatchTheNodesRecords) {
  // The text names the device before the function, the reverse of the record's order.
  ExpectForm("Pci(0x1F,0x2)", PCI_DEVICE_PATH{.Function = 2, .Device = 0x1F});
  ExpectForm("MemoryMapped(0xB,0x100000000,0x1FFFFFFFF)",
             MEMMAP_DEVICE_PATH{.MemoryType = 11, .StartingAddress = 0x100000000, .EndingAddress = 0x1FFFFFFFF});
  // The literal's terminator belongs to the data, hence 616200 and not 6162.
  ExpectForm("VenHw(01234567-89AB-CDEF-0123-456789ABCDEF,616200)", VENDOR_DEVICE_PATH{.Guid = Sample}, BytesOf("ab"));
  // The low half of the HID, 0x41D0, is the packed "PNP" and the high half is the product number.
  // PNP0A03 has a name of its own, PciRoot; PNP0C09 in the next case falls back to Acpi.
  ExpectForm("PciRoot(0x3)", ACPI_HID_DEVICE_PATH{.HID = 0x0A0341D0, .UID = 3});
  ExpectForm("Acpi(PNP0C09,0x1)", ACPI_HID_DEVICE_PATH{.HID = 0x0C0941D0, .UID = 1});
  // The record keeps its strings in the order HID, UID, CID, but the text puts CID before UID, so
  // h, u, c becomes h,c,u.
  ExpectForm("AcpiEx(PNP0A03,0,0x7,h,c,u)", ACPI_EXTENDED_HID_DEVICE_PATH{.HID = 0x0A0341D0, .UID = 7},
             BytesOf("h\0u\0c"));
  ExpectForm("Ata(Secondary,Master,0x5)", ATAPI_DEVICE_PATH{.PrimarySecondary = 1, .Lun = 5});
  ExpectForm("Sata(0x1,0xFFFF,0x2)",
             SATA_DEVICE_PATH{.HBAPortNumber = 1, .PortMultiplierPortNumber = 0xFFFF, .Lun = 2});
  // Interface type 1 shows 6 bytes of the address field. Type 0x20 in the round-trip test shows
  // all 32.
  ExpectForm("MAC(525400123456,0x1)",
             MAC_ADDR_DEVICE_PATH{.MacAddress = {0x52, 0x54, 0, 0x12, 0x34, 0x56}, .IfType = 1});
  // The remote address comes first in the text, though the local one comes first in the record.
  ExpectForm("IPv4(10.0.2.2,TCP,Static,10.0.2.15,10.0.2.1,255.255.255.0)",
             IPv4_DEVICE_PATH{.LocalIpAddress = {10, 0, 2, 15},
                              .RemoteIpAddress = {10, 0, 2, 2},
                              .Protocol = 6,
                              .StaticIpAddress = 1,
                              .GatewayIpAddress = {10, 0, 2, 1},
                              .SubnetMask = {255, 255, 255, 0}});
  ExpectForm("Uart(115200,8,N,1.5)", UART_DEVICE_PATH{.BaudRate = 115200, .DataBits = 8, .Parity = 1, .StopBits = 2});
  ExpectForm("UartFlowCtrl(Hardware)", UART_FLOW_CONTROL_DEVICE_PATH{.FlowControlMap = 1});
  // Topology 0x0252: the low digit 2 says that both bytes count, the 5 above it gives SATA,
  // Internal and Expanded, and the high byte 2 is a drive bay counted from zero, shown as 0x3.
  ExpectForm("SAS(0x5,0x6,0x7,SATA,Internal,Expanded,0x3,0x0)",
             SAS_DEVICE_PATH{.SasAddress = 5, .Lun = 6, .DeviceTopology = 0x0252, .RelativeTargetPort = 7});
  // Device class 3 selects the name UsbHID, so the class itself is not among the arguments.
  ExpectForm(
      "UsbHID(0x1,0x2,0x4,0x5)",
      USB_CLASS_DEVICE_PATH{.VendorId = 1, .ProductId = 2, .DeviceClass = 3, .DeviceSubClass = 4, .DeviceProtocol = 5});
  // In 0x1002, bit 1 selects CRC32C for the header digest and bit 12 selects CHAP_UNI. The LUN is
  // shown byte by byte as it is stored.
  ExpectForm("iSCSI(iqn.a:b,0x9,0x0001000000000000,CRC32C,None,CHAP_UNI,TCP)",
             ISCSI_DEVICE_PATH{.LoginOption = 0x1002, .Lun = {0, 1}, .TargetPortalGroupTag = 9}, BytesOf("iqn.a:b"));
  ExpectForm("Vlan(4094)", VLAN_DEVICE_PATH{.VlanId = 4094});
  ExpectForm("NVMe(0x1,00-00-00-00-00-00-01-02)", NVME_NAMESPACE_DEVICE_PATH{.NamespaceId = 1, .NamespaceUuid = 0x102});
  // The partition number is decimal. The signature bytes 1, 2, 0, 0 are read as a little-endian
  // number, 0x00000201.
  ExpectForm("HD(10,MBR,0x00000201,0x800,0x1000)", HARDDRIVE_DEVICE_PATH{.PartitionNumber = 10,
                                                                         .PartitionStart = 0x800,
                                                                         .PartitionSize = 0x1000,
                                                                         .Signature = {1, 2},
                                                                         .MBRType = 1,
                                                                         .SignatureType = 1});
  ExpectForm("VirtualCD(0x1000,0x1FFF,2)",
             MEDIA_RAM_DISK_DEVICE_PATH{
                 .StartingAddr = 0x1000, .EndingAddr = 0x1FFF, .TypeGuid = EFI_VIRTUAL_CD_GUID, .Instance = 2});
  // A file path has no node name around it, and the parentheses in the file name must not make it
  // look like a node.
  ExpectForm("\\EFI\\a (1).efi", FILEPATH_DEVICE_PATH{}, BytesOf(u"\\EFI\\a (1).efi"));
}

TEST_F(DevicePathText, FullTextComesBackAsItWas) {
  // A comma outside parentheses starts a new instance, as after VenVt100(), while one inside a
  // quoted serial number or a URI is part of the value. The HardwarePath cases carry one and three
  // data bytes under PCI's type and subtype, where a PCI node has two.
  for (const char* Text : {
           "",
           "PciRoot(0x0)/Pci(0x1,0x0)/Serial(0x0)/Uart(DEFAULT,DEFAULT,D,D)/VenVt100(),PcieRoot(0x1)/AcpiAdr(0x1,0x2)",
           "PcCard(0x1)/Ctrl(0x2)/BMC(0x1,0xCA2)/Acpi(0x12348000,0x0)/AcpiExp(PNP0A08,PNP0A03,east)",
           "Scsi(0x1,0x2)/Fibre(0x3,0x4)/FibreEx(0x0102030405060708,0x0000000000000001)/I1394(00000000000000AB)",
           "USB(0x1,0x2)/UsbClass(0x1,0x2,0x42,0x4,0x5)/UsbIrdaBridge(0x1,0x2,0x3)/UsbWwid(0x1,0x2,0x3,\"S,1\")/"
           "Unit(0x4)",
           "SasEx(0x0000000000000001,0x0000000000000002,0x3,NoTopology,0,0,0)/I2O(0x1)/UFS(0x1,0x2)/SD(0x3)/eMMC(0x4)",
           "MAC(0102030405060708091011121314151617181920212223242526272829303132,0x20)/Wi-Fi(home)",
           "Bluetooth(0102030405A6)/BluetoothLE(0102030405A6,0x1)/Dns(1.1.1.1,8.8.8.8)/Uri(http://a/b,c)/Uri()",
           "HD(1,GPT,01234567-89AB-CDEF-0123-456789ABCDEF,0x22,0x33)/CDROM(0x1,0x2,0x3)/HD(2,0,0,0x1,0x2)/dir/file",
           "Fv(01234567-89AB-CDEF-0123-456789ABCDEF)/FvFile(01234567-89AB-CDEF-0123-456789ABCDEF)/Offset(0x1,0x2)",
           "RamDisk(0x1,0x2,3,01234567-89AB-CDEF-0123-456789ABCDEF)/BBS(HD,First disk,0x1)",
           "Msg(99,0102)/MediaPath(77)/Path(42,1,FF)",
           // Too short, too long, and without its texts: none can take its own form.
           "HardwarePath(1,01)/HardwarePath(1,010203)/AcpiPath(2,000000000000000000000000)",
       })
    EXPECT_EQ(Show(OrEmpty(Read(Text))), Text);
}

TEST_F(DevicePathText, ReadsDefaultsAndLooseSpellings) {
  // The expected text is the full form, so it shows what was filled in. An empty Uart() means
  // 115200 and 8, which differs from the word DEFAULT in the test above: that one comes back as
  // DEFAULT.
  for (auto [Text, Full] : std::initializer_list<std::pair<const char*, const char*>>{
           {"/Pci(31, 0X2)/", "Pci(0x1F,0x2)"},
           {"Acpi(pnp0a03)", "PciRoot(0x0)"},
           {"Uart()/Sata(1)/UsbHub()", "Uart(115200,8,D,D)/Sata(0x1,0xFFFF,0x0)/UsbHub(0xFFFF,0xFFFF,0xFF,0xFF)"},
           {"IPv4(1.2.3.4)", "IPv4(1.2.3.4,UDP,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)"},
           {"Dns(fe80::1)", "Dns(FE80:0000:0000:0000:0000:0000:0000:0001)"},
       })
    EXPECT_EQ(Show(OrEmpty(Read(Text))), Full);
}

TEST_F(DevicePathText, DisplayFormsAndShortcutsAreOnlyOnRequest) {
  auto Path =
      Read("Ata(Primary,Slave,0x1)/IPv4(1.2.3.4,TCP)/HD(1,MBR,0xAB,0x1,0x2)/AcpiEx(PNP0501,0,0x2,COM,,)/VenUtf8()");
  ASSERT_OK(Path);
  // The display form drops arguments, such as the start and size of the partition, and prefers the
  // string COM to PNP0501. With shortcuts off, VenUtf8 is spelled out as its GUID.
  EXPECT_EQ(Show(*Path, true, false),
            "Ata(0x1)/IPv4(1.2.3.4)/HD(1,MBR,0x000000AB)/AcpiEx(COM,0,0x2)/"
            "VenMsg(AD15A0D6-8BEC-4ACF-A073-D01DE77E2D88)");
}

TEST_F(DevicePathText, MalformedTextIsRefused) {
  // Among the reasons: 0x100 does not fit a byte, ABC has an odd number of hex digits, "::" may
  // stand once in an address, and Path(127,255) would be an end node in the middle of the path.
  for (const char* Text : {"Pci(0x100,0)", "Pci(1,2,3)", "Pci(x)", "Pci(1", "VenHw(1234)", "Msg(1,ABC)", "IPv4(1.2.3)",
                           "IPv4(1.2.3.256)", "IPv6(1::2::3)", "HD(1,7)", "Path(127,255)", "Acpi(P_P0A03)"})
    EXPECT_EQ(Read(Text).Status(), EFI_INVALID_PARAMETER) << Text;
  // As a file name this takes 80000 bytes, more than a node's 16-bit length can hold.
  EXPECT_EQ(Read(std::string(40000, 'a')).Status(), EFI_INVALID_PARAMETER);
}

}  // namespace

// What the Shell's library makes of the handle database: numbers, relations, protocol names and mapping names.
#include "shell/lib/devices/handles.h"

#include <gmock/gmock.h>

#include <deque>

#include "firmware/host/text.h"
#include "platform/base/device_path_text.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/driver_model.h"
#include "platform/uefi/usb.h"
#include "shell/lib/files/consistent_names.h"
#include "shell/lib/protocols/protocol_names.h"
#include "tests/fixture/fixture.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Builds small handle databases in a machine without volumes and checks what the Shell's library
// reads out of them. The fixtures install protocols that outlast the call, open them as drivers
// would, and release the library's handle numbers and protocol names after each test. The first
// tests cover numbers, relations and names; the later ones derive mapping names from device paths,
// where the disks installed beforehand decide which controllers have a number.
constexpr EFI_GUID Bus = "11111111-0000-0000-0000-000000000000"_guid;
constexpr EFI_GUID Port = "22222222-0000-0000-0000-000000000000"_guid;

class Handles : public MachineTest {
 protected:
  Handles() : MachineTest({.Volumes = 0}) {}
  // This body runs before the base class's destructor, so the library's lists go first and the
  // machine after them.
  ~Handles() override {
    ReleaseHandleIndexes();
    ReleaseProtocolNames();
  }

  // A null handle makes a new one; any other gains the protocol. Keep lets the protocol stay when
  // the local guard goes out of scope, so the returned handle remains usable.
  EFI_HANDLE Install(const EFI_GUID& Protocol, EFI_HANDLE Handle = nullptr, const void* Interface = nullptr) {
    auto Installed = InstalledProtocol::Install(Handle, Protocol, Interface).value();
    Handle = Installed.Handle();
    Installed.Keep();
    return Handle;
  }

  // The drivers share one binding and differ only in their handles.
  EFI_HANDLE AddDriver() { return Install(EFI_DRIVER_BINDING_PROTOCOL::Guid, nullptr, &Binding); }

  static void Open(EFI_HANDLE Handle, const EFI_GUID& Protocol, EFI_HANDLE Agent, EFI_HANDLE For, uint32_t Attributes) {
    void* Interface;
    EXPECT_OK(BootServices->OpenProtocol(Handle, &Protocol, &Interface, Agent, For, Attributes));
  }

  static std::vector<EFI_HANDLE> Listed(Result<Vector<EFI_HANDLE>> List) {
    return {List.value().begin(), List.value().end()};
  }

  EFI_DRIVER_BINDING_PROTOCOL Binding{};
};

TEST_F(Handles, NumbersStayAndAreNeverGivenTwice) {
  auto Passing = InstalledProtocol::Install(nullptr, Bus, nullptr).value();
  size_t Count = ListAllHandles().value().size();
  // Numbers start at 1, so the newest of Count handles has the number Count.
  EXPECT_EQ(GetIndexOfHandle(Passing.Handle()).value(), Count);
  EXPECT_EQ(GetHandleByIndex(Count).value(), Passing.Handle());

  EFI_HANDLE Later = Install(Bus);
  // A new handle has no number until one is asked for: Count + 1 is not found here, and the next
  // line assigns it.
  EXPECT_EQ(GetHandleByIndex(Count + 1).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(GetIndexOfHandle(Later).value(), Count + 1);

  // Uninstalling its only protocol ends the handle, so the value is kept first. The number Count
  // is then not used again: the next handle gets Count + 2. A handle that is gone yields 0, which
  // is no valid number.
  EFI_HANDLE Gone = Passing.Handle();
  ASSERT_OK(Passing.Uninstall());
  EXPECT_EQ(GetHandleByIndex(Count).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(GetIndexOfHandle(Gone).value(), 0U);
  EXPECT_EQ(GetIndexOfHandle(Install(Bus)).value(), Count + 2);
  EXPECT_EQ(GetHandleByIndex(0).Status(), EFI_NOT_FOUND);
}

TEST_F(Handles, RelationsFollowWhoOpenedWhat) {
  EFI_HANDLE BusDriver = AddDriver(), PortDriver = AddDriver();
  // The order of creation matters, as the checks below list the two drivers, Controller and Child
  // in that order. Controller carries both protocols, Child only Port.
  EFI_HANDLE Controller = Install(Port, Install(Bus)), Child = Install(Port);
  Open(Controller, Bus, BusDriver, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  Open(Controller, Bus, BusDriver, Child, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  // A second open for the same child, which must still be listed as a child only once.
  Open(Controller, Port, BusDriver, Child, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  Open(Child, Port, PortDriver, Child, EFI_OPEN_PROTOCOL_BY_DRIVER);

  auto Relations = [&](EFI_HANDLE Driver, EFI_HANDLE Of) {
    std::vector<HANDLE_RELATION> Bits;
    for (RELATED_HANDLE Entry : ComputeHandleRelations(Driver, Of).value()) Bits.push_back(Entry.Relations);
    // Handles that the machine made itself come first and are dropped.
    return std::vector(Bits.end() - 4, Bits.end());
  };
  EXPECT_THAT(Relations(nullptr, nullptr), ElementsAre(0x004, 0x004, 0, 0));
  // BusDriver opened for a child as well as for the controller and shows 0x01C; PortDriver, with a
  // BY_DRIVER open alone, shows 0x00C below. Child has 0x900 as the child of BusDriver but 0x500
  // as the controller of PortDriver.
  EXPECT_THAT(Relations(BusDriver, nullptr), ElementsAre(0x01C, 0x004, 0x500, 0x900));
  EXPECT_THAT(Relations(PortDriver, nullptr), ElementsAre(0x004, 0x00C, 0, 0x500));
  EXPECT_THAT(Relations(nullptr, Controller), ElementsAre(0x01C, 0x004, 0x500, 0x900));
  EXPECT_THAT(Relations(nullptr, Child), ElementsAre(0x004, 0x00C, 0x300, 0x500));
  EXPECT_THAT(Relations(PortDriver, Controller), ElementsAre(0x01C, 0x004, 0x500, 0));

  EXPECT_THAT(Listed(CollectChildControllers(Controller)), ElementsAre(Child));
  EXPECT_THAT(Listed(CollectChildControllers(Child)), IsEmpty());
  // A controller without children gives an empty list, a driver's handle an error.
  EXPECT_EQ(CollectChildControllers(BusDriver).Status(), EFI_NOT_FOUND);
  EXPECT_THAT(Listed(CollectHandlesForProtocolList({Bus, Port})), ElementsAre(Controller, Child));
  for (HANDLE_RELATION Wanted : {0x001, 0x1000, 0x800})
    EXPECT_EQ(QueryRelatedHandles(nullptr, Controller, Wanted).Status(), EFI_INVALID_PARAMETER);
}

TEST_F(Handles, ADriversNameFallsBackToTheOlderProtocol) {
  // The newer protocol is present but refuses to answer, so the name must come from the older one,
  // whose three-letter language codes run together: engfra is eng and fra.
  EFI_COMPONENT_NAME2_PROTOCOL Mute{.GetDriverName = Always<EFI_UNSUPPORTED>, .SupportedLanguages = "en"};
  auto Tell = [](EFI_COMPONENT_NAME_PROTOCOL*, const char* Language, const char16_t** Name) {
    *Name = AsciiView{Language} == "fra" ? u"Pilote" : u"Driver";
    return EFI_SUCCESS;
  };
  EFI_COMPONENT_NAME_PROTOCOL Older{.GetDriverName = Tell, .SupportedLanguages = "engfra"};
  EFI_HANDLE Driver = Install(Mute.Guid, nullptr, &Mute);
  EXPECT_EQ(GetDriverNameForHandle(Driver).Status(), EFI_NOT_FOUND);
  Install(Older.Guid, Driver, &Older);
  EXPECT_TRUE(GetDriverNameForHandle(Driver).value() == u"Driver");
  EXPECT_TRUE(GetDriverNameForHandle(Driver, "fra").value() == u"Pilote");
}

TEST_F(Handles, ProtocolsHaveNamesAndTakeNewOnes) {
  LoadServices();
  EXPECT_EQ(ToUtf8(GetProtocolDisplayName(EFI_VT_100_PLUS_GUID).value()), "DevicePathVT100+");
  EXPECT_EQ(FindProtocolGuidByName(u"devicepath").value(), EFI_DEVICE_PATH_PROTOCOL::Guid);
  EXPECT_EQ(FindProtocolGuidByName(u"Pcd").value(), "11B34006-D85B-4D0A-A290-D5A571310EF7"_guid);
  // The status-code runtime protocol of PI, and the smart card reader of UEFI.
  EXPECT_EQ(ToUtf8(GetProtocolDisplayName("D2B2B828-0826-48A7-B3DF-983C006024F0"_guid).value()), "StatusCode");
  EXPECT_EQ(FindProtocolGuidByName(u"smartcardreader").value(), "2A4D1ADF-21DC-4B81-A42F-8B8EE2380060"_guid);
  EXPECT_EQ(GetProtocolDisplayName(Bus).Status(), EFI_NOT_FOUND);
  // Counted before any name is added, so a change to the built-in names changes this number.
  EXPECT_EQ(ListKnownProtocolGuids().value().size(), 299U);

  ASSERT_OK(AddProtocolName(Bus, u"MyBus"));
  ASSERT_OK(AddProtocolName(Port, u"MyPort"));
  // A GUID takes no second name, whether its first was added or built in.
  EXPECT_EQ(AddProtocolName(Bus, u"Again").Status(), EFI_ACCESS_DENIED);
  EXPECT_EQ(AddProtocolName(EFI_BLOCK_IO_PROTOCOL::Guid, u"Disk").Status(), EFI_ACCESS_DENIED);
  EXPECT_EQ(FindProtocolGuidByName(u"mybus").value(), Bus);
  EXPECT_EQ(ToUtf8(GetProtocolDisplayName(Port).value()), "MyPort");
  EXPECT_EQ(ListKnownProtocolGuids().value().back(), Port);
}

class ConsistentNames : public Handles {
 protected:
  EFI_HANDLE AddDisk(StringView Text) {
    // The handle database keeps a raw pointer to the path, so its owner must live on; a deque
    // leaves its elements in place as it grows.
    Paths.push_back(DevicePathFromText(Text).value());
    return Install(EFI_BLOCK_IO_PROTOCOL::Guid, Install(EFI_DEVICE_PATH_PROTOCOL::Guid, nullptr, Paths.back().Raw()));
  }

  static std::string NameOf(StringView Text) {
    auto Table = BuildConsistentMapTable().value();
    return ToUtf8(OrEmpty(BuildConsistentMapName(DevicePathFromText(Text).value(), Table)));
  }

  std::deque<DevicePath> Paths;
};

TEST_F(ConsistentNames, TranscribeTheNodesBehindTheControllersNumber) {
  // Controllers are numbered by their sorted paths: Pci(1,0) is 0 although it is added later, and
  // its two disks share that number. Pci(3,0) has no disk and so no name.
  AddDisk(u"PciRoot(0)/Pci(2,0)/Scsi(0,0)");
  AddDisk(u"PciRoot(0)/Pci(1,0)/Sata(0)");
  AddDisk(u"PciRoot(0)/Pci(1,0)/Sata(1)");
  // Behind the controller's number the values alternate between letters and decimal digits, the
  // letters counting in base 25 from a as 0. Scsi(25,24) gives ba and 24, partition 2 is c,
  // CDROM(1) is 1 and partition 3 is d.
  for (auto [Nodes, Name] : std::initializer_list<std::pair<std::u16string, const char*>>{
           {u"Pci(1,0)/Sata(0,0xFFFF,0)/HD(1,MBR)", "HD0a65535a1:"},
           {u"Pci(2,0)", "F1:"},
           {u"Pci(2,0)/Scsi(25,24)/HD(2,MBR)/CDROM(1)/HD(3,MBR)", "CD1ba24c1d:"},
           {u"Pci(1,0)/Floppy(1)/Ata(Secondary,Slave)/HD(0,MBR)", "FP0b3a:"},
           {u"Pci(1,0)/Unit(0)/I1394(1F)/MAC(09AF00000001)", "F0a1615ajkpaaaaaaab:"},
           {u"Pci(1,0)/IPv4(10.0.2.2,TCP,DHCP,1.0.0.15)/iSCSI(a)", "F0abaaaaap0akaaacac0:"},
           {u"Pci(1,0)/VenMedia(00000000-0000-0000-0000-0000000000F1)", "F0aaaaaaaaaaaaaaaaaaaaaaaaaaaaaapb:"},
           {u"Pci(3,0)/Sata(0)", ""},
           {u"Serial(0)/Pci(1,0)", ""},
           {u"Pci(1,0)/USB(0,0)", ""},
       })
    EXPECT_EQ(NameOf(u"PciRoot(0)/" + Nodes), Name);
}

TEST_F(ConsistentNames, AUsbDeviceTellsItsKindOfMedium) {
  static uint8_t SubClass;
  auto Describe = [](EFI_USB_IO_PROTOCOL*, EFI_USB_INTERFACE_DESCRIPTOR* Interface) {
    *Interface = {.InterfaceClass = 8, .InterfaceSubClass = SubClass};
    return EFI_SUCCESS;
  };
  EFI_USB_IO_PROTOCOL Usb{.UsbGetInterfaceDescriptor = Describe};
  Install(Usb.Guid, AddDisk(u"Pci(1,0)/USB(2,0)"), &Usb);
  // In 0c0b, 0 is the controller, c is port 2, 0 the interface and b partition 1. Only the
  // subclass changes the two letters in front.
  for (auto [Kind, Name] : {std::pair{2, "CD0c0b:"}, {4, "FP0c0b:"}, {6, "HD0c0b:"}}) {
    SubClass = Kind;
    EXPECT_EQ(NameOf(u"Pci(1,0)/USB(2,0)/HD(1,MBR)"), Name);
  }
}

TEST_F(ConsistentNames, PathsAreSortedByTheirText) {
  for (StringView Text : {u"Pci(2,0)", u"b", u"Pci(0x10,0)", u"A"}) Paths.push_back(DevicePathFromText(Text).value());
  std::vector<DevicePathView> Sorted(Paths.begin(), Paths.end());
  ASSERT_OK(SortDevicePathTable(Sorted));
  // The order is that of text, not of numbers: 0x10 comes before 2. Case does not count, or b
  // would come behind Pci.
  EXPECT_TRUE((Sorted == std::vector<DevicePathView>{Paths[3], Paths[1], Paths[2], Paths[0]}));
}

}  // namespace

// The device manager, with the real network drivers and with form sets made for the test.
#include "firmware/host/network/network_card.h"
#include "firmware/host/network/simulated_wire.h"
#include "frontpage/device_manager_text.h"
#include "hii/form_set.h"
#include "platform/base/hii_reader.h"
#include "platform/uefi/ip4.h"
#include "platform/uefi/pci_io.h"
#include "tests/frontpage/setup/setup_test.h"

namespace {

using DeviceManager = SetupTest;

// A form set whose title is "Devices List", whatever its class.
constexpr EFI_GUID SampleGuid = "7C0F4E1B-52D9-4B6A-9E35-1A8D6C2F70B4"_guid;
// Publishes small form sets on chosen handles, or adds a network card to the machine, and then
// walks the device manager's pages to see where each form set is listed. The form sets are built
// at compile time from one helper and differ only in their classes; all show the same title, so a
// row is told apart by the page that it is on. The first test also measures the manager's package
// list to see that repeated visits do not make it grow.
constexpr auto SampleForms(const auto& Classes) {
  using namespace DeviceManagerText;
  return Ifr::FormSet(SampleGuid, DevicesHeading, Blank, Classes, Ifr::Form(1, MissingString));
}
// The setup class comes second, so a lookup that stops at the first class would miss this form
// set.
constexpr auto SetupForms = Ifr::Package(SampleForms(std::array{SampleGuid, EFI_HII_PLATFORM_SETUP_FORMSET_GUID}));
constexpr auto GuestForms = Ifr::Package(SampleForms("B2DEDC91-D59F-48D2-898A-12490C74A4E0"_guid));
constexpr FORM_SET_DECLARATION SetupSample{SampleGuid, SampleGuid, SetupForms, DeviceManagerText::Messages};
constexpr FORM_SET_DECLARATION GuestSample{SampleGuid, SampleGuid, GuestForms, DeviceManagerText::Messages};

constexpr EFI_GUID DeviceManagerGuid = "3EBFA8E6-511D-4B5B-A95F-FB38260F1C27"_guid;

// Of the package list of a form set, as the HII database holds it now.
size_t PackageListSize(const EFI_GUID& FormSet) {
  // Exports each list anew, so the size includes strings added since the form set was published; 0
  // means that no list has this GUID.
  auto* Database = *LocateProtocol<EFI_HII_DATABASE_PROTOCOL>();
  for (EFI_HII_HANDLE Handle : *ListPackageLists(*Database, EFI_HII_PACKAGE_TYPE_ALL)) {
    auto List = *ExportPackageList(*Database, Handle);
    if (ReadAt<EFI_HII_PACKAGE_LIST_HEADER>(List)->PackageListGuid == FormSet) return List.size();
  }
  return 0;
}

struct SAMPLE : FormSet {
  using FormSet::FormSet;
  EFI_STATUS Callback(EFI_BROWSER_ACTION, EFI_QUESTION_ID, EFI_IFR_TYPE_VALUE*, EFI_BROWSER_ACTION_REQUEST*) override {
    return EFI_UNSUPPORTED;
  }
};

TEST_F(DeviceManager, ListsSetupFormSetsAndGathersThoseOfAPciFunctionUnderItsPorts) {
  LoadServices();
  SAMPLE Plain{SetupSample}, Guest{GuestSample}, OnFunction{SetupSample};
  ASSERT_OK(Plain.Publish());
  ASSERT_OK(Guest.Publish(*DevicePathFromText(u"Ctrl(1)")));
  ASSERT_OK(OnFunction.Publish(*DevicePathFromText(u"PciRoot(0)/Pci(3,0)")));
  // PCI I/O on the form set's handle and the open by child controller make the MAC handle a child
  // of that function.
  EFI_PCI_IO_PROTOCOL Pci{};
  auto Function = *InstalledProtocol::Install<EFI_PCI_IO_PROTOCOL>(OnFunction.Handle(), &Pci);
  auto Path = *DevicePathFromText(u"PciRoot(0)/Pci(3,0)/MAC(0011223344AB,1)");
  auto Port = *InstalledProtocol::Install<EFI_DEVICE_PATH_PROTOCOL>(nullptr, Path.Raw());
  auto Child = *OpenedProtocol<EFI_PCI_IO_PROTOCOL>::Open(Function.Handle(), Port.Handle(),
                                                          EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);

  Start("Foyer");
  User.Select("Device Manager");
  // Three form sets share this title, but one row is expected: Plain's. Guest has another class,
  // and OnFunction is found under its port.
  EXPECT_THAT(User.Rows(), ElementsAre("Devices List", "Network Device List"));
  Walk({"Network Device List", "MAC:00:11:22:33:44:AB", "Devices List"});
  EXPECT_EQ(User.Title(), "Missing String");

  // A page that is entered again and again writes its strings over those of the last time.
  User.Back();
  User.Back();
  // Taken after the first visit, so the strings that the port's page needs are already in the list
  // and further visits must add none.
  size_t Size = PackageListSize(DeviceManagerGuid);
  for (int Visit = 0; Visit < 3; ++Visit) {
    User.Select("MAC:00:11:22:33:44:AB");
    EXPECT_THAT(User.Rows(), ElementsAre("Devices List"));
    User.Back();
  }
  EXPECT_EQ(PackageListSize(DeviceManagerGuid), Size);

  // The form set of the other class has asked for a place in the boot maintenance manager.
  for (int Step = 0; Step < 2; ++Step) User.Back();
  Walk({"Boot Maintenance Manager", "Devices List"});
  EXPECT_EQ(User.Title(), "Missing String");
}

TEST_F(DeviceManager, AVlanThatIsAddedBecomesAnInterfaceWithItsOwnForm) {
  Machine().Add<NetworkCard>(std::make_shared<SimulatedWire>());
  LaunchFoyer();
  Walk({"Device Manager", "Network Device List"});
  auto Devices = User.Rows();
  ASSERT_THAT(Devices, ElementsAre(testing::MatchesRegex("MAC(:[0-9A-F]{2}){6}")));
  User.Select(Devices[0]);
  EXPECT_EQ(User.Title(), "Network Device " + Devices[0]);
  EXPECT_THAT(User.Rows(), testing::IsSupersetOf({"VLAN Configuration", "IPv4 Network Configuration"}));

  Walk({"VLAN Configuration", "Enter Configuration Menu"});
  // 26 is 0x1A, which the new interface's row shows as the suffix \001A.
  User.Set("VLAN ID", "26");
  User.Select("Add VLAN");
  // From the configuration menu back over the VLAN page, the device and the device list to the
  // device manager, so that the list is entered afresh.
  for (int Step = 0; Step < 4; ++Step) User.Back();
  EXPECT_EQ(HandlesWith(EFI_IP4_CONFIG2_PROTOCOL::Guid)->size(), 2u);

  User.Select("Network Device List");
  EXPECT_THAT(User.Rows(), ElementsAre(Devices[0], Devices[0] + "\\001A"));
  User.Select("\\001A");
  EXPECT_THAT(User.Rows(), ElementsAre("IPv4 Network Configuration"));
  User.Select("IPv4 Network Configuration");
  EXPECT_TRUE(User.Sees("Configured"));
}

}  // namespace

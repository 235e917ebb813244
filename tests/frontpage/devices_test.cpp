// Foyer and the machine's devices: their automatic boot options, the consoles, and the health of their drivers.
#include "firmware/services/hii/services.h"
#include "frontpage/boot_manager_text.h"
#include "frontpage/bootoption/connect.h"
#include "frontpage/bootoption/consoles.h"
#include "frontpage/bootoption/description.h"
#include "frontpage/bootoption/driver_health.h"
#include "frontpage/bootoption/enumerate.h"
#include "frontpage/front_page_text.h"
#include "hii/form_set.h"
#include "platform/uefi/disk_info.h"
#include "platform/uefi/driver_health.h"
#include "platform/uefi/driver_model.h"
#include "platform/uefi/dxe_services.h"
#include "platform/uefi/nvme.h"
#include "platform/uefi/pci_io.h"
#include "shell/lib/hii_package.h"
#include "tests/fixture/forms.h"
#include "tests/frontpage/boot_fixture.h"

namespace {

// Takes the controllers whose path starts with "Pci", and notes each start as "controller>remaining path".
struct FAKE_DRIVER : EFI_DRIVER_BINDING_PROTOCOL {
  FAKE_DRIVER() : EFI_DRIVER_BINDING_PROTOCOL{Thunk<&FAKE_DRIVER::Supports>, Thunk<&FAKE_DRIVER::OnStart>} {
    ImageHandle = DriverBindingHandle = ThisImage;
  }

  EFI_STATUS Supports(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) {
    return TextFrom(TRY(DevicePathOf(Controller))).starts_with("Pci") ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }
  EFI_STATUS OnStart(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL* Rest) {
    Starts.push_back(TextFrom(*DevicePathOf(Controller)) + ">" +
                     (Rest ? TextFrom(*DevicePathView::From(Rest)) : "all"));
    return EFI_SUCCESS;
  }

  Texts Starts;
};

class Devices : public BootTest {
 protected:
  Devices() : BootTest(0) {}

  static std::string Describe(EFI_HANDLE Device) { return ToUtf8(BuildBootDescription(Device).value()); }
  static std::string PathsIn(StringView Variable) { return TextFrom(*DevicePathView::Parse(*ReadVariable(Variable))); }

  FAKE_DISK Fixed, Removable{true}, Partition{false, true};
  FAKE_LOADER Loader;
};

TEST_F(Devices, AreNamedByTheirPaths) {
  for (auto [Path, Disk, Name] : {std::tuple{"Acpi(PNP0604,0)", &Removable, "Floppy"},
                                  {"Pci(1,0)/Ctrl(0)", &Removable, "Removable Disk"},
                                  {"Pci(1,0)/Ctrl(1)/Scsi(0,0)", &Fixed, "Hard Drive"},
                                  {"Pci(2,0)/Scsi(0,0)", &Fixed, "SCSI Device"},
                                  {"Pci(2,0)/USB(0,0)/Unit(1)/Unit(2)", &Fixed, "USB Device"},
                                  {"Pci(2,0)/Sata(0,0,0)", &Removable, "DVD/CDROM"},
                                  {"Pci(2,0)/Sata(1,0,0)", &Fixed, "Hard Drive"},
                                  {"Pci(2,0)/USB(0,0)/Pci(0,0)", &Fixed, "Misc Device"}})
    EXPECT_EQ(Describe(Plug(Path, *Disk)), std::string{"UEFI "} + Name) << Path;

  for (auto [Path, Name] : {std::pair{"MAC(001122AABBCC,1)", "PXEv4 (MAC:001122AABBCC)"},
                            {"MAC(001122AABBCC,1)/IPv6(::)", "PXEv6 (MAC:001122AABBCC)"},
                            {"MAC(001122AABBCC,1)/Vlan(5)/IPv4(0.0.0.0)/Uri()", "HTTPv4 (MAC:001122AABBCC VLAN5)"},
                            {"MAC(001122AABBCC,1)/Wi-Fi(a)/IPv6(::)/Dns(::1)/Uri()", "HTTPv6 (MAC:001122AABBCC)"},
                            {"Pci(3,0)/Diagnostics", "Diagnostics"}})
    EXPECT_EQ(Describe(Plug(Path, Loader)), std::string{"UEFI "} + Name) << Path;
}

void Fill(void* Answer, size_t Offset, std::string_view Text) {
  Text.copy(static_cast<char*>(Answer) + Offset, Text.size());
}

TEST_F(Devices, AreNamedByWhatTheySay) {
  EFI_DISK_INFO_PROTOCOL Ata{.Interface = EFI_DISK_INFO_AHCI_INTERFACE_GUID, .Identify = [](auto*, void* Data, auto*) {
                               Fill(Data, 20, "                NS21junk");
                               Fill(Data, 54, "iDks1   BT                              junk");
                               return EFI_SUCCESS;
                             }};
  EFI_DISK_INFO_PROTOCOL Scsi{.Interface = EFI_DISK_INFO_SCSI_INTERFACE_GUID, .Inquiry = [](auto*, void* Data, auto*) {
                                Fill(Data, 8, "Maker   Array           1.00");
                                return EFI_SUCCESS;
                              }};
  EFI_DISK_INFO_PROTOCOL Card{.Interface = EFI_DISK_INFO_SD_MMC_INTERFACE_GUID};
  EFI_NVM_EXPRESS_PASS_THRU_PROTOCOL Nvme{.PassThru = [](auto*, uint32_t, auto* Packet, EFI_EVENT) {
    if (Packet->NvmeCmd->Cdw0 != 6 || Packet->NvmeCmd->Cdw10 != 1 || Packet->TransferLength != 4096)
      return EFI_UNSUPPORTED;
    Fill(Packet->TransferBuffer, 4, "S1                   Fast  Disk                             junk");
    return EFI_SUCCESS;
  }};
  FAKE_USB Stick{{" Maker ", "Stick"}}, Nameless{{}};
  Plug("Pci(9,0)", Nvme);

  EXPECT_EQ(Describe(Plug("Pci(9,0)/NVMe(0x1,00-00-00-00-00-00-00-00)")), "UEFI Fast Disk S1 1");
  EXPECT_EQ(Describe(Plug("Pci(2,0)", Scsi)), "UEFI Maker Array ");
  EXPECT_EQ(Describe(Plug("Pci(3,0)/eMMC(0)/Ctrl(0)", Card)), "UEFI eMMC Device");
  EXPECT_EQ(Describe(Plug("USB(1,0)", Stick, Scsi)), "UEFI Maker Stick ");
  EXPECT_EQ(Describe(Plug("USB(2,0)", Nameless)), "UEFI USB Device");
  EXPECT_EQ(Describe(Plug("Pci(1,0)", Ata)), "UEFI Disk 1 TB SN12");
}

TEST_F(Devices, EachHasOneAutomaticOptionWhileItIsThere) {
  Add(Option("Mine", "USB(2,0)"));
  Plug("MAC(001122AABBCC,1)", Loader);
  Plug("Sata(0,0,0)", Fixed);
  Plug("Sata(0,0,0)/HD(1,MBR,1,1,1)", Partition);
  Plug("USB(1,0)", Removable);
  Plug("USB(2,0)", Removable);
  EFI_HANDLE Third = Plug("USB(3,0)", Removable);
  ASSERT_OK(RefreshBootOptions());
  Texts Expected{"Mine",
                 "UEFI USB Device",
                 "UEFI USB Device 2",
                 "UEFI USB Device 3",
                 "UEFI Hard Drive",
                 "UEFI Non-Block Boot Device",
                 "UEFI PXEv4 (MAC:001122AABBCC)"};
  EXPECT_EQ(Descriptions(), Expected);

  auto Legacy = Option("Legacy", "BBS(HD,disk,0)");
  Legacy.OptionalData = std::move(ReadLoadOption(u"Boot0001")->OptionalData);
  Add(std::move(Legacy));
  ASSERT_OK(BootServices->UninstallProtocolInterface(Third, &FAKE_DISK::Guid, &Removable));
  ASSERT_OK(RefreshBootOptions());
  EXPECT_EQ(BootOrder(), (Numbers{0, 1, 2, 4, 5, 6, 7}));
  EXPECT_FALSE(Exists(u"Boot0003"));
}

TEST_F(Devices, KeepTheirOptionsWhenMemoryRunsOut) {
  FAKE_USB Stick{{"Maker", "Stick", "1"}};
  SweepFaults(
      {.Prepare =
           [&] {
             Plug("USB(1,0)", Removable, Stick);
             ASSERT_OK(RefreshBootOptions());
           },
       .Work = [] { Ignore(RefreshBootOptions()); },
       .Verify = [](bool) { EXPECT_EQ(Descriptions(), (Texts{"UEFI Maker Stick 1", "UEFI Non-Block Boot Device"})); }});
}

TEST_F(Devices, ConsolesAreConnectedAndThoseThatAreGoneAreDropped) {
  EXPECT_EQ(ConnectConsoleVariables().Status(), EFI_DEVICE_ERROR);

  FAKE_DRIVER Driver;
  Install(Driver, ThisImage);
  EFI_PCI_IO_PROTOCOL UsbHost{.Pci{.Read = [](auto*, auto, uint32_t Offset, size_t Count, void* Buffer) {
                                CopyBytes(WritableBytesAt(Buffer, Count),
                                          BytesOf("012345678\x30\x03\x0C").subspan(Offset));
                                return EFI_SUCCESS;
                              }}};
  Plug("Pci(1,0)");
  Plug("Pci(2,0)", UsbHost);
  const std::string Display = "Pci(0x1,0x0)/Ctrl(0x0)/AcpiAdr(0x80010100)";
  const std::string Keyboard = TextFrom(PathFrom("UsbClass(0xFFFF,0xFFFF,3,1,1)"));
  Put(ConOutVariable, PathFrom("Pci(7,0)," + Display).Whole());
  Put(ConInVariable, PathFrom(Keyboard).Whole());
  Put(ErrOutVariable, PathFrom("Pci(7,0)").Whole());

  EXPECT_OK(ConnectConsoleVariables());
  EXPECT_EQ(Driver.Starts, (Texts{"Pci(0x1,0x0)>", "Pci(0x1,0x0)>all", "Pci(0x2,0x0)>" + Keyboard}));
  EXPECT_EQ(PathsIn(ConOutVariable), Display);
  EXPECT_EQ(PathsIn(ConInVariable), Keyboard);
  EXPECT_FALSE(Exists(ErrOutVariable));
}

TEST_F(Devices, TheSystemTableGetsOnlyTheConsolesThatItLacks) {
  static EFI_SIMPLE_TEXT_OUTPUT_MODE Mode;
  Mode = {.Mode = -1};
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Serial{
      .SetMode = [](auto*, size_t Number) { return Mode.Mode = Number, EFI_SUCCESS; }, .Mode = &Mode};
  EFI_HANDLE Port = Plug("Pci(1,0)", Serial);
  for (StringView Variable : {ConOutVariable, ErrOutVariable}) Put(Variable, PathFrom("Pci(1,0)").Whole());
  SystemTable->StandardErrorHandle = nullptr;

  EXPECT_OK(ConnectConsoleVariables());
  EXPECT_NE(SystemTable->ConOut, &Serial);
  EXPECT_EQ(SystemTable->StdErr, &Serial);
  EXPECT_EQ(SystemTable->StandardErrorHandle, Port);
  EXPECT_EQ(Mode.Mode, 0);
  uint32_t Crc = SystemTable->Hdr.CRC32;
  UpdateTableHeaderCrc(SystemTable->Hdr);
  EXPECT_EQ(SystemTable->Hdr.CRC32, Crc);
}

TEST_F(Devices, TheDispatcherIsAskedForMissingDriversButNotForever) {
  static std::function<void()> OnDispatch;
  DXE_SERVICES Services{.Dispatch = [] { return OnDispatch(), EFI_SUCCESS; }};
  ASSERT_OK(BootServices->InstallConfigurationTable(&DXE_SERVICES_TABLE_GUID, &Services));
  Plug("Pci(1,0)");
  EFI_HANDLE Child = nullptr;
  OnDispatch = [&] { Child = Child ? Child : Plug("Pci(1,0)/Scsi(0,0)"); };
  auto Reached = ConnectAlongDevicePath(PathFrom("Pci(1,0)/Scsi(0,0)"));
  EXPECT_EQ(Reached.value(), Child);
  EXPECT_EQ(ConnectAlongDevicePath(PathFrom("Pci(1,0)/Scsi(1,0)")).Status(), EFI_NOT_FOUND);
  ConnectAllControllers();
}

// A driver with one controller, whose repair leads to another state, and a form for its configuration.
class Health : public Devices, public EFI_DRIVER_HEALTH_PROTOCOL {
 protected:
  Health() : EFI_DRIVER_HEALTH_PROTOCOL{Thunk<&Health::OnGetStatus>, Thunk<&Health::OnRepair>} {
    EXPECT_OK(InstallHiiServices());
    EXPECT_OK(Form.Publish());
    // Foyer's own texts, as while it shows its forms.
    FoyerTexts =
        RegisteredMessages::Register(FrontPageText::Messages, "6D2F1A0C-3B47-4E58-9A61-7C8E0F2B4D13"_guid).value();
    Install(static_cast<EFI_DRIVER_HEALTH_PROTOCOL&>(*this));
  }

  void Treat(EFI_DRIVER_HEALTH_STATUS First, EFI_DRIVER_HEALTH_STATUS Then = EfiDriverHealthStatusHealthy) {
    State = First;
    AfterRepair = Then;
    Start([] { return RepairUnhealthyDrivers().Status(); });
  }

  Result<> OnGetStatus(EFI_HANDLE Asked, EFI_HANDLE Child, EFI_DRIVER_HEALTH_STATUS* Status,
                       EFI_DRIVER_HEALTH_HII_MESSAGE** Messages, EFI_HII_HANDLE*) {
    if (Child || (Asked && Asked != Controller)) return EFI_UNSUPPORTED;
    *Status = State;
    EFI_DRIVER_HEALTH_HII_MESSAGE List[] = {{Form.HiiHandle(), 999}, {Form.HiiHandle(), BootManagerText::Heading}, {}};
    if (Messages) *Messages = Vector<EFI_DRIVER_HEALTH_HII_MESSAGE>::From(List)->Release();
    return {};
  }

  Result<> OnRepair(EFI_HANDLE, EFI_HANDLE, EFI_DRIVER_HEALTH_REPAIR_NOTIFY Notify) {
    State = AfterRepair;
    return Notify(1, 2);
  }

  struct CONFIGURATION_FORM : FormSet {
    static constexpr auto Title = BootManagerText::Title;
    static constexpr auto Forms = Ifr::Package(Ifr::FormSet(DriverHealthFormSetGuid, Title, Title, Ifr::NoClass,
                                                            Ifr::Form(1, Title, Ifr::Action({1, Title, Title}))));
    static constexpr FORM_SET_DECLARATION Declared{DriverHealthFormSetGuid, DriverHealthFormSetGuid, Forms,
                                                   BootManagerText::Messages};
    CONFIGURATION_FORM() : FormSet(Declared) {}
    EFI_STATUS Callback(EFI_BROWSER_ACTION, EFI_QUESTION_ID, EFI_IFR_TYPE_VALUE*,
                        EFI_BROWSER_ACTION_REQUEST*) override {
      return EFI_UNSUPPORTED;
    }
  } Form;

  EFI_HANDLE Controller = Plug("Pci(1,0)");
  EFI_DRIVER_HEALTH_STATUS State{}, AfterRepair{};
  RegisteredMessages FoyerTexts;
};

TEST_F(Health, ARepairIsAnnouncedAndMayLeadToTheDriversForm) {
  Treat(EfiDriverHealthStatusRepairRequired);
  EXPECT_OK(Finish());
  EXPECT_EQ(TakeOutput(), "Controller: Pci(0x1,0x0)\n  Boot Manager Menu\n[BDS]RepairNotify: 1/2\n");

  EFI_COMPONENT_NAME_PROTOCOL Names{.GetControllerName =
                                        [](auto*, EFI_HANDLE, EFI_HANDLE, const char* Language, const char16_t** Name) {
                                          *Name = AsciiView{Language} == "eng" ? u"Array" : u"Baie";
                                          return EFI_SUCCESS;
                                        },
                                    .SupportedLanguages = "fraeng"};
  Install(Names, HandlesWith(EFI_DRIVER_HEALTH_PROTOCOL::Guid)->front());
  Treat(EfiDriverHealthStatusRepairRequired, EfiDriverHealthStatusConfigurationRequired);
  EXPECT_THAT(TakeOutput(), testing::StartsWith("Controller: Array\n"));
  FormUser User{*this};
  User.Back();
  EXPECT_EQ(User.Title(), "Boot Manager") << "it is shown until the driver is content";
  State = EfiDriverHealthStatusHealthy;
  User.Back();
  EXPECT_OK(Finish());
  EXPECT_FALSE(WasReset());
}

TEST_F(Health, ADriverThatNeverGetsWellDoesNotStopTheBoot) {
  FAKE_DRIVER Driver;
  Install(Driver, ThisImage);
  for (auto Stuck :
       {EfiDriverHealthStatusRepairRequired, EfiDriverHealthStatusFailed, EfiDriverHealthStatusReconnectRequired}) {
    EXPECT_EQ(Driver.Starts, Texts{});
    Treat(Stuck, Stuck);
    EXPECT_OK(Finish());
    EXPECT_FALSE(WasReset());
  }
  EXPECT_THAT(Driver.Starts, testing::Contains("Pci(0x1,0x0)>all"));

  Treat(EfiDriverHealthStatusRepairRequired, EfiDriverHealthStatusRebootRequired);
  ASSERT_TRUE(WasReset());
  EXPECT_EQ(Machine().State().ResetType, EfiResetWarm);
}

}  // namespace

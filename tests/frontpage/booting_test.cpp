// Booting a load option: finding its file, and all that the platform is told on the way.
#include "firmware/services/platform/firmware_volume.h"
#include "firmware/services/platform/hob_list.h"
#include "frontpage/bootoption/boot.h"
#include "frontpage/bootoption/enumerate.h"
#include "frontpage/bootoption/expansion.h"
#include "frontpage/bootoption/memory_types.h"
#include "frontpage/bootoption/path_instances.h"
#include "frontpage/bootoption/performance.h"
#include "frontpage/bootoption/reporting.h"
#include "platform/base/pages.h"
#include "platform/uefi/hob.h"
#include "platform/uefi/performance.h"
#include "platform/uefi/ram_disk.h"
#include "tests/frontpage/boot_fixture.h"

namespace {

const std::string BootFile = "\\EFI\\BOOT\\BOOTAA64.EFI";

std::string Partition(int Number) { return "HD(" + std::to_string(Number) + ",MBR,0x12345678,0x800,0x1000)"; }

class Booting : public BootTest {
 protected:
  Booting() : BootTest(3) { PutImage("Witness", "EFI/BOOT/BOOTAA64.EFI"); }

  // What the image said, or else the failure.
  std::string Boot(LOAD_OPTION_ENTRY Entry) {
    Start([&] {
      BootLoadOption(Entry);
      return Entry.Status;
    });
    EFI_STATUS Status = Finish();
    std::string Output = TakeOutput();
    return Failed(Status) ? testing::PrintToString(Status) : Output.substr(0, Output.find('\n'));
  }

  // The path from which the image was loaded.
  std::string BootedFrom(const std::string& Path) {
    std::string Said = Boot(Option("Test", Path));
    return Said.starts_with("Boot") ? Said.substr(Said.find("] ") + 2) : Said;
  }

  Texts CachedPartitions() {
    Texts All;
    for (auto& Path : OrEmpty(ReadPathInstances(HardDriveCacheVariable, HardDriveCacheGuid)))
      All.push_back(TextFrom(Path));
    return All;
  }

  void ListenToStatusCodes() {
    static EFI_STATUS_CODE_PROTOCOL Listener{
        [](uint32_t Type, uint32_t Value, uint32_t, const EFI_GUID*, const EFI_STATUS_CODE_DATA* Data) {
          Codes.push_back(uint64_t{Type} << 32 | Value);
          if (Data) CodeData.assign(reinterpret_cast<const char*>(Data) + Data->HeaderSize, Data->Size);
          if (Value == 0x03058001) WatchdogAtStart = Host::WatchdogTimeout();
          return EFI_SUCCESS;
        }};
    Codes.clear();
    Install(Listener);
  }

  static inline std::vector<uint64_t> Codes;
  static inline std::string CodeData;
  static inline size_t WatchdogAtStart;
  const std::string NoFile = testing::PrintToString(EFI_NOT_FOUND);
  FAKE_DISK Fixed, Removable{true};
};

TEST_F(Booting, BootCurrentNamesAVariableThatHoldsTheOption) {
  std::string Path = VolumePath() + "/" + BootFile;
  Add(Option("Other", "Pci(0,0)"));
  Add(Option("Listed", Path, "-x"));
  EXPECT_EQ(Boot(Option("Listed", Path, "-x")), "Boot0001 [-x] " + Path);
  EXPECT_FALSE(Exists(u"BootCurrent"));

  auto Unlisted = Option("Unlisted", Path);
  Unlisted.OptionNumber = 0;
  EXPECT_EQ(Boot(std::move(Unlisted)), "Boot0002 [] " + Path);
  EXPECT_EQ(ToUtf8(ReadLoadOption(u"Boot0002")->Description), "Unlisted");
  EXPECT_EQ(Descriptions(), (Texts{"Other", "Listed"}));

  // Equal to Boot0001 in all but its attributes, and given its number; Boot0002 stands outside the order.
  auto Hidden = Option("Listed", Path, "-x", LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN);
  Hidden.OptionNumber = 1;
  EXPECT_EQ(Boot(std::move(Hidden)), "Boot0003 [-x] " + Path);
  EXPECT_EQ(ReadLoadOption(u"Boot0003").value().Attributes, LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN);
  EXPECT_EQ(ReadLoadOption(u"Boot0001").value().Attributes, LOAD_OPTION_ACTIVE);
  EXPECT_EQ(ToUtf8(ReadLoadOption(u"Boot0002")->Description), "Unlisted");

  ASSERT_OK(RefreshBootOptions());
  EXPECT_EQ(Boot(ReadLoadOption(u"Boot0002").value()), "Boot0002 [] " + Path) << "the marker is no load option";

  // Of the equal options, those of the order come first, and then the others by number, wherever the store has them.
  Put(u"Boot0100", ReadVariable(u"Boot0002").value());
  ASSERT_OK(DeleteVariable(u"Boot0002", EFI_GLOBAL_VARIABLE));
  Put(u"Boot0002", ReadVariable(u"Boot0100").value());
  EXPECT_EQ(Boot(Option("Unlisted", Path)), "Boot0002 [] " + Path);
  ASSERT_OK(DeleteLoadOption(0, LOAD_OPTION_KIND::Boot));
  Put(u"Boot0000", ReadVariable(u"Boot0001").value());
  EXPECT_EQ(Boot(Option("Listed", Path, "-x")), "Boot0001 [-x] " + Path);
}

TEST_F(Booting, TellsThePlatformOfEachStep) {
  ListenToStatusCodes();
  static int ReadyToBoot;
  ReadyToBoot = 0;
  EFI_EVENT Ready = nullptr;
  ASSERT_OK(BootServices->CreateEventEx(
      EVT_NOTIFY_SIGNAL, TPL_CALLBACK, [](EFI_EVENT, void*) { ++ReadyToBoot; }, nullptr, &EFI_EVENT_GROUP_READY_TO_BOOT,
      &Ready));
  auto Failing = Option("Failing", VolumePath(), "fail");
  Start([&] { return BootLoadOption(Failing), Failing.Status; });
  EXPECT_EQ(Finish(), EFI_ABORTED);
  EXPECT_TRUE(EqualBytes(Failing.ExitData, BytesOf(u"why")));
  EXPECT_THAT(Codes, ElementsAre(0x1'03051001, 0x1'03058000, 0x1'03058001, 0x40000002'03051003));
  EXPECT_EQ(ReadyToBoot, 1);
  EXPECT_EQ(WatchdogAtStart, 300);
  EXPECT_EQ(Host::WatchdogTimeout(), 0);

  Codes.clear();
  EXPECT_EQ(BootedFrom(VolumePath() + "/\\EFI"), NoFile);
  EXPECT_THAT(Codes, ElementsAre(0x1'03051001, 0x40000002'03051002));
  EXPECT_TRUE(Exists(u"BootCurrent"));
  EXPECT_EQ(BootedFrom("BBS(HD,disk,0x0)"), testing::PrintToString(EFI_UNSUPPORTED));

  Host::InjectFault(FAULT::VariableWrite, 1);
  SetVariableReportingFailure(u"V", EFI_GLOBAL_VARIABLE, LastingVariable, BytesOf(uint8_t{'d'}));
  EXPECT_EQ(Codes.back(), 0x2'03058002);
  EXPECT_EQ(ReadAt<VARIABLE_WRITE_FAILURE>(BytesOf(CodeData))->NameSize, 4);
  EXPECT_EQ(CodeData.substr(sizeof(VARIABLE_WRITE_FAILURE)), std::string("V\0\0\0d", 5));
}

TEST_F(Booting, AnImageThatMayNotRunIsUnloaded) {
  static auto Load = BootServices->LoadImage;
  size_t Images = HandlesWith(EFI_LOADED_IMAGE_PROTOCOL::Guid)->size();
  BootServices->LoadImage = [](auto... Values) { return Load(Values...), EFI_SECURITY_VIOLATION; };
  EXPECT_EQ(BootedFrom(VolumePath()), testing::PrintToString(EFI_SECURITY_VIOLATION));
  BootServices->LoadImage = Load;
  EXPECT_EQ(HandlesWith(EFI_LOADED_IMAGE_PROTOCOL::Guid)->size(), Images);
}

TEST_F(Booting, AShortFormPartitionIsFoundAndRemembered) {
  Texts Full;
  for (int Number = 1; Number <= 13; ++Number) {
    Full.insert(Full.begin(), "Pci(0x1,0x0)/" + Partition(Number));
    Plug(Full.front(), Fixed, Files());
    EXPECT_EQ(BootedFrom(Partition(Number) + "/" + BootFile), Full.front() + "/" + BootFile);
  }
  Full.pop_back();
  EXPECT_EQ(CachedPartitions(), Full);

  EXPECT_EQ(BootedFrom("HD(11,MBR,0x12345678,0x1,0x2)"), Full[2] + "/" + BootFile) << "it may have moved on its disk";
  std::rotate(Full.begin(), Full.begin() + 2, Full.begin() + 3);
  EXPECT_EQ(CachedPartitions(), Full);
  EXPECT_EQ(BootedFrom("HD(11,MBR,0x12345679,0x800,0x1000)"), NoFile);

  ASSERT_OK(WriteVariable(HardDriveCacheVariable, HardDriveCacheGuid, 3, BytesOf("damaged")));
  EXPECT_EQ(BootedFrom(Partition(14)), NoFile);
  EXPECT_EQ(ReadVariable(HardDriveCacheVariable, HardDriveCacheGuid).Status(), EFI_NOT_FOUND);
}

TEST_F(Booting, NeverClaimsABootWhenMemoryRunsOut) {
  LOAD_OPTION_ENTRY* Entry = nullptr;
  SweepFaults(
      {.Prepare =
           [&] {
             PutImage("Witness", "witness.efi");
             Plug("Pci(0x1,0x0)/" + Partition(1), Fixed, Files());
             Entry = Make<LOAD_OPTION_ENTRY>(Option("Test", Partition(1) + "/\\witness.efi")).value().Release();
           },
       .Work = [&] { Start([&] { return BootLoadOption(*Entry), Entry->Status; }); },
       .Verify = [&](bool Struck) { EXPECT_TRUE(Failed(Finish()) ? Struck : TakeOutput().starts_with("Boot0000")); }});
}

TEST_F(Booting, AMediumThatHasJustBeenInsertedBoots) {
  Plug("Pci(0x1,0x0)/USB(0x2,0x0)", Removable);
  Plug("Pci(0x2,0x0)", Fixed, Files());
  EXPECT_EQ(BootedFrom("Pci(0x1,0x0)/USB(0x2,0x0)"), NoFile);
  Removable.OnRead = [&] {
    Plug("Pci(0x1,0x0)/USB(0x2,0x0)/" + Partition(1), Files(1));
    Plug("Pci(0x1,0x0)/USB(0x2,0x0)/" + Partition(2), Files());
  };
  EXPECT_EQ(BootedFrom("Pci(0x1,0x0)/USB(0x2,0x0)"), "Pci(0x1,0x0)/USB(0x2,0x0)/" + Partition(2) + "/" + BootFile);
}

TEST_F(Booting, AFileNameIsTriedOnFixedThenRemovableThenOtherVolumes) {
  Plug("Pci(0x1,0x0)", Removable, Files(1));
  Plug("Pci(0x2,0x0)", Fixed, Files(2));
  std::string Good = FileContent("EFI/BOOT/BOOTAA64.EFI");
  for (size_t Index : {0, 1, 2}) PutFile("a.efi", Good, Index);
  EXPECT_EQ(BootedFrom("\\a.efi"), "Pci(0x2,0x0)/\\a.efi");

  size_t Header = *ReadAt<uint32_t>(BytesOf(Good), 60);
  auto Patched = [&](size_t Offset, std::string_view New) {
    return std::string{Good}.replace(Offset, New.size(), New);
  };
  for (const std::string& Bad :
       {Patched(Header + 4, "\x64\x86"), Patched(Header + 92, "\x0B"), Patched(Header + 24, "?"), Patched(Header, "NE"),
        Patched(0, "ZM"), Patched(60, "\xFF\xFF\xFF\xFF"), Good.substr(0, Header + 263), std::string{}}) {
    PutFile("a.efi", Bad, 2);
    EXPECT_EQ(BootedFrom("\\a.efi"), "Pci(0x1,0x0)/\\a.efi");
  }
  PutFile("a.efi", "text", 1);
  EXPECT_EQ(BootedFrom("\\a.efi"), VolumePath() + "/\\a.efi");
}

TEST_F(Booting, AUsbDeviceIsFoundByItsClassOrItsSerialNumber) {
  FAKE_USB First{{"Maker", "Stick", "AB-111"}}, Second{{"Maker", "Stick", "AB-222"}};
  Plug("Pci(0x1,0x0)/USB(0x1,0x0)", First, Files());
  Plug("Pci(0x2,0x0)/USB(0x1,0x0)", Second, Files());
  const std::string OnFirst = "Pci(0x1,0x0)/USB(0x1,0x0)/" + BootFile,
                    OnSecond = "Pci(0x2,0x0)/USB(0x1,0x0)/" + BootFile;
  for (auto [Path, Expected] : std::initializer_list<std::pair<std::string, std::string>>{
           {"UsbClass(0xFFFF,0xFFFF,0x8,0xFF,0xFF)", OnFirst},
           {"Pci(0x2,0x0)/UsbClass(0x1234,0x5678,0xFF,0x6,0x0)/" + BootFile, OnSecond},
           {"UsbClass(0xFFFF,0xFFFF,0x3,0xFF,0xFF)", NoFile},
           {"UsbClass(0x00FF,0xFFFF,0x8,0xFF,0xFF)", NoFile},
           {"UsbWwid(0x1234,0x5678,0x0,\"222\")", OnSecond},
           {"UsbWwid(0x1234,0x5678,0x1,\"222\")", NoFile},
           {"UsbWwid(0x1234,0x5678,0x0,\"AB\")", NoFile}})
    EXPECT_EQ(BootedFrom(Path), Expected) << Path;
}

TEST_F(Booting, ALoaderIsMatchedWhateverItsAddresses) {
  const std::string Port = "Pci(0x1,0x0)/MAC(001122334455,0x1)";
  FAKE_LOADER Loader{FileContent("EFI/BOOT/BOOTAA64.EFI")};
  std::string Own = TextFrom(DevicePathOf(Plug(Port + "/IPv4(0.0.0.0)/Uri()", Loader)).value());
  for (const std::string& Path : Texts{Own, "Uri(http://a/b)", Port + "/IPv4(10.0.0.1)/Dns(10.0.0.2)/Uri(http://a/b)"})
    EXPECT_EQ(BootedFrom(Path), Own) << Path;
  for (const std::string& Path : {Port + "/IPv6(::1)/Uri(http://a/b)", Port + "/IPv4(10.0.0.1)"})
    EXPECT_EQ(BootedFrom(Path), NoFile) << Path;
}

TEST_F(Booting, ALoadersRamDiskIsReleasedWhetherOrNotItBoots) {
  static Texts Unregistered;
  Unregistered.clear();
  EFI_RAM_DISK_PROTOCOL Disks{.Unregister = [](const EFI_DEVICE_PATH_PROTOCOL* Path) {
    Unregistered.push_back(TextFrom(*DevicePathView::From(Path)));
    return EFI_SUCCESS;
  }};
  Install(Disks);
  Texts Made;
  std::vector<uint64_t> Addresses;
  FAKE_LOADER Loaders[] = {FAKE_LOADER{std::string(5000, 'e')}, FAKE_LOADER{std::string(9000, 'b')}};
  for (size_t Index : {0, 1}) {
    std::string Port = "Pci(0x" + std::to_string(Index) + ",0x0)";
    Plug(Port, Loaders[Index]);
    Loaders[Index].OnDisk = [&, Index, Port](uint64_t Address, size_t Size) {
      DevicePath Path = PathFrom(Port);
      ASSERT_OK(Path.AppendNode(MEDIA_RAM_DISK_DEVICE_PATH{.StartingAddr = Address, .EndingAddr = Address + Size - 1}));
      Made.push_back(TextFrom(Path));
      Addresses.push_back(Address);
      Plug(Made.back(), Fixed, Files(1 - Index));
    };
  }
  std::string From = BootedFrom("Uri(http://a/b.iso)");
  ASSERT_EQ(Made.size(), 2);
  EXPECT_EQ(From, Made[1] + "/" + BootFile);
  EXPECT_EQ(Unregistered, Made);
  EXPECT_OK(BootServices->AllocatePages(AllocateAddress, EfiLoaderData, 3, &Addresses[1]))
      << "the pages are free again";
}

TEST_F(Booting, AFirmwareFileIsFoundAfterItsVolumeHasMoved) {
  FirmwareVolume Flash;
  ASSERT_OK(Flash.Install());
  ASSERT_OK(
      Flash.AddSection(FoyerFileGuid, EFI_SECTION_PE32, *Bytes::From(BytesOf(FileContent("EFI/BOOT/BOOTAA64.EFI")))));
  const std::string File = "/FvFile(462CAA21-7614-4503-836E-8AB6F4662331)";
  const std::string Full = TextFrom(*DevicePathOf(Flash.Handle())) + File;
  EXPECT_EQ(BootedFrom("MemoryMapped(0xB,0x1000,0x1FFF)" + File), Full);

  ListenToStatusCodes();
  EXPECT_EQ(BootedFrom(Full), Full);
  EXPECT_THAT(Codes, ElementsAre(0x1'03058000, 0x1'03058001)) << "starting Foyer itself is not yet a boot";
}

TEST_F(Booting, MemorySettingsGrowAtOnceAndShrinkOnlyFromDefaults) {
  using Counts = std::vector<uint32_t>;
  Counts Previous{0, 100, 4, 100, 5, 100, 6, 0, 9, 2, 15, 0}, Used{6, 1, 5, 40, 4, 120, 0, 90, 15, 0};
  ASSERT_OK(BootServices->InstallConfigurationTable(&MemoryTypeInformationGuid, Used.data()));
  for (auto [Mode, Expected] : {std::pair{BOOT_IN_RECOVERY_MODE, Counts{}},
                                {BOOT_WITH_FULL_CONFIGURATION, {0, 100, 4, 150, 5, 100, 6, 4, 9, 2, 15, 0}},
                                {BOOT_WITH_DEFAULT_SETTINGS, {0, 100, 4, 150, 5, 50, 6, 4, 9, 2, 15, 0}}}) {
    Bytes Hobs = BuildHobList(MemoryTypeInformationGuid, {BytesOf(Previous)}).value();
    EFI_HOB_HANDOFF_INFO_TABLE First{{EFI_HOB_TYPE_HANDOFF, sizeof First}, 9, Mode};
    ASSERT_OK(Hobs.InsertAll(0, BytesOf(First)));
    ASSERT_OK(BootServices->InstallConfigurationTable(&EFI_HOB_LIST_GUID, Hobs.data()));
    BootedFrom(VolumePath());
    Bytes Stored = OrEmpty(ReadVariable(u"MemoryTypeInformation", MemoryTypeInformationGuid));
    EXPECT_TRUE(EqualBytes(Stored, BytesOf(Expected))) << Mode;
  }
}

TEST_F(Booting, TimingsAreHandedOverWhateverTheTimer) {
  static PERFORMANCE_TIMER Timer;
  static std::vector<PERFORMANCE_MEASUREMENT> Measurements;
  PERFORMANCE_PROTOCOL Log{Always<EFI_SUCCESS>, Always<EFI_SUCCESS>,
                           [](auto*, size_t Index, auto* Found) {
                             return Index < Measurements.size() ? (*Found = Measurements[Index], EFI_SUCCESS)
                                                                : EFI_NOT_FOUND;
                           },
                           [](auto*, auto* Read) { return *Read = Timer, EFI_SUCCESS; }};
  Install(Log);
  auto Memory = Pages::Allocate(sizeof(PERFORMANCE_TABLE)).value();
  Put(PerformanceTableVariable, BytesOf(Memory.Address()), PERFORMANCE_TABLE_GUID);
  auto& Table = *reinterpret_cast<PERFORMANCE_TABLE*>(Memory.Span().data());
  auto Records = [&] {
    EXPECT_OK(RecordBootPerformance());
    Texts All;
    for (auto& Record : std::span{Table.Records, Table.Header.RecordCount})
      All.push_back(Record.Name + ("=" + std::to_string(Record.Milliseconds)));
    return All;
  };

  Timer = {.Frequency = 10'000, .StartValue = 9000, .EndValue = 0, .Now = 2000};
  Measurements = {{LoadImage("Witness"), "Entry", nullptr, 0, PerformanceTimerStart, 8000},
                  {Volume().Handle(), "Start", nullptr, 0, 8000, 7950},
                  {nullptr, "Running", nullptr, 0, 7000, 0},
                  {nullptr, "Brief", nullptr, 0, 7000, 6999},
                  {nullptr, "ATokenOfMoreThanTwentySevenCharacters", nullptr, 0, 7000, 6000}};
  EXPECT_EQ(Records(), (Texts{"Witness=100", " =5", "ATokenOfMoreThanTwentySeven=100"}));
  EXPECT_EQ(Table.Header.TimerKilohertz, 10);
  EXPECT_EQ(Table.Header.BdsTicks, 7000);
  EXPECT_EQ(Table.Header.Signature, 0x66726550);

  Timer = {.Frequency = 100, .StartValue = 0, .EndValue = 9000};
  Measurements.assign(500, {nullptr, "Slow", nullptr, 0, 10, 13});
  EXPECT_EQ(Records(), Texts(460, "Slow=30"));
  Timer.Frequency = 0;
  EXPECT_EQ(Records(), Texts{});
}

}  // namespace

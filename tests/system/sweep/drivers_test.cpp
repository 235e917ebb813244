// The four drivers under faults, each from its entry point through its work to its end.
#include "firmware/host/text.h"
#include "firmware/services/platform/database_builder.h"
#include "firmware/services/platform/firmware_volume.h"
#include "platform/base/variable.h"
#include "platform/uefi/driver_model.h"
#include "platform/uefi/image.h"
#include "platform/uefi/ip4.h"
#include "platform/uefi/pcd.h"
#include "platform/uefi/vlan_config.h"
#include "tests/iscsi/rig.h"
#include "tests/system/sweep/sweep.h"

namespace {

class DriverSweep : public SweepTest {
 protected:
  void Enter() {
    Call("entry point", [&] { return BootServices->StartImage(Image, nullptr, nullptr); });
  }

  void Load(std::string_view Name) {
    ConnectAll();
    Image = LoadImage(Name);
    Enter();
    Binding = *HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(Image);
  }

  // The driver's own status, which ConnectController would hide.
  void StartOnCard() {
    Call("start", [&] { return Binding->Start(Binding, Card, nullptr); });
  }

  void Unload() {
    Call("unload", [&] { return BootServices->UnloadImage(Image); });
  }

  EFI_HANDLE Image = nullptr;
  EFI_DRIVER_BINDING_PROTOCOL* Binding = nullptr;
};

class QuillonSweep : public DriverSweep {
 protected:
  EFI_IP4_CONFIG2_PROTOCOL* Config() { return OrEmpty(HandleProtocol<EFI_IP4_CONFIG2_PROTOCOL>(Card)); }

  EFI_STATUS SetPolicy(EFI_IP4_CONFIG2_POLICY Policy) {
    return Config()->SetData(Config(), Ip4Config2DataTypePolicy, sizeof Policy, &Policy);
  }

  // With a request in two fragments.
  void Ping(NETWORK_STATION Station) {
    Cable->TakeSent();
    for (const Frame& Fragment :
         FragmentFrames(GatewayStation, Station, {.Protocol = INTERNET_HEADER::Icmp}, EchoMessage({}, Frame(2000))))
      Cable->Inject(Fragment);
    AdvanceTime(10ms);
  }

  bool WasAnswered() {
    return std::ranges::count_if(Cable->Sent, [](const Frame& Sent) { return !PARSED_FRAME::Parse(Sent)->Arp(); }) == 2;
  }

  void PingStep(NETWORK_STATION Station) {
    Step("ping", [&] { Ping(Station); }, [&] { return WasAnswered() ? "" : Answer{}; });
  }

  void Recover() override {
    if (!Config()) return;
    EXPECT_OK(SetPolicy(Ip4Config2PolicyStatic));
    EXPECT_OK(SetPolicy(Ip4Config2PolicyDhcp));
    AdvanceTime(LeaseWait);
    Ping(CardStation);
    EXPECT_TRUE(WasAnswered());
  }

  static constexpr auto LeaseWait = 2s;
};

TEST_F(QuillonSweep, DhcpPingFormAndStop) {
  Sweep(199, [&] {
    Load("Quillon");
    Attempt("start", [&] { Binding->Start(Binding, Card, nullptr); });  // it serves even if it cannot store defaults
    Call("ask for DHCP", [&] { return SetPolicy(Ip4Config2PolicyDhcp); });
    Attempt("lease", [&] { AdvanceTime(LeaseWait); });
    PingStep(CardStation);

    OpenForms();
    if (User.Value("Configured") != "[X]") Select("Configured");
    if (User.Value("Enable DHCP") == "[X]") Select("Enable DHCP");
    Set("Local IP Address", "10.0.2.99");
    Set("Local NetMask", "255.255.255.0");
    Set("Local Gateway", "10.0.2.2");
    Set("Local DNS Servers", "10.0.2.3");
    Select("Save Changes and Exit");
    NETWORK_STATION Moved = CardStation;
    Moved.Address = {10, 0, 2, 99};
    PingStep(Moved);

    while (IsWaiting()) Back();
    Call("stop", [&] { return BootServices->DisconnectController(Card, nullptr, nullptr); });
    Step("start again", [&] { ConnectAll(); }, [&] { return Config() ? "" : Answer{}; });
    Unload();
  });
}

class BrambleSweep : public DriverSweep {
 protected:
  void Add(const std::string& Id, const std::string& Priority) {
    Set("VLAN ID", Id);
    Set("Priority", Priority);
    Select("Add VLAN");
  }
};

TEST_F(BrambleSweep, AddRemoveAndStop) {
  Sweep(199, [&] {
    Load("Bramble");
    StartOnCard();
    OpenForms();
    Select("Enter Configuration Menu");
    Add("5", "3");
    Add("7", "1");
    Select("VLAN ID:   5");
    Select("Remove VLAN");
    while (IsWaiting()) Back();
    Unload();
  });
}

class TarrockSweep : public DriverSweep {
 protected:
  static constexpr uint8_t ScsiRead = 0x28, ScsiWrite = 0x2A;
  static constexpr size_t DiskSize = 20 * 512;  // more than one PDU takes

  // A target whose disk is read and written as a whole.
  void AddTarget() {
    constexpr uint8_t Command = 0x01, DataOut = 0x05, Response = 0x21, DataIn = 0x25;
    constexpr uint8_t Final = 0x80, Reads = 0x40, HasStatus = 0x01;
    Disk = Pattern(DiskSize);
    auto& Target = Machine().Add<ScriptedTarget>(Card);
    Target.OnCommand = [this, &Target, Arrived = std::string{}](PDU& Request) mutable {
      if (Request.Opcode() == Command && Request.Flags() & Reads)
        return Target.Send(Target.Make(DataIn, Final | HasStatus, Disk));
      Arrived = Request.Opcode() == DataOut ? Arrived + Request.Data : Request.Data;
      if (Arrived.size() == DiskSize) Disk = Arrived;
      if (Request.Flags() & Final) Target.Send(Target.Make(Response, Final));
    };
  }

  static EFI_EXT_SCSI_PASS_THRU_PROTOCOL* Channel() {
    return OrEmpty(LocateProtocol<EFI_EXT_SCSI_PASS_THRU_PROTOCOL>());
  }

  static EFI_STATUS Transfer(uint8_t Operation, std::string& Data) {
    uint8_t Cdb[10] = {Operation};
    uint8_t Id[16] = {};
    EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET Request{.Cdb = Cdb, .CdbLength = sizeof Cdb};
    if (Operation == ScsiRead) {
      Request.InDataBuffer = Data.data();
      Request.InTransferLength = Data.size();
    } else {
      Request.OutDataBuffer = Data.data();
      Request.OutTransferLength = Data.size();
      Request.DataDirection = EFI_EXT_SCSI_DATA_DIRECTION_WRITE;
    }
    return Channel()->PassThru(Channel(), Id, 0, &Request, nullptr);
  }

  void FillInForm() {
    OpenForms();
    Set("iSCSI Initiator Name", "iqn.2026-01.org.corvane:board");
    for (const char* Row : {"Port", "Enable iSCSI", "Enable DHCP"}) Select(Row);
    User.Pick("CHAP Type", "Mutual");
    Set("Target Name", "iqn.2026-01.org.corvane:disk-1");
    Set("Target IP Address", "10.0.2.2");
    User.Set("CHAP Name", "board");
    User.Set("CHAP Secret", "board-secret");
    User.Set("Reverse CHAP Name", "storage");
    User.Set("Reverse CHAP Secret", "storage-secret16");
    Select("Save Changes");
    while (IsWaiting()) Back();
  }

  void Inspect(Store& Stock) override {
    Stock["disk"] = Disk;
    if (Channel()) Stock["session"] = "open";
  }

  void Recover() override {
    std::string Data(DiskSize, 0);
    if (!Channel()) return;
    EXPECT_OK(Transfer(ScsiRead, Data));
    EXPECT_EQ(Data, Disk);
  }

  std::string Disk;
};

TEST_F(TarrockSweep, FormLoginReadWriteAndStop) {
  Sweep(199, [&] {
    ConnectAll();
    AddTarget();
    Load("Tarrock");
    Binding->Start(Binding, Card, nullptr);  // without settings it only lists the port
    FillInForm();
    BootServices->DisconnectController(HandlesWith(EFI_TCP4_PROTOCOL::Guid)->front(), Image, nullptr);
    StartOnCard();

    std::string Data(DiskSize, 0);
    EFI_STATUS Status{};
    Step("read", [&] { Status = Transfer(ScsiRead, Data); }, [&] { return Failed(Status) ? Answer{} : Data; });
    std::ranges::reverse(Data);
    Call("write", [&] { return Transfer(ScsiWrite, Data); });
    EXPECT_EQ(Disk, Data);
    Unload();
  });
}

class LedgerlySweep : public DriverSweep {
 protected:
  static constexpr EFI_GUID Board = "11111111-0000-0000-0000-000000000000"_guid;
  enum : size_t { Speed = 1, Title, Level, Label, Lanes };
  static constexpr TOKEN_DECLARATION Declarations[] = {
      {.Name = "Board.Speed", .DatumSize = 4, .Number = 100},
      {.Name = "Board.Title", .Storage = PCD_STORAGE::String, .Data = "abc", .MaximumSize = 6},
      {.Name = "Setup.Level", .Storage = PCD_STORAGE::Hii, .DatumSize = 2, .Variable = {u"Setup", Board, 1}},
      {.Name = "Setup.Label",
       .Storage = PCD_STORAGE::HiiString,
       .Data = "hi",
       .MaximumSize = 8,
       .Variable = {u"Setup", Board, 4}},
      {.Name = "Board.Lanes", .DatumSize = 1, .Number = 4, .Space = &Board, .ExtendedToken = 9},
  };
  static constexpr SKU_DECLARATION Skus[] = {{5, 0, 500}};

  void LoadFromFlash() {
    auto* Flash = Make<FirmwareVolume>()->Release();
    ASSERT_OK(Flash->Install());
    ASSERT_OK(Flash->AddSection(PCD_DRIVER_FILE_GUID, EFI_SECTION_RAW, *BuildDatabasePart({Declarations, Skus})));
    Image = LoadImage("Ledgerly");
    HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Image).value()->DeviceHandle = Flash->Handle();
  }

  static PCD_TOKEN_ACCESS_PROTOCOL* Tokens() { return OrEmpty(LocateProtocol<PCD_TOKEN_ACCESS_PROTOCOL>()); }

  void WriteText(size_t Token, std::string Text) {
    size_t Size = Text.size();
    Call("write " + Text, [&] { return Tokens()->WritePointer(Token, &Size, Text.data()); });
  }

  void Inspect(Store& Stock) override {
    if (!Tokens()) return;
    Stock["level"] = std::to_string(Tokens()->ReadUint16(Level));
    Stock["speed"] = std::to_string(Tokens()->ReadUint32(Speed));
    for (size_t Token : {Title, Label})
      Stock["token " + std::to_string(Token)] =
          TextOf(BytesAt(Tokens()->ReadPointer(Token), Tokens()->ReadSize(Token)));
  }
};

TEST_F(LedgerlySweep, StartWriteAndDescribe) {
  Sweep(5, [&] {
    LoadFromFlash();
    Enter();
    auto* Pcd = *LocateProtocol<EFI_PCD_PROTOCOL>();
    auto* Describer = *LocateProtocol<EFI_GET_PCD_INFO_PROTOCOL>();
    EFI_PCD_PROTOCOL_CALLBACK Listener = [](const EFI_GUID*, size_t, void*, size_t) {};
    Call("select a SKU", [&] { return Pcd->SetSku(5), Describer->GetSku() == 5 ? EFI_SUCCESS : EFI_ABORTED; });
    Call("listen", [&] { return Pcd->CallbackOnSet(nullptr, Level, Listener); });
    for (uint16_t Value : {7, 8}) Call("write a number", [&] { return Tokens()->WriteUint16(Level, Value); });
    WriteText(Title, "title");
    WriteText(Label, "longer");

    EFI_PCD_INFO Info{};
    EFI_STATUS Status{};
    Step(
        "describe", [&] { Status = Describer->GetInfo(&Board, 9, &Info); },
        [&] { return Failed(Status) ? Answer{} : std::string{AsciiString::Adopt(Info.PcdName).View()}; });
  });
}

}  // namespace

// What Tarrock shows the firmware: its binding, names and pass-thru, what it takes from DHCP, and the iBFT.
#include "firmware/host/text.h"
#include "platform/base/device_path_text.h"
#include "platform/base/variable.h"
#include "platform/uefi/pci_io.h"
#include "tests/iscsi/rig.h"

using namespace std::string_literals;
using testing::EndsWith;

namespace {

using Driver = ScriptedRig;

// An IPv4 address in its 16-byte IPv6 form: ten zeros, two bytes of FF, then the address.
std::string Mapped(std::initializer_list<char> Address) {
  return std::string(10, 0) + "\xFF\xFF" + std::string{Address};
}
// Numbers in the table are 16 bits wide with the low byte first.
size_t Number(const std::string& Table, size_t Offset) { return ReadAt<uint16_t>(BytesOf(Table), Offset).value(); }

// By the place of its length and offset, with its terminator.
std::string HeapString(const std::string& Table, size_t Place) {
  return Table.substr(Number(Table, Place + 2), Number(Table, Place) + 1);
}

TEST_F(Driver, OffersOneTargetAndOneLun) {
  Settings.Session.Gateway = {10, 0, 2, 1};
  ASSERT_OK(LogIn());
  EFI_HANDLE Child = HandlesWith(EFI_EXT_SCSI_PASS_THRU_PROTOCOL::Guid)->front();
  // The path's IPv4 node holds the local and remote addresses, ports 0 and 3260 (BC 0C), protocol
  // 6, the gateway set above and the mask. The s suffix matters, as a plain literal would end at
  // its first zero.
  EXPECT_THAT(TextOf(DevicePathOf(Child)->WithoutEnd()),
              EndsWith("\3\x0C\x1B\0\x0A\0\2\x0F\x0A\0\2\2\0\0\xBC\x0C\6\0\1\x0A\0\2\1\xFF\xFF\xFF\0"s));
  EXPECT_EQ(TextOf(BytesOf(*Channel()->Mode)), "\2\0\0\0\3\0\0\0\4\0\0\0"s);

  // An identifier of all FF asks for the first target. The answer is written into Id through
  // Cursor, and only its first byte changes.
  std::vector<uint8_t> Id(16, 0xFF);
  uint8_t* Cursor = Id.data();
  uint64_t Lun = 0;
  ASSERT_OK(Channel()->GetNextTargetLun(Channel(), &Cursor, &Lun));
  EXPECT_EQ(TextOf(Id), '\0' + std::string(15, '\xFF'));
  // The LUN is eight bytes in wire order, 00 01 00 and so on. Read as a number with the low byte
  // first, LUN 1 is 0x100.
  EXPECT_EQ(Lun, 0x100);
  EXPECT_EQ(Channel()->GetNextTargetLun(Channel(), &Cursor, &Lun), EFI_NOT_FOUND);
  EXPECT_EQ(Channel()->GetNextTarget(Channel(), &Cursor), EFI_NOT_FOUND);

  EFI_DEVICE_PATH_PROTOCOL* Node = nullptr;
  // Only LUN 1 exists, so 0 finds nothing.
  EXPECT_EQ(Channel()->BuildDevicePath(Channel(), Cursor, 0, &Node), EFI_NOT_FOUND);
  // The second value is the high byte of the node's login options, which changes with the CHAP
  // type.
  for (auto [Type, Option] :
       {std::pair{CHAP_TYPE::None, '\x08'}, {CHAP_TYPE::OneWay, '\x10'}, {CHAP_TYPE::Mutual, 0}}) {
    Settings.Chap.Type = Type;
    ASSERT_OK(LogIn());
    ASSERT_OK(Channel()->BuildDevicePath(Channel(), Cursor, Lun, &Node));
    // The caller owns the node that BuildDevicePath allocates, and Owner frees it on each round.
    Owned<EFI_DEVICE_PATH_PROTOCOL> Owner{Node};
    EXPECT_EQ(TextOf(DeviceNode{Node}.Whole()),
              "\3\x13\x31\0\0\0\0"s + Option + "\0\1\0\0\0\0\0\0\7\0iqn.2026-01.org.corvane:disk-1\0"s);
    EXPECT_OK(Channel()->GetTargetLun(Channel(), Node, &Cursor, &Lun));
    // The shorter length cuts off the terminator and the name's last character, so the node no
    // longer names this target.
    Node->Length -= 2;
    EXPECT_EQ(Channel()->GetTargetLun(Channel(), Node, &Cursor, &Lun), EFI_UNSUPPORTED);
  }

  EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET Request{.Cdb = "abcdef", .CdbLength = 6};
  EXPECT_EQ(Channel()->PassThru(Channel(), Cursor, 0, &Request, nullptr), EFI_INVALID_PARAMETER);
  // Target 1 does not exist. The identifier is also no valid place to continue from, being neither
  // all FF nor one that was handed out.
  Id[0] = 1;
  EXPECT_EQ(Channel()->PassThru(Channel(), Cursor, Lun, &Request, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Channel()->GetNextTarget(Channel(), &Cursor), EFI_INVALID_PARAMETER);
}

TEST_F(Driver, HasNamesAndLoadsOnce) {
  ASSERT_OK(LogIn());
  auto* Names = *HandleProtocol<EFI_COMPONENT_NAME2_PROTOCOL>(Image);
  auto* OlderNames = *HandleProtocol<EFI_COMPONENT_NAME_PROTOCOL>(Image);
  EFI_HANDLE Tcp = HandlesWith(EFI_TCP4_PROTOCOL::Guid)->front();
  EFI_HANDLE Child = HandlesWith(EFI_EXT_SCSI_PASS_THRU_PROTOCOL::Guid)->front();
  const char16_t* Name = nullptr;
  // The older protocol takes three-letter language codes, the newer one codes such as "en".
  ASSERT_OK(OlderNames->GetDriverName(OlderNames, "eng", &Name));
  EXPECT_EQ(ToUtf8(Name), "iSCSI Driver");
  EXPECT_EQ(Names->GetDriverName(Names, "fr", &Name), EFI_UNSUPPORTED);
  // Names are given only for the driver's child. Neither a missing child nor the card itself
  // counts as one.
  EXPECT_EQ(Names->GetControllerName(Names, Tcp, nullptr, "en", &Name), EFI_UNSUPPORTED);
  EXPECT_EQ(Names->GetControllerName(Names, Tcp, Card, "en", &Name), EFI_UNSUPPORTED);
  ASSERT_OK(Names->GetControllerName(Names, Tcp, Child, "en", &Name));
  EXPECT_EQ(ToUtf8(Name), "iSCSI IPv4 (MacString=52-54-00-12-34-56)");

  EXPECT_EQ(Binding->Supported(Binding, Card, nullptr), EFI_ALREADY_STARTED);
  // A second copy is refused while the first is loaded. Unloading withdraws the iBFT as well, and
  // then the driver can load again.
  EXPECT_EQ(RunImage("Tarrock"), EFI_ACCESS_DENIED);
  ASSERT_OK(BootServices->UnloadImage(Image));
  EXPECT_EQ(FindIbft(), "");
  EXPECT_OK(RunImage("Tarrock"));
}

TEST_F(Driver, TakesOnlyIqnNames) {
  auto* Initiator = *LocateProtocol<EFI_ISCSI_INITIATOR_NAME_PROTOCOL>();
  size_t Size;
  // The size includes the terminator. It is assigned inside the call so that its address can be
  // passed and Set may write to it.
  auto Set = [&](std::string Name) { return Initiator->Set(Initiator, &(Size = Name.size() + 1), Name.data()); };
  for (const char* Bad : {"", "iqn", "eui.02004567A425678D", "iqn.a b"}) EXPECT_EQ(Set(Bad), EFI_PROTOCOL_ERROR) << Bad;
  // 4 + 220 characters and a terminator make 225 bytes, one more than fits. The call reports the
  // limit, 224, through Size.
  EXPECT_EQ(Set("iqn." + std::string(220, 'a')), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Size, 224);
  // The name is accepted in mixed case but stored in lower case.
  ASSERT_OK(Set("IQN.2026-01.Org:A"));
  char Name[224];
  ASSERT_OK(Initiator->Get(Initiator, &(Size = sizeof Name), Name));
  EXPECT_EQ(std::string(Name, Size), "iqn.2026-01.org:a\0"s);
}

TEST_F(Driver, StartsOnlyWithSoundSettings) {
  // The driver does not accept a request for one particular child path.
  EXPECT_EQ(Binding->Supported(Binding, Card, DevicePathOf(Card)->Raw()), EFI_UNSUPPORTED);
  EXPECT_EQ(Restart(), EFI_NOT_FOUND);
  // The first three leave no room for a terminator, as with a secret whose 17th byte is used. The
  // last is an unknown CHAP type.
  const std::function<void()> Damages[] = {
      [&] { Settings.InitiatorName.assign(224, 'a'); },
      [&] { Settings.Session.TargetName.fill('a'); },
      [&] { Settings.Chap.Reverse.Secret[16] = 'a'; },
      [&] { Settings.Chap.Type = CHAP_TYPE{3}; },
  };
  for (const auto& Damage : Damages) {
    // Starting afresh each time leaves just one damage to cause the failure.
    Settings = {};
    Damage();
    EXPECT_EQ(LogIn(), EFI_COMPROMISED_DATA);
  }
  Settings = {};
  for (size_t Size : {258, 260}) {
    ASSERT_OK(WriteVariable(ToUcs2(Settings.FirstPort), Settings.SessionVendor, SettingsAttributes, Frame(Size)));
    EXPECT_EQ(Restart(), EFI_COMPROMISED_DATA);
  }
  // Disabled settings are sound, so the error differs from that for damaged ones.
  Settings.Session.Enabled = false;
  EXPECT_EQ(LogIn(), EFI_ABORTED);
  EXPECT_EQ(Channel(), nullptr);
}

TEST_F(Driver, PublishesTheIbft) {
  // Bus 1, slot 2, function 3 pack into 0x0113, since 1 * 256 + 2 * 8 + 3 = 275. The adapter's
  // entry below ends with it as 13 01.
  EFI_PCI_IO_PROTOCOL Pci{.GetLocation = [](auto*, size_t*, size_t* Bus, size_t* Slot, size_t* Function) {
    *Bus = 1, *Slot = 2, *Function = 3;
    return EFI_SUCCESS;
  }};
  auto OnPci = InstalledProtocol::Install<EFI_PCI_IO_PROTOCOL>(Card, &Pci);
  Settings.Chap.Type = CHAP_TYPE::Mutual;
  Settings.Session.InitiatorInfoFromDhcp = Cable->AnswersDhcp = true;
  Cable->LeasedAddress = {10, 0, 2, 77};
  ASSERT_OK(LogIn());

  std::string Table = FindIbft();
  ASSERT_EQ(Table.size(), 2048);
  // Byte 9 is the checksum and is left out of the comparison. The length reads 00 08, which is
  // 2048.
  EXPECT_EQ(Table.substr(0, 9) + Table.substr(10, 38), "iBFT\0\x08\0\0\1CORVANCORVANE "s + std::string(24, 0));
  // The control structure points to the others: initiator at 0x48 = 72, adapter at 0x98 = 152 and
  // target at 0x100 = 256. Each starts at a multiple of 8. The second adapter and target are
  // absent, so their offsets are zero.
  EXPECT_EQ(Table.substr(48, 18), "\1\1\x12\0\0\0\0\0\x48\0\x98\0\0\1\0\0\0\0"s);
  EXPECT_EQ(Table.substr(72, 70), "\2\1\x4A\0\0\3"s + std::string(64, 0));
  // The first string ends exactly at the table's end, and its 30 bytes include the terminator.
  EXPECT_EQ(Number(Table, 144), 2048 - 30);
  EXPECT_EQ(HeapString(Table, 142), Settings.InitiatorName + '\0');
  // After the leased address come a prefix of 24 bits (0x18), the gateway, two DNS servers of
  // which the second is unset, the DHCP server and the MAC address.
  EXPECT_EQ(Table.substr(152, 102), "\3\1\x66\0\0\7"s + Mapped({10, 0, 2, 77}) + "\x18\3" + Mapped({10, 0, 2, 2}) +
                                        Mapped({10, 0, 2, 3}) + Mapped({0, 0, 0, 0}) + Mapped({10, 0, 2, 2}) +
                                        "\0\0\x52\x54\0\x12\x34\x56\x13\1\0\0\0\0"s);
  EXPECT_EQ(Table.substr(256, 34), "\4\1\x36\0\0\3"s + Mapped({10, 0, 2, 2}) + "\xBC\x0C\0\1\0\0\0\0\0\0\2\0"s);
  std::string Strings;
  // Five pairs of length and offset, 4 bytes each: the target's name, then name and secret for
  // each direction of CHAP.
  for (size_t Place = 290; Place < 310; Place += 4) Strings += HeapString(Table, Place);
  EXPECT_EQ(Strings, "iqn.2026-01.org.corvane:disk-1\0board\0board-secret\0storage\0storage-secret16\0"s);

  // The settings still hold both secrets, but without CHAP they must not reach the table.
  Settings.Chap.Type = CHAP_TYPE::None;
  ASSERT_OK(LogIn());
  EXPECT_FALSE(FindIbft().contains("secret"));
}

// The first card has no session and the fifth added card's name finds no room, so the table lists
// cards 1, 2, 3, 4 and 6.
TEST_F(Driver, LeavesOutOfTheIbftWhatHasNoSessionOrNoRoom) {
  Settings.Session.Enabled = false;
  ASSERT_EQ(LogIn(), EFI_ABORTED);
  Settings = {};
  for (uint8_t Index = 1; Index <= 6; ++Index) {
    auto& Added = Machine().Add<NetworkCard>(std::make_shared<SimulatedWire>(), ETHERNET_ADDRESS{2, 0, 0, 0, 0, Index});
    Machine().Add<ScriptedTarget>(Added.Handle());
    // Names of 223 characters take 224 bytes each with their terminators. The last card gets a
    // short one that still fits after a long one did not.
    CopyToField(Settings.Session.TargetName, "iqn." + std::string(Index == 6 ? 1 : 219, '0' + Index));
    Settings.Store("02-00-00-00-00-0" + std::to_string(Index));
    ASSERT_OK(Binding->Start(Binding, Added.Handle(), nullptr));
  }
  std::string Table = FindIbft();
  // The structure has 10 fixed bytes and 4 for each of the five pairs of offsets.
  ASSERT_EQ(Number(Table, 50), 10 + 4 * 5);
  for (size_t Index = 0; char Digit : "12346"s) {
    size_t Nic = Number(Table, 58 + 4 * Index), Place = Number(Table, 60 + 4 * Index);
    // An adapter's 102 bytes round up to 104 and a target's 54 to 56, so each pair takes 160.
    EXPECT_EQ(Nic, 160 + 160 * Index);
    EXPECT_EQ(Table[Nic + 95], Digit - '0');
    // The target names its adapter by place in the table, so card 6 is number 4. The increment
    // belongs here, after the last use of the old value.
    EXPECT_EQ(Table[Place + 33], Index++);
    EXPECT_EQ(HeapString(Table, Place + 34), "iqn." + std::string(Digit == '6' ? 1 : 219, Digit) + '\0');
  }
}

TEST_F(Driver, TakesTheTargetFromARootPath) {
  Settings.Session.InitiatorInfoFromDhcp = Settings.Session.TargetInfoFromDhcp = Cable->AnswersDhcp = true;
  auto Offer = [&](const std::string& Path) {
    // DHCP option 17 is the root path, behind a length of one byte.
    Cable->MoreDhcpOptions = JoinBytes({Frame{17, static_cast<uint8_t>(Path.size())}, BytesOf(Path)});
    return LogIn();
  };
  // Port 860 is 0x035C, stored as 5C 03. The LUN's groups are hexadecimal, two bytes each, and the
  // target's name is put in lower case.
  ASSERT_OK(Offer("iscsi:10.0.2.9:6:860:4186-9:IQN.a:b"));
  EXPECT_EQ(FindIbft().substr(262, 26), Mapped({10, 0, 2, 9}) + "\x5C\3\x41\x86\0\x09\0\0\0\0"s);
  EXPECT_EQ(Target->Received[0].Key("TargetName"), "iqn.a:b");
  // Empty fields take their defaults, port 3260 and LUN 0, and a zero byte at the end is
  // tolerated.
  ASSERT_OK(Offer("iscsi:10.0.2.9::::iqn.a\0"s));
  EXPECT_EQ(FindIbft().substr(278, 10), "\xBC\x0C"s + std::string(8, 0));

  // Each path breaks one rule, such as a missing field, a port above 65535 or a LUN of five
  // groups. The login then times out as if no usable offer had come.
  for (std::string Path : {"iscsi:"s, "nfs:10.0.2.9::::iqn.a"s, "iscsi:10.0.2.9:::iqn.a"s, "iscsi:::::iqn.a"s,
                           "iscsi:10.0.2.9:06:::iqn.a"s, "iscsi:10.0.2.9::65536::iqn.a"s, "iscsi:10.0.2.9::::eui.1"s,
                           "iscsi:10.0.2.9:::1-2-3-4-5:iqn.a"s, "iscsi:10.0.2.9::::iqn." + std::string(220, 'a')})
    EXPECT_EQ(Offer(Path), EFI_TIMEOUT) << Path;
}

TEST_F(Driver, SurvivesEveryFailedAllocation) {
  Settings.Chap.Type = CHAP_TYPE::Mutual;
  Settings.Session.InitiatorInfoFromDhcp = true;
  EFI_STATUS Status;
  // The lower bound keeps the test from passing when hardly any allocation was made to fail.
  EXPECT_GT(SweepFaults({.Prepare =
                             [&] {
                               // Each round builds a new rig, so nothing left by one failure
                               // reaches the next.
                               Assemble();
                               Cable->AnswersDhcp = true;
                               Settings.Store();
                             },
                         .Work = [&] { Status = Binding->Start(Binding, Card, nullptr); },
                         .Verify =
                             [&](bool Struck) {
                               // A run in which no allocation failed must succeed. One that was
                               // struck may do either, but the channel must exist exactly when
                               // Start reports success.
                               EXPECT_TRUE(Struck || Status == EFI_SUCCESS);
                               EXPECT_EQ(Channel() != nullptr, Status == EFI_SUCCESS);
                               // The driver must still unload after a failed start.
                               EXPECT_OK(BootServices->UnloadImage(Image));
                             },
                         .Stride = 3}),
            30);
}

}  // namespace

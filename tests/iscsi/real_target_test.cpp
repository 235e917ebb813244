// The LUN of a real target as a disk, through the whole network stack.
#include "tests/fixture/real_target.h"

#include "firmware/host/network/lossy_wire.h"
#include "firmware/host/network/user_network.h"
#include "platform/uefi/block.h"
#include "tests/iscsi/rig.h"

namespace {

constexpr size_t Mebibyte = 1 << 20;

class WithTgt : public MachineTest {
 protected:
  // The target runs outside the simulated machine and answers in real time, so the machine's clock
  // has to be real too.
  WithTgt() : MachineTest({.VirtualClock = false}) {}

  // Null if there is no disk.
  EFI_BLOCK_IO_PROTOCOL* Boot(const TEST_ISCSI_SETTINGS& Settings,
                              std::shared_ptr<Wire> Cable = std::make_shared<UserNetwork>()) {
    StartAfresh();
    Machine().Add<NetworkCard>(Cable);
    LoadServices();
    // Has to come before ConnectAll, which starts the driver and with it the login that uses these
    // variables.
    Settings.Store();
    LoadDriver("Quillon");
    Tarrock = LoadDriver("Tarrock");
    ConnectAll();
    return Disk = OrEmpty(LocateProtocol<EFI_BLOCK_IO_PROTOCOL>());
  }

  std::string Read(EFI_LBA Lba, size_t Size) {
    std::string Data(Size, '?');
    EXPECT_OK(Disk->ReadBlocks(Disk, 0, Lba, Size, Data.data()));
    return Data;
  }

  void ExpectRoundTrip(const RealTarget& Target, EFI_LBA Lba, size_t Size) {
    std::string Data = Pattern(Size);
    ASSERT_OK(Disk->WriteBlocks(Disk, 0, Lba, Size, Data.data()));
    ASSERT_OK(Disk->FlushBlocks(Disk));
    // The flush comes first so that the data has reached the file. Comparing inside EXPECT_TRUE
    // keeps a failure from printing megabytes.
    EXPECT_TRUE(ReadHostFile(Target.DiskFile())->substr(Lba * 512, Size) == Data);
    EXPECT_TRUE(Read(Lba, Size) == Data);
  }

  EFI_HANDLE Tarrock;
  EFI_BLOCK_IO_PROTOCOL* Disk;
};

TEST_F(WithTgt, SixteenMebibytesArriveInTheFile) {
  RealTarget Target{{.DiskSize = 17 * Mebibyte}};
  ASSERT_TRUE(Boot(Target.Settings()));
  // 17 MiB are 17 * 2048 blocks of 512 bytes. The 16 MiB written from block 3 end before block
  // 32771 and so fit, while 1024 bytes from the last block would run one block past the end.
  EXPECT_EQ(Disk->Media->LastBlock, 17 * 2048 - 1);
  ExpectRoundTrip(Target, 3, 16 * Mebibyte);
  EXPECT_EQ(Disk->ReadBlocks(Disk, 0, Disk->Media->LastBlock, 1024, Pattern(1024).data()), EFI_INVALID_PARAMETER);
  EXPECT_OK(BootServices->UnloadImage(Tarrock));
  EXPECT_FALSE(LocateProtocol<EFI_BLOCK_IO_PROTOCOL>());
}

TEST_F(WithTgt, ChapLetsInOnlyWhoKnowsTheSecrets) {
  for (CHAP_TYPE Type : {CHAP_TYPE::OneWay, CHAP_TYPE::Mutual}) {
    RealTarget Target{{.Chap = Type}};
    TEST_ISCSI_SETTINGS Settings = Target.Settings();
    ASSERT_TRUE(Boot(Settings));
    ExpectRoundTrip(Target, 0, 512);
    // Flips one bit of the secret by which the target proves itself. Only mutual CHAP checks it,
    // so with one-way CHAP the disk still appears; a wrong initiator secret, tried next, fails
    // with both.
    Settings.Chap.Reverse.Secret[0] ^= 1;
    EXPECT_EQ(Boot(Settings) == nullptr, Type == CHAP_TYPE::Mutual);
    Settings = Target.Settings();
    Settings.Chap.Initiator.Secret[0] ^= 1;
    EXPECT_FALSE(Boot(Settings));
  }
}

TEST_F(WithTgt, OtherParametersWorkToo) {
  using PARAMETERS = decltype(TARGET_OPTIONS::Parameters);
  for (const PARAMETERS& Parameters : {PARAMETERS{{"MaxRecvDataSegmentLength", "65536"}},
                                       PARAMETERS{{"InitialR2T", "No"}}, PARAMETERS{{"ImmediateData", "No"}}}) {
    RealTarget Target{{.Parameters = Parameters}};
    ASSERT_TRUE(Boot(Target.Settings())) << Parameters[0].first;
    // 600 blocks are 307200 bytes, so even with segments of 65536 the write takes at least five
    // PDUs.
    ExpectRoundTrip(Target, 1, 600 * 512);
  }
  RealTarget Protected{{.ReadOnly = true}};
  ASSERT_TRUE(Boot(Protected.Settings()));
  EXPECT_TRUE(Disk->Media->ReadOnly);
}

TEST_F(WithTgt, TheDiskOutlivesItsTarget) {
  RealTarget Target;
  ASSERT_TRUE(Boot(Target.Settings()));
  ExpectRoundTrip(Target, 0, 4096);
  Target.Kill();
  Target.Start();
  ExpectRoundTrip(Target, 8, 4096);
  Target.Kill();
  EXPECT_EQ(Disk->FlushBlocks(Disk), EFI_DEVICE_ERROR);
  Target.Start();
  // Block 8 starts at byte 4096, right behind the first write, so the two patterns lie side by
  // side. The read also has to recover from the failed flush.
  EXPECT_TRUE(Read(0, 8192) == Pattern(4096) + Pattern(4096));
}

TEST_F(WithTgt, LostAndReorderedFramesDoNoHarm) {
  RealTarget Target;
  auto Cable = std::make_shared<LossyWire>(std::make_shared<UserNetwork>());
  Cable->LossPercent = 2;
  Cable->ReorderPercent = 5;
  ASSERT_TRUE(Boot(Target.Settings(), Cable));
  ExpectRoundTrip(Target, 0, Mebibyte / 2);
  // Without these counts the test could pass on a wire that happened to lose nothing.
  EXPECT_GT(Cable->Lost, 5);
  EXPECT_GT(Cable->Reordered, 5);
}

TEST_F(WithTgt, DnsmasqNamesTheTarget) {
  NetworkNamespace Network;
  RealTarget Target{{.Address = "192.168.77.1"}};
  TEST_ISCSI_SETTINGS Settings;
  // The root path names server, protocol (left empty), port, LUN and target. It is built before
  // the next statement replaces the session settings and with them the target name.
  Network.StartDhcpServer({"--dhcp-option=17,iscsi:192.168.77.1::" + std::to_string(Target.Port()) +
                           ":1:" + Settings.Session.TargetName.data()});
  Settings.Session = {.Enabled = true, .InitiatorInfoFromDhcp = true, .TargetInfoFromDhcp = true, .IsId = {0, 1}};
  ASSERT_TRUE(Boot(Settings, Network.Tap));
  ExpectRoundTrip(Target, 0, Mebibyte);
  EXPECT_EQ(FindIbft().substr(170, 4), TextOf(BytesOf(Network.LeasedAddress)));
}

}  // namespace

// The commands are those of SPC-4 and SBC-3, in their forms for 64-bit block numbers.
#include "firmware/services/scsi_disk.h"

#include <algorithm>
#include <array>

#include "platform/base/device_path.h"
#include "platform/base/driver.h"
#include "platform/base/event.h"
#include "platform/base/list.h"
#include "platform/uefi/block.h"
#include "platform/uefi/scsi.h"

namespace {

constexpr uint64_t CommandTimeout = 30 * TicksPerSecond;
constexpr size_t SectorSize = 512;
constexpr size_t MaxTransferSize = 1 << 20;
constexpr int MaxAttempts = 4;

enum OPERATION : uint8_t {
  Inquiry = 0x12,
  ModeSense = 0x1A,
  SynchronizeCache = 0x35,
  Read = 0x88,
  Write = 0x8A,
  ServiceActionIn = 0x9E,
};
constexpr uint8_t ReadCapacityAction = 0x10;
constexpr uint8_t AllModePages = 0x3F;
constexpr uint8_t ConnectedDisk = 0x00;
constexpr uint8_t WriteProtectBit = 0x80;

enum SENSE_KEY : uint8_t { RecoveredError = 0x1, UnitAttention = 0x6, DataProtect = 0x7 };

struct LONG_COMMAND {
  OPERATION Operation;
  uint8_t Action = 0;
  BigEndian<uint64_t> Lba{};
  BigEndian<uint32_t> Length{};
  uint8_t Unused[2] = {};
};

struct CAPACITY {
  // Readers of partition tables count on a whole sector in a block, and on a size in bytes that has 64 bits.
  bool IsPlausible() const {
    return BlockSize >= SectorSize && BlockSize <= MaxTransferSize && LastBlock < UINT64_MAX / BlockSize;
  }

  BigEndian<uint64_t> LastBlock;
  BigEndian<uint32_t> BlockSize;
  uint8_t Unused[20];
};
static_assert(sizeof(LONG_COMMAND) == 16 && sizeof(CAPACITY) == 32);

// Sense data come in a fixed form and in one with descriptors.
uint8_t SenseKeyOf(ByteView Sense) {
  bool HasDescriptors = (OrEmpty(ReadAt<uint8_t>(Sense)) & 0x7E) == 0x72;
  return OrEmpty(ReadAt<uint8_t>(Sense, HasDescriptors ? 1 : 2)) & 0x0F;
}

using PassThruUse = OpenedProtocol<EFI_EXT_SCSI_PASS_THRU_PROTOCOL>;

struct DEVICE_ADDRESS {
  std::array<uint8_t, TARGET_MAX_BYTES> Target;
  uint64_t Lun;
};

class ScsiDisk : public ListNode<>, public EFI_BLOCK_IO_PROTOCOL {
 public:
  ScsiDisk(EFI_EXT_SCSI_PASS_THRU_PROTOCOL& Channel, const DEVICE_ADDRESS& Address)
      : EFI_BLOCK_IO_PROTOCOL{.Revision = EFI_BLOCK_IO_PROTOCOL_REVISION,
                              .Media = &Medium,
                              .Reset = Always<EFI_SUCCESS>,
                              .ReadBlocks = Thunk<&ScsiDisk::ReadBlocks>,
                              .WriteBlocks = Thunk<&ScsiDisk::WriteBlocks>,
                              .FlushBlocks = Thunk<&ScsiDisk::FlushBlocks>},
        Channel(Channel),
        Address(Address) {}

  // EFI_UNSUPPORTED for a device that is no disk.
  Result<> Identify() {
    alignas(PoolAlignment) uint8_t Answer[36] = {};
    const uint8_t AskKind[6] = {Inquiry, 0, 0, 0, sizeof Answer};
    if (TRY(Run(AskKind, Answer)) == 0 || Answer[0] != ConnectedDisk) return EFI_UNSUPPORTED;

    alignas(PoolAlignment) CAPACITY Capacity{};
    LONG_COMMAND AskCapacity{ServiceActionIn, ReadCapacityAction, 0, sizeof Capacity};
    TRY(Run(BytesOf(AskCapacity), WritableBytesOf(Capacity)));
    if (!Capacity.IsPlausible()) return EFI_UNSUPPORTED;

    const uint8_t AskMode[6] = {ModeSense, 0, AllModePages, 0, 4};
    bool KnowsMode = OrEmpty(Run(AskMode, std::span{Answer}.first(4))) == 4;
    Medium = {.MediaPresent = true,
              .ReadOnly = KnowsMode && (Answer[2] & WriteProtectBit),
              .WriteCaching = true,
              .BlockSize = Capacity.BlockSize,
              .IoAlign = Channel.Mode->IoAlign,
              .LastBlock = Capacity.LastBlock};
    return {};
  }

  Result<> Publish(EFI_HANDLE Controller, EFI_HANDLE Agent) {
    EFI_DEVICE_PATH_PROTOCOL* Built = nullptr;
    TRY(Channel.BuildDevicePath(&Channel, Address.Target.data(), Address.Lun, &Built));
    Owned<EFI_DEVICE_PATH_PROTOCOL> Node{Built};
    Path = TRY(DevicePath::From(TRY(DevicePathOf(Controller))));
    TRY(Path.AppendNode(DeviceNode{Built}));
    InstalledPath = TRY(InstalledProtocol::Install<EFI_DEVICE_PATH_PROTOCOL>(nullptr, Path.Raw()));
    InstalledBlocks = TRY(InstalledProtocol::Install<EFI_BLOCK_IO_PROTOCOL>(Handle(), this));
    ChildUse = TRY(PassThruUse::Open(Controller, Handle(), EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER, Agent));
    return {};
  }

  Result<> Withdraw() {
    TRY(InstalledBlocks.Uninstall());
    Medium.MediaPresent = false;
    ChildUse.Close();
    Ignore(InstalledPath.Uninstall());
    return {};
  }

  EFI_HANDLE Handle() const { return InstalledPath.Handle(); }

 private:
  Result<> ReadBlocks(uint32_t MediaId, EFI_LBA Lba, size_t Size, void* Buffer) {
    return Transfer(Read, MediaId, Lba, WritableBytesAt(Buffer, Size));
  }

  Result<> WriteBlocks(uint32_t MediaId, EFI_LBA Lba, size_t Size, const void* Buffer) {
    if (Medium.ReadOnly) return EFI_WRITE_PROTECTED;
    return Transfer(Write, MediaId, Lba, WritableBytesAt(const_cast<void*>(Buffer), Size));
  }

  Result<> FlushBlocks() {
    if (!Medium.MediaPresent) return EFI_NO_MEDIA;
    const uint8_t Command[10] = {SynchronizeCache};
    return Medium.ReadOnly ? EFI_SUCCESS : Run(Command, {}).Status();
  }

  Result<> Transfer(OPERATION Operation, uint32_t MediaId, EFI_LBA Lba, ByteSpan Data) {
    if (!Medium.MediaPresent) return EFI_NO_MEDIA;
    if (MediaId != Medium.MediaId) return EFI_MEDIA_CHANGED;
    if (!Data.data() || reinterpret_cast<uintptr_t>(Data.data()) % std::max(Medium.IoAlign, 1u) != 0)
      return EFI_INVALID_PARAMETER;
    if (Data.size() % Medium.BlockSize != 0) return EFI_BAD_BUFFER_SIZE;
    if (Data.empty()) return {};
    if (Lba > Medium.LastBlock || Data.size() / Medium.BlockSize - 1 > Medium.LastBlock - Lba)
      return EFI_INVALID_PARAMETER;

    while (!Data.empty()) {
      auto Blocks = static_cast<uint32_t>(std::min(Data.size(), MaxTransferSize) / Medium.BlockSize);
      ByteSpan Piece = Data.first(Blocks * Medium.BlockSize);
      LONG_COMMAND Command{Operation, 0, Lba, Blocks};
      if (TRY(Run(BytesOf(Command), Piece)) != Piece.size()) return EFI_DEVICE_ERROR;
      Data = Data.subspan(Piece.size());
      Lba += Blocks;
    }
    return {};
  }

  // Gives the number of bytes moved. A device's first answer in a new session is a unit attention, so that is retried.
  Result<uint32_t> Run(ByteView Command, ByteSpan Data) {
    bool Writes = Command[0] == Write;
    auto Size = static_cast<uint32_t>(Data.size());
    for (int Attempt = 0; Attempt < MaxAttempts; ++Attempt) {
      alignas(PoolAlignment) uint8_t Sense[18];
      EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET Request{
          .Timeout = CommandTimeout,
          .InDataBuffer = Writes ? nullptr : Data.data(),
          .OutDataBuffer = Writes ? Data.data() : nullptr,
          .SenseData = Sense,
          .Cdb = Command.data(),
          .InTransferLength = Writes ? 0 : Size,
          .OutTransferLength = Writes ? Size : 0,
          .CdbLength = static_cast<uint8_t>(Command.size()),
          .DataDirection = Writes ? EFI_EXT_SCSI_DATA_DIRECTION_WRITE : EFI_EXT_SCSI_DATA_DIRECTION_READ,
          .SenseDataLength = sizeof Sense};
      EFI_STATUS Status = Channel.PassThru(&Channel, Address.Target.data(), Address.Lun, &Request, nullptr);
      if (Status == EFI_NOT_READY) continue;
      if (Failed(Status) || Request.HostAdapterStatus != EFI_EXT_SCSI_STATUS_HOST_ADAPTER_OK) break;

      bool HasSense = Request.TargetStatus == EFI_EXT_SCSI_STATUS_TARGET_CHECK_CONDITION;
      uint8_t Key = HasSense ? SenseKeyOf({Sense, Request.SenseDataLength}) : 0;
      if (Request.TargetStatus == EFI_EXT_SCSI_STATUS_TARGET_GOOD || Key == RecoveredError)
        return Writes ? Request.OutTransferLength : Request.InTransferLength;
      if (Key == DataProtect) return EFI_WRITE_PROTECTED;
      if (Key != UnitAttention) break;
    }
    return EFI_DEVICE_ERROR;
  }

  EFI_EXT_SCSI_PASS_THRU_PROTOCOL& Channel;
  const DEVICE_ADDRESS Address;
  EFI_BLOCK_IO_MEDIA Medium{};
  DevicePath Path;
  InstalledProtocol InstalledPath;
  InstalledProtocol InstalledBlocks;
  PassThruUse ChildUse;
};

struct CHANNEL : ListNode<> {
  explicit CHANNEL(PassThruUse PassThru) : PassThru(std::move(PassThru)) {}

  PassThruUse PassThru;
  OwningList<ScsiDisk> Disks;
};

class ScsiDiskDriver final : public NamedDriver {
 public:
  ScsiDiskDriver() : NamedDriver(u"SCSI Disk Driver") {}

 private:
  Result<PassThruUse> Open(EFI_HANDLE Controller) const {
    return PassThruUse::Open(Controller, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER, DriverBindingHandle);
  }

  Result<> Supported(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) override {
    return Open(Controller).Status();
  }

  Result<> Start(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) override {
    auto Channel = TRY(Make<CHANNEL>(TRY(Open(Controller))));
    EFI_EXT_SCSI_PASS_THRU_PROTOCOL& PassThru = *Channel->PassThru.Get();
    DEVICE_ADDRESS Address{};
    Address.Target.fill(UINT8_MAX);
    for (uint8_t* Target = Address.Target.data();
         !Failed(PassThru.GetNextTargetLun(&PassThru, &Target, &Address.Lun));) {
      auto Disk = TRY(Make<ScsiDisk>(PassThru, Address));
      if (Disk->Identify() && Disk->Publish(Controller, DriverBindingHandle)) Channel->Disks.Append(std::move(Disk));
    }
    if (Channel->Disks.empty()) return EFI_NOT_FOUND;
    Channels.Append(std::move(Channel));
    return {};
  }

  Result<> Stop(EFI_HANDLE Controller, size_t ChildCount, const EFI_HANDLE* Children) override {
    CHANNEL* Channel = Channels.FindIf([&](const CHANNEL& Each) { return Each.PassThru.Handle() == Controller; });
    if (!Channel) return {};
    for (ScsiDisk& Disk : Channel->Disks) {
      if (ChildCount != 0 && std::count(Children, Children + ChildCount, Disk.Handle()) == 0) continue;
      TRY(Disk.Withdraw());
      Withdrawn.Append(Channel->Disks.Remove(Disk));
    }
    if (ChildCount == 0) Channels.Remove(*Channel);
    return {};
  }

  OwningList<CHANNEL> Channels;
  OwningList<ScsiDisk> Withdrawn;  // a file that U-Boot has open still calls its disk, and must get an answer
};

}  // namespace

Result<> InstallScsiDiskDriver() { return InstallDriver<ScsiDiskDriver>(); }

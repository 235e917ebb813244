// A search for each kind of path that a boot option may have.
#include "frontpage/bootoption/expansion.h"

#include "frontpage/bootoption/connect.h"
#include "frontpage/bootoption/load_file.h"
#include "frontpage/bootoption/path_instances.h"
#include "frontpage/bootoption/reporting.h"
#include "frontpage/bootoption/usb_device.h"
#include "platform/base/pages.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/file.h"
#include "platform/uefi/firmware_volume.h"
#include "platform/uefi/image.h"

namespace {

constexpr size_t MaxCachedPartitions = 12;
constexpr uint32_t CacheAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

// A short form may lead to another, but never in a circle.
constexpr int MaxDepth = 4;

using Outcome = Result<DevicePath>;

bool EndsSearch(const Outcome& Found) { return Found || Found.error() == EFI_OUT_OF_RESOURCES; }

// Tries each handle with a protocol, until one ends the search.
Outcome SearchHandles(const EFI_GUID& Protocol, auto Try) {
  for (EFI_HANDLE Handle : TRY(HandlesWith(Protocol)))
    if (auto Path = DevicePathOf(Handle))
      if (Outcome Found = Try(Handle, *Path); EndsSearch(Found)) return Found;
  return EFI_NOT_FOUND;
}

// The handle with a protocol at the very end of a path, or null.
EFI_HANDLE HandleAtEnd(const EFI_GUID& Protocol, DevicePathView Path) {
  auto Device = LocateDevice(Protocol, Path);
  return Device && Device->Rest.empty() ? Device->Handle : nullptr;
}

enum class MEDIUM { Fixed, Removable, NoBlockDevice };

MEDIUM MediumOf(EFI_HANDLE Handle) {
  auto Block = HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(Handle);
  if (!Block) return MEDIUM::NoBlockDevice;
  return (*Block)->Media->RemovableMedia ? MEDIUM::Removable : MEDIUM::Fixed;
}

// A driver notices a new medium only when it is read.
Result<> ProbeMedium(EFI_HANDLE Handle) {
  auto* Block = TRY(HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(Handle));
  auto Buffer = TRY(Pages::Allocate(Block->Media->BlockSize));
  return Block->ReadBlocks(Block, Block->Media->MediaId, 0, Buffer.Span().size(), Buffer.Span().data());
}

bool MatchHardDriveNode(DevicePathView Path, const HARDDRIVE_DEVICE_PATH& Wanted) {
  auto Found = Path.Find<HARDDRIVE_DEVICE_PATH>();
  return Found && Found->PartitionNumber == Wanted.PartitionNumber && Found->MBRType == Wanted.MBRType &&
         Found->SignatureType == Wanted.SignatureType && EqualBytes(Found->Signature, Wanted.Signature);
}

PathInstances ReadHardDriveCache() {
  auto Cache = ReadPathInstances(HardDriveCacheVariable, HardDriveCacheGuid);
  if (Cache.Status() == EFI_INVALID_PARAMETER)
    SetVariableReportingFailure(HardDriveCacheVariable, HardDriveCacheGuid, CacheAttributes, {});
  return OrEmpty(std::move(Cache));
}

Result<> MoveInstanceToFront(PathInstances& Cache, DevicePathView Partition) {
  auto First = TRY(DevicePath::From(Partition));
  DropMatchingPathInstances(Cache, First);
  TRY(Cache.Insert(0, std::move(First)));
  Cache.Truncate(MaxCachedPartitions);
  SetVariableReportingFailure(HardDriveCacheVariable, HardDriveCacheGuid, CacheAttributes,
                              TRY(EncodePathInstances(Cache)));
  return {};
}

class Search {
 public:
  Search(CandidateJudge& Judge, int Depth) : Judge(Judge), Depth(Depth) {}

  Outcome Expand(DevicePathView Path) {
    if (HandleAtEnd(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, Path) || HandleAtEnd(EFI_BLOCK_IO_PROTOCOL::Guid, Path))
      return FindRemovableMediaBootPath(Path);

    DeviceNode First = *Path.begin();
    if (auto Partition = First.As<HARDDRIVE_DEVICE_PATH>())
      return Offer(TRY(FindPartition(*Partition, Path.After(First))));
    if (First.Is<FILEPATH_DEVICE_PATH>()) return ExpandFileName(Path);
    if (First.Is<URI_DEVICE_PATH>()) return ExpandUri(Path);
    if (!LocateDevice(EFI_USB_IO_PROTOCOL::Guid, Path))
      for (DeviceNode Node : Path)
        if (IsUsbShortForm(Node)) return ExpandUsbShortForm(Path, Node);

    if (LocateDevice(EFI_FIRMWARE_VOLUME2_PROTOCOL::Guid, Path)) return Offer(Path);
    if (First.Is<MEMMAP_DEVICE_PATH>() && IsLoneFirmwareFile(Path.After(First)))
      return ExpandFvFilePath(Path.After(First));
    if (LocateDevice(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, Path)) return Offer(Path);
    return ExpandLoaderPath(Path);
  }

 private:
  static bool IsLoneFirmwareFile(DevicePathView Path) {
    return (*Path.begin()).Is<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH>() && Path.After(*Path.begin()).empty();
  }

  Outcome Offer(DevicePathView Front, DevicePathView Back = {}) {
    auto Candidate = TRY(DevicePath::Join(Front, Back));
    TRY(Judge.Accept(Candidate));
    return Candidate;
  }

  // The first candidate of a path whose short form has been resolved.
  Outcome FirstCandidateOf(DevicePathView Device, DevicePathView Rest) const {
    if (Depth == MaxDepth) return EFI_NOT_FOUND;
    CandidateJudge TakesFirst;
    return Search{TakesFirst, Depth + 1}.Expand(TRY(DevicePath::Join(Device, Rest)));
  }

  Outcome FindRemovableMediaBootPath(DevicePathView Device) {
    DevicePath BootFile;
    TRY(BootFile.AppendFileName(EFI_REMOVABLE_MEDIA_FILE_NAME));
    if (HandleAtEnd(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, Device)) return Offer(Device, BootFile);

    if (EFI_HANDLE Disk = HandleAtEnd(EFI_BLOCK_IO_PROTOCOL::Guid, Device)) {
      ConnectRecursively(Disk);
      Ignore(ProbeMedium(Disk));
    }
    return SearchHandles(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, [&](EFI_HANDLE, DevicePathView Volume) {
      return Volume.StartsWith(Device) ? Offer(Volume, BootFile) : EFI_NOT_FOUND;
    });
  }

  // The cache spares connecting every controller.
  Outcome FindPartition(const HARDDRIVE_DEVICE_PATH& Wanted, DevicePathView Rest) const {
    PathInstances Cache = ReadHardDriveCache();
    for (const DevicePath& Partition : Cache) {
      if (!MatchHardDriveNode(Partition, Wanted) || !ConnectAlongDevicePath(Partition)) continue;
      Outcome Found = FirstCandidateOf(Partition, Rest);
      if (Found && &Partition != &Cache.front()) Ignore(MoveInstanceToFront(Cache, Partition));
      if (EndsSearch(Found)) return Found;
    }

    ConnectAllControllers();
    return SearchHandles(EFI_BLOCK_IO_PROTOCOL::Guid, [&](EFI_HANDLE, DevicePathView HandlePath) -> Outcome {
      if (!MatchHardDriveNode(HandlePath, Wanted)) return EFI_NOT_FOUND;
      auto Partition = TRY(DevicePath::From(HandlePath));  // a change of medium may take the handle away
      Outcome Found = FirstCandidateOf(Partition, Rest);
      if (Found) Ignore(MoveInstanceToFront(Cache, Partition));
      return Found;
    });
  }

  Outcome ExpandFileName(DevicePathView Name) {
    ConnectAllControllers();
    for (MEDIUM Medium : {MEDIUM::Fixed, MEDIUM::Removable, MEDIUM::NoBlockDevice}) {
      Outcome Found =
          SearchHandles(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, [&](EFI_HANDLE Handle, DevicePathView Volume) {
            return MediumOf(Handle) == Medium ? Offer(Volume, Name) : EFI_NOT_FOUND;
          });
      if (EndsSearch(Found)) return Found;
    }
    return EFI_NOT_FOUND;
  }

  Outcome ExpandUri(DevicePathView Uri) {
    ConnectAllControllers();
    return SearchHandles(EFI_LOAD_FILE_PROTOCOL::Guid,
                         [&](EFI_HANDLE Loader, DevicePathView) { return OfferFromLoader(Loader, Uri); });
  }

  Outcome ExpandUsbShortForm(DevicePathView Path, DeviceNode Node) {
    auto Front = TRY(DevicePath::Before(Path, Node));
    if (Front.empty()) Ignore(ConnectUsbControllersForPath(Path));
    return SearchHandles(EFI_USB_IO_PROTOCOL::Guid, [&](EFI_HANDLE Handle, DevicePathView Device) -> Outcome {
      if (!Device.StartsWith(Front) || !MatchesUsbNode(*TRY(HandleProtocol<EFI_USB_IO_PROTOCOL>(Handle)), Node))
        return EFI_NOT_FOUND;
      return Offer(TRY(FirstCandidateOf(Device, Path.After(Node))));
    });
  }

  // The volume has moved since the option was made, most likely to where Foyer itself lies.
  Outcome ExpandFvFilePath(DevicePathView FileNode) {
    EFI_HANDLE Own = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage))->DeviceHandle;
    for (bool WantsOwn : {true, false}) {
      Outcome Found = SearchHandles(EFI_FIRMWARE_VOLUME2_PROTOCOL::Guid, [&](EFI_HANDLE Handle, DevicePathView Volume) {
        return (Handle == Own) == WantsOwn ? Offer(Volume, FileNode) : EFI_NOT_FOUND;
      });
      if (EndsSearch(Found)) return Found;
    }
    return EFI_NOT_FOUND;
  }

  Outcome ExpandLoaderPath(DevicePathView Path) {
    if (EFI_HANDLE Loader = HandleAtEnd(EFI_LOAD_FILE_PROTOCOL::Guid, Path)) return OfferFromLoader(Loader, {});
    for (EFI_HANDLE Loader : TRY(HandlesWith(EFI_LOAD_FILE_PROTOCOL::Guid)))
      if (MatchesLoaderWidely(OrEmpty(DevicePathOf(Loader)), Path)) return OfferFromLoader(Loader, Path);
    return EFI_NOT_FOUND;
  }

  Outcome OfferFromLoader(EFI_HANDLE Loader, DevicePathView Wanted) {
    auto [Path, IsRamDisk] = TRY(ResolveLoadFilePath(Loader, Wanted));
    if (!IsRamDisk) return Offer(Path);
    Outcome Found = FindRemovableMediaBootPath(Path);
    if (!Found) ReleaseRamDisk(Path);
    return Found;
  }

  CandidateJudge& Judge;
  int Depth;
};

}  // namespace

Result<DevicePath> ExpandBootDevicePath(DevicePathView Path, CandidateJudge& Judge) {
  Outcome Found = Search{Judge, 0}.Expand(Path);
  if (!EndsSearch(Found)) return EFI_NOT_FOUND;
  return Found;
}

// Describes PCI and USB devices, disks and partitions.
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/partition.h"
#include "platform/uefi/pci_io.h"
#include "platform/uefi/usb.h"
#include "shell/lib/devices/root_bridge.h"
#include "shell/lib/protocols/dumpers.h"
#include "shell/protocol_messages.h"

namespace {

namespace Text = ProtocolText;

// By the number of the type.
constexpr MESSAGE ResourceKinds[] = {Text::BridgeMemory, Text::BridgeIo, Text::BridgeBus};
constexpr MESSAGE PartitionKinds[] = {Text::PartitionOther, Text::PartitionMbr, Text::PartitionGpt};

struct PCI_HEADER_BYTES {
  uint16_t VendorId;
  uint16_t DeviceId;
  uint8_t CommandToRevision[5];
  uint8_t ClassCode[3];
  uint8_t Rest[52];
};
static_assert(sizeof(PCI_HEADER_BYTES) == 64);

constexpr size_t BytesPerRow = 16;

}  // namespace

Result<String> DumpRootBridge(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String::From(u"PciRootBridgeIo");
  auto* Io = TRY(HandleProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>(Handle));
  Description Record;
  Record.Add(Text::BridgeParent, Io->ParentHandle).Add(Text::BridgeSegment, Io->SegmentNumber);
  if (uint64_t Supports = 0, Attributes = 0; !Failed(Io->GetAttributes(Io, &Supports, &Attributes)))
    Record.Add(Text::BridgeAttributes, Attributes).Add(Text::BridgeSupports, Supports);

  auto Resources = OrEmpty(GetRootBridgeConfiguration(Handle)).Resources;
  if (!Resources) return Record.Finish();
  Record.Add(Text::BridgeResources);
  for (const auto& Range : *Resources) {
    Record.Add(u"\r\n");
    if (Range.ResType < std::size(ResourceKinds)) Record.Add(ResourceKinds[Range.ResType]);
    Record.Add(Text::BridgeRange, Range.SpecificFlag, uint64_t{Range.AddrRangeMin}, uint64_t{Range.AddrRangeMax},
               uint64_t{Range.AddrSpaceGranularity});
  }
  return Record.Finish();
}

Result<String> DumpPciIo(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String{};
  auto* Io = TRY(HandleProtocol<EFI_PCI_IO_PROTOCOL>(Handle));
  PCI_HEADER_BYTES Header{};
  size_t Segment = 0, Bus = 0, Device = 0, Function = 0;
  TRY(Io->Pci.Read(Io, EfiPciIoWidthUint8, 0, sizeof Header, &Header));
  TRY(Io->GetLocation(Io, &Segment, &Bus, &Device, &Function));

  Description Record;
  Record.Add(Text::PciFunction, Segment, Bus, Device, Function, Io->RomSize, Io->RomImage, Header.VendorId,
             Header.DeviceId, Header.ClassCode[0], Header.ClassCode[1], Header.ClassCode[2]);
  for (size_t Offset = 0; Offset < sizeof Header; ++Offset)
    Record.Add(Offset % BytesPerRow == 0 ? u"\r\n       %02x" : u"%02x", BytesOf(Header)[Offset]);
  return Record.Finish();
}

Result<String> DumpUsbIo(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String{};
  auto* Io = TRY(HandleProtocol<EFI_USB_IO_PROTOCOL>(Handle));
  EFI_USB_INTERFACE_DESCRIPTOR Interface{};
  TRY(Io->UsbGetInterfaceDescriptor(Io, &Interface));
  Description Record;
  Record.Add(Text::UsbInterface, Interface.InterfaceNumber, Interface.InterfaceClass, Interface.InterfaceSubClass,
             Interface.InterfaceProtocol);
  return Record.Finish();
}

Result<String> DumpBlockIo(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String{};
  auto* Disk = TRY(HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(Handle));
  Disk->ReadBlocks(Disk, Disk->Media->MediaId, 0, 0, nullptr);  // makes the driver notice a change of medium
  const EFI_BLOCK_IO_MEDIA& Media = *Disk->Media;
  Description Record;
  Record.Add(Text::BlockMedia, Media.RemovableMedia ? "Removable " : "Fixed ", Media.MediaPresent ? "" : "not-present ",
             Media.MediaId, Media.BlockSize, Media.LastBlock, (Media.LastBlock + 1) * Media.BlockSize,
             Media.LogicalPartition ? "partition" : "raw", Media.ReadOnly ? "ro" : "rw",
             Media.WriteCaching ? "cached" : "!cached");
  return Record.Finish();
}

Result<String> DumpPartitionInfo(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String{};
  auto* Partition = TRY(HandleProtocol<EFI_PARTITION_INFO_PROTOCOL>(Handle));
  if (Partition->Type >= std::size(PartitionKinds)) return String{};
  Description Record;
  Record.Add(PartitionKinds[Partition->Type]).Add(u"\r\n");
  Record.Add(Partition->System == 1 ? Text::PartitionIsSystem : Text::PartitionIsNotSystem);
  return Record.Finish();
}

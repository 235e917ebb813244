// The sources of a device's name, from the most telling to the least.
#include "frontpage/bootoption/description.h"

#include "frontpage/bootoption/usb_device.h"
#include "platform/base/event.h"
#include "platform/base/format.h"
#include "platform/base/pages.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/disk_info.h"
#include "platform/uefi/file.h"
#include "platform/uefi/image.h"
#include "platform/uefi/nvme.h"

namespace {

// Where a blank-padded text stands in a device's answer.
struct TEXT_FIELD {
  size_t Offset;
  size_t Length;

  AsciiView In(ByteView Answer) const { return TextInField({reinterpret_cast<const char*>(&Answer[Offset]), Length}); }
};

// Leaves no blank at the start, and none behind another.
String SqueezeSpaces(String Text) {
  size_t Kept = 0;
  for (char16_t Character : Text)
    if (Character != u' ' || (Kept > 0 && Text[Kept - 1] != u' ')) Text[Kept++] = Character;
  Text.Truncate(Kept);
  return Text;
}

Result<String> DescribeUsb(EFI_HANDLE Handle, DevicePathView) {
  constexpr uint16_t AmericanEnglish = 0x0409;
  auto* Device = TRY(HandleProtocol<EFI_USB_IO_PROTOCOL>(Handle));
  EFI_USB_DEVICE_DESCRIPTOR Descriptor{};
  TRY(Device->UsbGetDeviceDescriptor(Device, &Descriptor));
  auto Read = [&](uint8_t Index) {
    auto Text = ReadUsbString(*Device, AmericanEnglish, Index);
    return Text || Text.error() == EFI_OUT_OF_RESOURCES ? std::move(Text) : String{};
  };
  auto Maker = TRY(Read(Descriptor.StrManufacturer));
  auto Product = TRY(Read(Descriptor.StrProduct));
  auto Serial = TRY(Read(Descriptor.StrSerialNumber));
  if (Maker.empty() && Product.empty() && Serial.empty()) return EFI_NOT_FOUND;
  return SqueezeSpaces(TRY(Format("%s %s %s", Maker, Product, Serial)));
}

Result<String> DescribeAtaDisk(EFI_DISK_INFO_PROTOCOL& Disk) {
  constexpr TEXT_FIELD Model{54, 40}, Serial{20, 20};
  uint16_t Words[256] = {};
  uint32_t Size = sizeof Words;
  TRY(Disk.Identify(&Disk, Words, &Size));
  for (uint16_t& Word : Words) Word = std::byteswap(Word);
  return SqueezeSpaces(TRY(Format("%a %a", Model.In(BytesOf(Words)), Serial.In(BytesOf(Words)))));
}

Result<String> DescribeScsiDisk(EFI_DISK_INFO_PROTOCOL& Disk) {
  constexpr TEXT_FIELD Vendor{8, 8}, Product{16, 16};
  uint8_t Inquiry[96] = {};
  uint32_t Size = sizeof Inquiry;
  TRY(Disk.Inquiry(&Disk, Inquiry, &Size));
  return SqueezeSpaces(TRY(Format("%a %a", Vendor.In(Inquiry), Product.In(Inquiry))));
}

Result<String> DescribeCard(DevicePathView Path) {
  for (DeviceNode Node : Path) {
    if (Node.Is<SD_DEVICE_PATH>()) return String::From(u"SD Device");
    if (Node.Is<EMMC_DEVICE_PATH>()) return String::From(u"eMMC Device");
    if (Node.Type() == MESSAGING_DEVICE_PATH) break;
  }
  return EFI_NOT_FOUND;
}

Result<String> DescribeDisk(EFI_HANDLE Handle, DevicePathView Path) {
  auto& Disk = *TRY(HandleProtocol<EFI_DISK_INFO_PROTOCOL>(Handle));
  if (Disk.Interface == EFI_DISK_INFO_IDE_INTERFACE_GUID || Disk.Interface == EFI_DISK_INFO_AHCI_INTERFACE_GUID)
    return DescribeAtaDisk(Disk);
  if (Disk.Interface == EFI_DISK_INFO_SCSI_INTERFACE_GUID) return DescribeScsiDisk(Disk);
  if (Disk.Interface == EFI_DISK_INFO_SD_MMC_INTERFACE_GUID) return DescribeCard(Path);
  return EFI_NOT_FOUND;
}

// Moves past the first node of Rest if it is of this kind, and says whether it was.
template <class Kind>
bool SkipNode(DevicePathView& Rest) {
  if (!(*Rest.begin()).Is<Kind>()) return false;
  Rest = Rest.After(*Rest.begin());
  return true;
}

Result<String> DescribePort(const MAC_ADDR_DEVICE_PATH& Port, DevicePathView Rest) {
  auto Vlan = (*Rest.begin()).As<VLAN_DEVICE_PATH>();
  SkipNode<VLAN_DEVICE_PATH>(Rest);
  SkipNode<WIFI_DEVICE_PATH>(Rest);
  int Version = !SkipNode<IPv4_DEVICE_PATH>(Rest) && SkipNode<IPv6_DEVICE_PATH>(Rest) ? 6 : 4;
  SkipNode<DNS_DEVICE_PATH>(Rest);
  const uint8_t* Mac = Port.MacAddress.Addr;
  return Format(Vlan ? "%sv%d (MAC:%02x%02x%02x%02x%02x%02x VLAN%d)" : "%sv%d (MAC:%02x%02x%02x%02x%02x%02x)",
                SkipNode<URI_DEVICE_PATH>(Rest) ? "HTTP" : "PXE", Version, Mac[0], Mac[1], Mac[2], Mac[3], Mac[4],
                Mac[5], Vlan ? Vlan->VlanId : 0);
}

Result<String> DescribeLoader(EFI_HANDLE Handle, DevicePathView Path) {
  TRY(HandleProtocol<EFI_LOAD_FILE_PROTOCOL>(Handle));
  for (DeviceNode Node : Path)
    if (auto Port = Node.As<MAC_ADDR_DEVICE_PATH>()) return DescribePort(*Port, Path.After(Node));
  for (DeviceNode Node : Path)
    if (Node.Is<FILEPATH_DEVICE_PATH>()) return TextFromBytes(Node.Data());
  return EFI_NOT_FOUND;
}

Result<String> DescribeNvme(EFI_HANDLE, DevicePathView Path) {
  constexpr uint32_t IdentifyOpcode = 6, OfController = 1, AnswerSize = 4096;
  constexpr TEXT_FIELD Model{24, 40}, Serial{4, 20};
  auto [Handle, Rest] = TRY(LocateDevice(EFI_NVM_EXPRESS_PASS_THRU_PROTOCOL::Guid, Path));
  auto Namespace = (*Rest.begin()).As<NVME_NAMESPACE_DEVICE_PATH>();
  if (!Namespace) return EFI_NOT_FOUND;

  auto* Controller = TRY(HandleProtocol<EFI_NVM_EXPRESS_PASS_THRU_PROTOCOL>(Handle));
  auto Answer = TRY(Pages::Allocate(AnswerSize));
  EFI_NVM_EXPRESS_COMMAND Command{.Cdw0 = IdentifyOpcode, .Flags = CDW10_VALID, .Cdw10 = OfController};
  EFI_NVM_EXPRESS_COMPLETION Completion{};
  EFI_NVM_EXPRESS_PASS_THRU_COMMAND_PACKET Packet{.CommandTimeout = 5 * TicksPerSecond,
                                                  .TransferBuffer = Answer.Span().data(),
                                                  .TransferLength = AnswerSize,
                                                  .QueueType = NVME_ADMIN_QUEUE,
                                                  .NvmeCmd = &Command,
                                                  .NvmeCompletion = &Completion};
  TRY(Controller->PassThru(Controller, 0, &Packet, nullptr));
  return SqueezeSpaces(
      TRY(Format("%a %a %d", Model.In(Answer.Span()), Serial.In(Answer.Span()), uint32_t{Namespace->NamespaceId})));
}

StringView KindOfDevice(EFI_HANDLE Handle, DevicePathView Path) {
  constexpr uint32_t FloppyDrive = EisaPnpId(0x0604);
  auto* Block = OrEmpty(HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(Handle));
  bool IsRemovable = Block && Block->Media->RemovableMedia;
  for (DeviceNode Node : Path) {
    if (auto Acpi = Node.As<ACPI_HID_DEVICE_PATH>(); Acpi && Acpi->HID == FloppyDrive) return u"Floppy";
    if (Node.Is<CONTROLLER_DEVICE_PATH>())
      return !Block ? u"Misc Device" : IsRemovable ? u"Removable Disk" : u"Hard Drive";

    DevicePathView Rest = Path.After(Node);
    while (SkipNode<DEVICE_LOGICAL_UNIT_DEVICE_PATH>(Rest)) continue;
    if (!Rest.empty()) continue;
    if (Node.Is<SCSI_DEVICE_PATH>()) return u"SCSI Device";
    if (Node.Is<USB_DEVICE_PATH>()) return u"USB Device";
    if (Node.Is<ATAPI_DEVICE_PATH>() || Node.Is<SATA_DEVICE_PATH>()) return IsRemovable ? u"DVD/CDROM" : u"Hard Drive";
  }
  return HasProtocol(Handle, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid) ? u"Non-Block Boot Device" : u"Misc Device";
}

}  // namespace

Result<String> BuildBootDescription(EFI_HANDLE Device) {
  constexpr StringView Prefix = u"UEFI ";
  DevicePathView Path = TRY(DevicePathOf(Device));
  // A lesser name for want of memory would make a new option of an old one.
  for (auto Describe : {DescribeUsb, DescribeDisk, DescribeLoader, DescribeNvme})
    if (auto Name = Describe(Device, Path); Name || Name.error() == EFI_OUT_OF_RESOURCES)
      return Concatenate({Prefix, TRY(Name)});
  return Concatenate({Prefix, KindOfDevice(Device, Path)});
}

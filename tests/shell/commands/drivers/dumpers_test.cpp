// What dh says about protocols, each on a handle of its own.
#include "platform/uefi/adapter_information.h"
#include "platform/uefi/block.h"
#include "platform/uefi/debug_support.h"
#include "platform/uefi/edid.h"
#include "platform/uefi/firmware_management.h"
#include "platform/uefi/graphics_output.h"
#include "platform/uefi/partition.h"
#include "platform/uefi/pci_io.h"
#include "platform/uefi/pci_root_bridge.h"
#include "platform/uefi/usb.h"
#include "tests/shell/commands/drivers/drivers_test.h"

namespace {

// Each test fills a protocol structure with made-up values and functions, and compares what dh
// prints for it with fixed text. Describe carries most of them: it installs the structure on a new
// handle, dumps that handle by its number and returns the part below the name. The functions in
// the structures are lambdas without captures, since they must become plain function pointers, so
// what they share with a test lies in static variables.
class Dumpers : public DriverCommands {
 protected:
  // An empty line brings the Shell up at once, because a test may look for the Shell's own handle
  // before it runs a command.
  Dumpers() { Run(""); }

  // What stands below the protocol's name in a verbose dump.
  template <class T>
  std::string Describe(const T& Instance) {
    auto Installed = InstalledProtocol::Install<T>(nullptr, &Instance);
    std::string Output = Run("dh -v " + NumberOf(Installed->Handle()));
    EXPECT_THAT(Output, Not(HasSubstr("<?>")));
    // Cuts after the first closing bracket that ends a line. Text that stops right there leaves an
    // empty string, which is how a protocol with nothing to tell compares equal to "".
    return Output.substr(Output.find(")\n") + 2);
  }
};

template <class T>
T* InPool(const T& Value) {
  // Release gives up ownership. The caller of a function such as QueryMode frees the answer, so it
  // must come from the pool and not be a static or a local.
  return Make<T>(Value)->Release();
}

TEST_F(Dumpers, ShortFormsFitALine) {
  auto Path = *DevicePathFromText(u"PciRoot(0x0)/Pci(0x1F,0x2)/Ctrl(0x123456)");
  const EFI_DRIVER_SUPPORTED_EFI_VERSION_PROTOCOL Version{8, 0x2000A};
  // The inner Plug makes the handle and the outer one adds a second protocol to it, so one line of
  // dh shows both. Of the path's 41 characters, two dots replace the 13 of "PciRoot(0x0)/".
  Numbers["$H"] = NumberOf(Plug(Version.Guid, &Version, Plug(EFI_DEVICE_PATH_PROTOCOL::Guid, Path.Raw())));
  Expect("dh $H", "$H: DevicePath(..Pci(0x1F,0x2)/Ctrl(0x123456)) SupportedEfiSpecVersion(0x0002000A) \n");
  // The handle points at Path and Version, which are locals, so the Shell has to end before they
  // do.
  LeaveShell();
}

TEST_F(Dumpers, DisksAndProcessors) {
  // LastBlock is the number of the last block, not a count: (0x3FF + 1) * 512 gives the 524,288
  // bytes below, while bsize 200 is 512 in hex.
  EFI_BLOCK_IO_MEDIA Media{.MediaId = 3, .RemovableMedia = true, .BlockSize = 512, .LastBlock = 0x3FF};
  EXPECT_EQ(Describe(EFI_BLOCK_IO_PROTOCOL{.Media = &Media, .ReadBlocks = Always<EFI_NO_MEDIA>}),
            "  Removable not-present MId:3 bsize 200, lblock 3FF (524,288), raw rw !cached\n");
  EXPECT_EQ(Describe(EFI_PARTITION_INFO_PROTOCOL{.Type = PARTITION_TYPE_GPT, .System = 1}),
            "  Partition Type       : GPT\n  EFI System Partition : Yes\n");
  // 3 lies past the types that have a name, and the dump then stays empty.
  EXPECT_EQ(Describe(EFI_PARTITION_INFO_PROTOCOL{.Type = EFI_PARTITION_TYPE{3}}), "");
  EXPECT_EQ(Describe(EFI_DEBUG_SUPPORT_PROTOCOL{.Isa = 0x0EBC}), "  Isa = EBC\n");
  EXPECT_EQ(Describe(EFI_DEBUG_SUPPORT_PROTOCOL{.Isa = 0xAA64}), "  Unknown (0xAA64)\n");
}

TEST_F(Dumpers, Displays) {
  // RedMask starts as 0xFF, yet zero is expected below: masks mean something only for
  // PixelBitMask, and this mode is PixelBltOnly.
  static EFI_GRAPHICS_OUTPUT_MODE_INFORMATION Info{0, 800, 600, PixelBltOnly, {0xFF}, 800};
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE Mode{.MaxMode = 200, .Info = &Info, .FrameBufferBase = 0x80000000};
  auto Query = [](auto*, uint32_t Number, size_t*, EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** Answer) {
    // One mode that cannot be queried is left out of the list, and the dump still goes on to the
    // last one, 199 of 200.
    if (Number == 1) return EFI_UNSUPPORTED;
    *Answer = InPool(Info);
    return EFI_SUCCESS;
  };
  EXPECT_THAT(
      Describe(EFI_GRAPHICS_OUTPUT_PROTOCOL{.QueryMode = Query, .Mode = &Mode}),
      testing::AllOf(HasSubstr("Base.....: 0x0000000080000000\n"), HasSubstr("RedMask...........: 0x00000000\n"),
                     Not(HasSubstr("Resolution[1]")), HasSubstr("Resolution[199]:\n      Horizontal........: 800\n")));
  const uint8_t Edid[] = {0, 0xFF, 'A'};
  EXPECT_THAT(Describe(EFI_EDID_ACTIVE_PROTOCOL{{3, Edid}}),
              testing::StartsWith("  EDID Active Size : 0x00000003\n  EDID Active Data :\n    00000000: 00 FF 41 "));
  EXPECT_THAT(Run("dh -v -p SimpleTextOut"), HasSubstr("\n  *  mode 0: Col 80 Row 25"));
}

TEST_F(Dumpers, Buses) {
  EFI_PCI_IO_PROTOCOL Function{.GetLocation = Always<EFI_SUCCESS>};
  Function.Pci.Read = [](auto*, auto, uint32_t, size_t Count, void* Buffer) {
    // Each byte holds its own offset, so the output shows where a field was read: the device ID at
    // offset 2 is the bytes 02 03, printed as 0302.
    for (size_t Offset = 0; Offset < Count; ++Offset) static_cast<uint8_t*>(Buffer)[Offset] = Offset;
    return EFI_SUCCESS;
  };
  EXPECT_THAT(Describe(Function), HasSubstr("0100\n  Device ID.....: 0302\n  Class Code....: 09 0A 0B\n"
                                            "  Configuration Header :\n       000102030405060708090A0B0C0D0E0F\n"));

  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL Bridge{.GetAttributes = Always<EFI_UNSUPPORTED>};
  // The caller gets a bare pointer to the list, so Ranges is static. The end tag is what stops the
  // walk through it.
  Bridge.Configuration = [](auto*, void** Resources) {
    static EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR Ranges[] = {{.ResType = ACPI_ADDRESS_SPACE_TYPE_BUS, .AddrRangeMax = 0xFF},
                                                         {.Desc = ACPI_END_TAG_DESCRIPTOR}};
    *Resources = Ranges;
    return EFI_SUCCESS;
  };
  EXPECT_THAT(Describe(Bridge), testing::EndsWith("====\n   BUS : 00    0000000000000000  00000000000000FF  00\n"));

  auto Interface = [](auto*, EFI_USB_INTERFACE_DESCRIPTOR* Descriptor) {
    Descriptor->InterfaceClass = 8;
    return EFI_SUCCESS;
  };
  EXPECT_THAT(Describe(EFI_USB_IO_PROTOCOL{.UsbGetInterfaceDescriptor = Interface}), HasSubstr("Class #......: 08\n"));
}

TEST_F(Dumpers, TheDriversThatABusPrefers) {
  static EFI_HANDLE Shell;
  Shell = HandlesWith(EFI_SHELL_PROTOCOL::Guid)->front();
  // The caller passes the previous image, or null to begin. The first call finds null, stores
  // Shell and succeeds; the second finds Shell there and ends the list.
  auto Next = [](auto*, EFI_HANDLE* Image) { return std::exchange(*Image, Shell) ? EFI_NOT_FOUND : EFI_SUCCESS; };
  EXPECT_EQ(Describe(EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL{Next}),
            "     Drv[" + NumberOf(Shell) + "] File:\\Shell.efi\n");
}

TEST_F(Dumpers, AnAdapterWhoseBlockIsTooShort) {
  EFI_ADAPTER_INFORMATION_PROTOCOL Adapter{};
  Adapter.GetSupportedTypes = [](auto*, EFI_GUID** Types, size_t* Count) {
    *Types = InPool(std::array{EFI_ADAPTER_INFO_UNDI_IPV6_SUPPORT::Guid, EFI_ADAPTER_INFO_MEDIA_STATE::Guid})->data();
    *Count = 2;
    return EFI_SUCCESS;
  };
  // One byte is enough for the IPv6 flag but not for a media state, which holds an EFI_STATUS, so
  // only the second type reports a bad size.
  Adapter.GetInformation = [](auto*, const EFI_GUID*, void** Block, size_t* Size) {
    *Block = InPool(uint8_t{1});
    *Size = 1;
    return EFI_SUCCESS;
  };
  EXPECT_THAT(
      Describe(Adapter),
      HasSubstr("Ipv6SupportGuid\n    UNDI IPv6 Supported: 1 \n    Guid[2] : D7C74207-A831-4A26-B1F5-D193065CE8B6"
                " - gEfiAdapterInfoMediaStateGuid\n      Unable to get information - Bad Buffer Size\n"));
}

TEST_F(Dumpers, FirmwareDescriptorsOfEachVersion) {
  static uint32_t Version;
  static size_t Stride;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL Device{};
  Device.GetImageInfo = [](auto*, size_t* Size, auto* Buffer, uint32_t* Told, uint8_t* Count, auto...) {
    // The setting 9 is bits 0 and 3, the two attribute names expected below. It differs from the
    // supported value 1, so the two cannot be mixed up unseen.
    const EFI_FIRMWARE_IMAGE_DESCRIPTOR Image{.ImageIndex = 1, .AttributesSupported = 1, .AttributesSetting = 9};
    Bytes Two;
    // The copies lie Stride bytes apart, cut to the size of the version told. A walk with another
    // step would miss the second ImageIndex.
    for (int Copy = 0; Copy < 2; ++Copy) EXPECT_OK(Two.AppendAll(BytesOf(Image).first(Stride)));
    *Told = Version;
    *Count = 2;
    return CopyToCaller(Two, Size, Buffer);
  };
  for (auto [Number, Size, Last] :
       {std::tuple{1, 88, "Compatibilities"}, {2, 96, "LowestSupp"}, {3, 112, "Hardware"}}) {
    Version = Number;
    Stride = Size;
    std::string Output = Describe(Device);
    EXPECT_THAT(Output, HasSubstr("ImageInfo[1]:\n  =============\n    ImageIndex                  : 1\n"));
    EXPECT_THAT(Output, HasSubstr(": ( IMAGE_ATTRIBUTE_IMAGE_UPDATABLE IMAGE_ATTRIBUTE_IN_USE )\n"));
    // The version's last field must stand directly above the closing note, so fields of later
    // versions may not be printed.
    EXPECT_THAT(Output, testing::ContainsRegex(Last + std::string{"[^\n]*\n  The ImageId value"}));
  }
  // A version past 3 has no known layout, and nothing is printed for it.
  Version = 4;
  EXPECT_EQ(Describe(Device), "");
}

}  // namespace

// A machine for the tests of Foyer: load options by their texts, and devices that neither real machine has.
#pragma once

#include <gmock/gmock.h>

#include "firmware/host/storage/folder_volume.h"
#include "firmware/host/text.h"
#include "frontpage/bootoption/load_option.h"
#include "platform/base/device_path_text.h"
#include "platform/uefi/block.h"
#include "platform/uefi/image.h"
#include "platform/uefi/usb.h"
#include "tests/fixture/fixture.h"

using testing::ElementsAre;
using testing::HasSubstr;
using Texts = std::vector<std::string>;
using Numbers = std::vector<uint16_t>;

// Lets a test write load options and device paths as text and read them back the same way, and
// supplies fakes to stand behind those paths. Each fake is a protocol table whose entries lead to
// its own methods. BootTest installs fakes with Plug, on a new handle at a path, or with Install,
// and the machine keeps their addresses, so a fake must stay in place as long as the machine may
// call it. Options are built by Option, stored by Add, and seen again through BootOrder and
// Descriptions.
inline DevicePath PathFrom(const std::string& Text) { return DevicePathFromText(ToUcs2(Text)).value(); }
inline std::string TextFrom(DevicePathView Path) { return ToUtf8(DevicePathToText(Path).value()); }

// Each of these protocols finds its fake by being its base.
struct FAKE_DISK : EFI_BLOCK_IO_PROTOCOL {
  // Media points into the object itself, so a copy of a disk would still refer to the Medium of
  // the disk it was copied from.
  explicit FAKE_DISK(bool Removable = false, bool Partition = false)
      : EFI_BLOCK_IO_PROTOCOL{.Media = &Medium, .ReadBlocks = Thunk<&FAKE_DISK::Read>},
        Medium{.RemovableMedia = Removable, .MediaPresent = true, .LogicalPartition = Partition, .BlockSize = 512} {}

  // Reports success and leaves the buffer as it was; it serves to notice a read, not to supply
  // data.
  EFI_STATUS Read(uint32_t, EFI_LBA, size_t, void*) {
    // OnRead is emptied before it is called, so it runs once even if the callback itself reads
    // from this disk.
    if (OnRead) std::exchange(OnRead, {})();
    return EFI_SUCCESS;
  }

  EFI_BLOCK_IO_MEDIA Medium;
  std::function<void()> OnRead;
};

// A mass-storage device 1234:5678, whose strings 1 to 3 are its maker, product and serial number.
struct FAKE_USB : EFI_USB_IO_PROTOCOL {
  explicit FAKE_USB(Texts Strings)
      : EFI_USB_IO_PROTOCOL{.UsbGetDeviceDescriptor = Thunk<&FAKE_USB::GetDevice>,
                            .UsbGetInterfaceDescriptor = Thunk<&FAKE_USB::GetInterface>,
                            .UsbGetStringDescriptor = Thunk<&FAKE_USB::GetString>,
                            .UsbGetSupportedLanguages = Thunk<&FAKE_USB::GetLanguages>},
        Strings(Strings) {}

  Result<> GetDevice(EFI_USB_DEVICE_DESCRIPTOR* Device) {
    *Device = {.IdVendor = 0x1234, .IdProduct = 0x5678, .StrManufacturer = 1, .StrProduct = 2, .StrSerialNumber = 3};
    return {};
  }
  Result<> GetInterface(EFI_USB_INTERFACE_DESCRIPTOR* Interface) {
    *Interface = {.InterfaceClass = USB_MASS_STORE_CLASS, .InterfaceSubClass = USB_MASS_STORE_SCSI};
    return {};
  }
  Result<> GetString(uint16_t Language, uint8_t Index, char16_t** Text) {
    // Strings are served in the second listed language alone, so a caller that tries just the
    // first gets none. Indexes count from 1: index 2 gives Strings[1], the product, and an index
    // past the given strings is not found.
    if (Language != Languages[1] || Index > Strings.size()) return EFI_NOT_FOUND;
    *Text = TRY(TRY(String::From(ToUcs2(Strings[Index - 1]))).Release());
    return {};
  }
  // The size is in bytes, 4 for the two languages, and the table remains the fake's own, unlike
  // the string above, which is released to the caller.
  Result<> GetLanguages(uint16_t** Table, uint16_t* Size) {
    *Table = Languages;
    *Size = sizeof Languages;
    return {};
  }

  Texts Strings;
  uint16_t Languages[2] = {0x0407, 0x0409};
};

// Supplies a file or, with OnDisk, a disk, and tells OnDisk where it has put it.
struct FAKE_LOADER : EFI_LOAD_FILE_PROTOCOL {
  explicit FAKE_LOADER(std::string Content = {})
      : EFI_LOAD_FILE_PROTOCOL{Thunk<&FAKE_LOADER::Load>}, Content(Content) {}

  EFI_STATUS Load(const EFI_DEVICE_PATH_PROTOCOL*, bool BootPolicy, size_t* Size, void* Buffer) {
    if (!BootPolicy) return EFI_UNSUPPORTED;
    EFI_STATUS Status = CopyToCaller(BytesOf(Content), Size, Buffer);
    // A disk announces itself with this warning when the content could not be copied, as when a
    // caller first asks for the size. UEFI warnings are not errors, so the caller can go on to
    // call with a buffer.
    if (OnDisk && Failed(Status)) return EFI_WARN_FILE_SYSTEM;
    // Reached when the copy has succeeded, so the caller's buffer is now where the disk lies.
    if (OnDisk) OnDisk(reinterpret_cast<uintptr_t>(Buffer), *Size);
    return Status;
  }

  std::string Content;
  std::function<void(uint64_t Address, size_t Size)> OnDisk;
};

class BootTest : public MachineTest {
 protected:
  explicit BootTest(size_t Volumes = 1) : MachineTest({.Volumes = Volumes}) {}

  // A handle with a path and some protocols, which stay as long as the machine.
  template <class... Fakes>
  EFI_HANDLE Plug(const std::string& Path, Fakes&... Protocols) {
    // A null handle makes the first installation create a new one, and the fakes then join the
    // path on it. The path is released from its owner because the handle goes on using it.
    EFI_HANDLE Handle = nullptr;
    EXPECT_OK(BootServices->InstallProtocolInterface(&Handle, &EFI_DEVICE_PATH_PROTOCOL::Guid, EFI_NATIVE_INTERFACE,
                                                     PathFrom(Path).Release().value()));
    (Install(Protocols, Handle), ...);
    return Handle;
  }

  template <class Fake>
  void Install(Fake& Protocol, EFI_HANDLE Handle = nullptr) {
    // Fake::Guid comes from the protocol the fake derives from. Without Keep the installation
    // would end with this statement.
    InstalledProtocol::Install(Handle, Fake::Guid, &Protocol).value().Keep();
  }

  // A folder's file system, to be plugged in at another path too.
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL& Files(size_t Index = 0) { return Volume(Index); }
  std::string VolumePath(size_t Index = 0) { return TextFrom(DevicePathOf(Volume(Index).Handle()).value()); }

  // Builds the entry without storing it, so a test can alter it before Add. The optional data goes
  // in as UCS-2 text.
  static LOAD_OPTION_ENTRY Option(const std::string& Description, const std::string& Path, const std::string& Data = {},
                                  uint32_t Attributes = LOAD_OPTION_ACTIVE) {
    return InitializeLoadOption(UnassignedOptionNumber, LOAD_OPTION_KIND::Boot, Attributes, ToUcs2(Description),
                                PathFrom(Path), BytesOf(ToUcs2(Data)))
        .value();
  }

  // A failed ASSERT_OK leaves this helper and not the test that called it, which runs on; the same
  // holds for Put.
  static void Add(LOAD_OPTION_ENTRY Entry) { ASSERT_OK(AddLoadOption(Entry)); }

  static void Put(StringView Name, ByteView Data, const EFI_GUID& Vendor = EFI_GLOBAL_VARIABLE) {
    ASSERT_OK(WriteVariable(Name, Vendor, LastingVariable, Data));
  }

  static bool Exists(StringView Name) { return ReadVariable(Name).has_value(); }

  static Numbers BootOrder() {
    auto Order = ReadOptionOrder(LOAD_OPTION_KIND::Boot).value();
    return {Order.begin(), Order.end()};
  }

  static Texts Descriptions() {
    Texts All;
    for (const auto& Entry : ReadBootOptions().value()) All.push_back(ToUtf8(Entry.Description));
    return All;
  }
};

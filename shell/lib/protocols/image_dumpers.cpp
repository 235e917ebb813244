// Describes images, device paths, and what drivers say about themselves.
#include "platform/base/device_path_text.h"
#include "platform/base/protocol.h"
#include "platform/uefi/debug_support.h"
#include "platform/uefi/driver_maintenance.h"
#include "platform/uefi/driver_model.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/devices/loaded_image.h"
#include "shell/lib/protocols/dumpers.h"
#include "shell/lib/tolerate.h"
#include "shell/protocol_messages.h"

namespace {

namespace Text = ProtocolText;

constexpr size_t ShortPathLength = 30;

// No text for a type without a name.
AsciiView GetMemoryTypeName(EFI_MEMORY_TYPE Type) {
  static constexpr const char* Names[] = {
      "EfiReservedMemoryType",
      "EfiLoaderCode",
      "EfiLoaderData",
      "EfiBootServicesCode",
      "EfiBootServicesData",
      "EfiRuntimeServicesCode",
      "EfiRuntimeServicesData",
      "EfiConventionalMemory",
      "EfiUnusableMemory",
      "EfiACPIReclaimMemory",
      "EfiACPIMemoryNVS",
      "EfiMemoryMappedIO",
      "EfiMemoryMappedIOPortSpace",
      "EfiPalCode",
      nullptr,
      "EfiMaxMemoryType",
  };
  return ViewOf(Type < std::size(Names) ? Names[Type] : nullptr);
}

Result<String> ReadImageName(const EFI_LOADED_IMAGE_PROTOCOL& Image) {
  auto First = TRY(DevicePathView::From(Image.FilePath)).FirstNode();
  auto File = First ? First->As<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH>() : std::nullopt;
  return File ? ReadFirmwareFileName(Image, *File) : EFI_NOT_FOUND;
}

Result<String> FormatHandleDevicePath(EFI_HANDLE Handle, bool Verbose, const EFI_GUID& Protocol) {
  auto Path = TRY(DevicePathView::From(static_cast<EFI_DEVICE_PATH_PROTOCOL*>(TRY(HandleProtocol(Handle, Protocol)))));
  auto Whole = TRY(DevicePathToText(Path, /*DisplayOnly=*/true, /*AllowShortcuts=*/true));
  if (Verbose) return Concatenate({u"  ", Whole});
  if (Whole.size() <= ShortPathLength) return Whole;
  constexpr StringView Gap = u"..";
  return Concatenate({Gap, Whole.View().substr(Whole.size() - ShortPathLength + Gap.size())});
}

}  // namespace

Result<String> DumpLoadedImage(EFI_HANDLE Handle, bool Verbose) {
  const auto& Image = *TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Handle));
  auto Name = TRY(Tolerate(ReadImageName(Image)));
  auto Path = TRY(Tolerate(GetLoadedImagePathText(Handle)));
  if (!Verbose) return std::move(Name.empty() ? Path : Name);

  Description Record;
  if (!Name.empty()) Record.Add(Text::ImageName, Name);
  AsciiView DebugName = Image.ImageBase ? OrEmpty(FindDebugFileName(BytesAt(Image.ImageBase, Image.ImageSize))) : "";
  Record.Add(Text::ImageRecord, Image.Revision, Image.ParentHandle, Image.SystemTable, Image.DeviceHandle, Path,
             DebugName, Image.LoadOptionsSize, Image.LoadOptions, Image.ImageBase, Image.ImageSize,
             GetMemoryTypeName(Image.ImageCodeType), GetMemoryTypeName(Image.ImageDataType), Image.Unload);
  return Record.Finish();
}

Result<String> DumpDevicePath(EFI_HANDLE Handle, bool Verbose) {
  return FormatHandleDevicePath(Handle, Verbose, EFI_DEVICE_PATH_PROTOCOL::Guid);
}

Result<String> DumpImageDevicePath(EFI_HANDLE Handle, bool Verbose) {
  return FormatHandleDevicePath(Handle, Verbose, EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID);
}

Result<String> DumpSupportedVersion(EFI_HANDLE Handle, bool) {
  return Format("0x%08x", TRY(HandleProtocol<EFI_DRIVER_SUPPORTED_EFI_VERSION_PROTOCOL>(Handle))->FirmwareVersion);
}

Result<String> DumpDriverOverride(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String{};
  auto* Override = TRY(HandleProtocol<EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL>(Handle));
  Description Drivers;
  for (EFI_HANDLE Image = nullptr; !Failed(Override->GetDriver(Override, &Image));)
    Drivers.Add(Text::OverridingDriver, TRY(GetIndexOfHandle(Image)), TRY(Tolerate(GetLoadedImagePathText(Image))));
  return Drivers.Finish();
}

Result<String> DumpDebugSupport(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String{};
  switch (uint32_t Isa = TRY(HandleProtocol<EFI_DEBUG_SUPPORT_PROTOCOL>(Handle))->Isa) {
    case IMAGE_FILE_MACHINE_I386: return Description{}.Add(Text::DebugIsa, "IA-32").Finish();
    case IMAGE_FILE_MACHINE_IA64: return Description{}.Add(Text::DebugIsa, "IPF").Finish();
    case IMAGE_FILE_MACHINE_EBC: return Description{}.Add(Text::DebugIsa, "EBC").Finish();
    default: return Description{}.Add(Text::DebugIsaUnknown, TRY(Format("0x%04x", Isa))).Finish();
  }
}

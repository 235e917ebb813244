// Loading, starting and unloading images (UEFI 2.10, 7.4). The real file is checked and laid out in physical memory,
// where the loaded-image protocol points; the code that runs is its twin's.
#include <setjmp.h>

#include <algorithm>

#include "firmware/host/core/handles.h"
#include "firmware/host/core/pe_file.h"
#include "firmware/host/core/twin.h"

namespace Host {
namespace {

struct IMAGE {
  EFI_HANDLE Handle = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL Loaded{.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION};
  std::vector<uint8_t> WholePath;  // empty if it came from a buffer alone
  std::vector<uint8_t> FilePath;
  ByteSpan Memory;
  bool IsApplication = false;
  TwinLease Twin;
  OWNER* Owner = nullptr;

  enum { Fresh, Running, Resident } Stage = Fresh;
  jmp_buf ExitPoint;
  EFI_STATUS ExitStatus = EFI_SUCCESS;
  size_t ExitDataSize = 0;
  char16_t* ExitData = nullptr;
};

struct IMAGES {
  IMAGE Firmware;
  std::vector<std::unique_ptr<IMAGE>> Loaded;
  IMAGE* Current = nullptr;  // the innermost one whose entry point has not returned
};
constinit IMAGES* Images;

IMAGE* FindImage(EFI_HANDLE Handle) {
  auto Found = std::ranges::find(Images->Loaded, Handle, &IMAGE::Handle);
  return Found == Images->Loaded.end() ? nullptr : Found->get();
}

EFI_DEVICE_PATH_PROTOCOL* KeepPath(std::vector<uint8_t>& Storage, DevicePathView Path) {
  Storage.assign(Path.Whole().begin(), Path.Whole().end());
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Storage.data());
}

// The name of the twin, which must not lead out of the twins' folder.
Result<std::string> TwinName(const PeFile& File) {
  constexpr std::string_view Extension = ".pdb";
  std::string Name = File.DebugName();
  if (!Name.ends_with(Extension) || Name.contains('/')) return EFI_UNSUPPORTED;
  return Name.substr(0, Name.size() - Extension.size());
}

Result<> PlaceInMemory(IMAGE& Image, const PeFile& File) {
  constexpr std::pair<EFI_MEMORY_TYPE, EFI_MEMORY_TYPE> TypesBySubsystem[] = {
      {EfiLoaderCode, EfiLoaderData},
      {EfiBootServicesCode, EfiBootServicesData},
      {EfiRuntimeServicesCode, EfiRuntimeServicesData}};
  auto [CodeType, DataType] = TypesBySubsystem[File.Subsystem() - IMAGE_SUBSYSTEM_EFI_APPLICATION];
  EFI_PHYSICAL_ADDRESS Address = 0;
  TRY(BootServices->AllocatePages(AllocateAnyPages, CodeType, PagesFor(File.SizeInMemory()), &Address));
  Image.Memory = WritableBytesAt(reinterpret_cast<void*>(Address), File.SizeInMemory());
  File.LayOut(Image.Memory);
  Image.IsApplication = File.Subsystem() == IMAGE_SUBSYSTEM_EFI_APPLICATION;
  Image.Loaded.ImageBase = Image.Memory.data();
  Image.Loaded.ImageSize = Image.Memory.size();
  Image.Loaded.ImageCodeType = CodeType;
  Image.Loaded.ImageDataType = DataType;
  return {};
}

void FreeMemory(IMAGE& Image) {
  BootServices->FreePages(reinterpret_cast<EFI_PHYSICAL_ADDRESS>(Image.Memory.data()), PagesFor(Image.Memory.size()));
}

// Reads the file unless the caller brought it, and notes where it came from.
Result<Bytes> TraceOrigin(IMAGE& Image, DevicePathView Path, bool BootPolicy, bool HasContent) {
  IMAGE_SOURCE Source{.Device = {nullptr, Path}};
  if (!HasContent) {
    Source = TRY(FetchImage(Path, BootPolicy));
  } else if (auto Nearest = LocateDevice(EFI_DEVICE_PATH_PROTOCOL::Guid, Path)) {
    Source.Device = *Nearest;
  }
  KeepPath(Image.WholePath, Path);
  Image.Loaded.DeviceHandle = Source.Device.Handle;
  Image.Loaded.FilePath = KeepPath(Image.FilePath, Source.Device.Rest);
  return std::move(Source.Content);
}

EFI_STATUS LoadImage(bool BootPolicy, EFI_HANDLE Parent, const EFI_DEVICE_PATH_PROTOCOL* Path, const void* Source,
                     size_t SourceSize, EFI_HANDLE* Handle) {
  RequireTpl(TPL_CALLBACK - 1, "LoadImage");
  if (!Handle || !FindInterface(Parent, EFI_LOADED_IMAGE_PROTOCOL::Guid)) return EFI_INVALID_PARAMETER;
  if (!Path && !Source) return EFI_NOT_FOUND;
  auto Image = std::make_unique<IMAGE>();
  Image->Loaded.ParentHandle = Parent;
  Image->Loaded.SystemTable = SystemTable;
  Bytes Fetched;
  if (Path) Fetched = TRY(TraceOrigin(*Image, TRY(DevicePathView::From(Path)), BootPolicy, Source));

  PeFile File = TRY(PeFile::Parse(Source ? BytesAt(Source, SourceSize) : BytesOf(Fetched)));
  std::string Name = TRY(TwinName(File));
  Image->Twin = LeaseTwin(Settings().TwinFolder + "/" + Name + ".so");
  if (!Image->Twin) return EFI_UNSUPPORTED;

  TRY(PlaceInMemory(*Image, File));
  Finally Undo{[&] { FreeMemory(*Image); }};
  TRY(BootServices->InstallMultipleProtocolInterfaces(&Image->Handle, &EFI_LOADED_IMAGE_PROTOCOL::Guid, &Image->Loaded,
                                                      &EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID,
                                                      Image->WholePath.data(), nullptr));
  Undo.Dismiss();
  Image->Owner = AddOwner(Name, Image->Twin->Code);
  *Handle = Image->Handle;
  Images->Loaded.push_back(std::move(Image));
  return EFI_SUCCESS;
}

void Discard(IMAGE& Image) {
  CloseOpeningsOf(Image.Handle);
  RetireOwner(Image.Owner);
  SilenceOrphanEvents();
  for (const EFI_GUID& Protocol : {EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID, EFI_LOADED_IMAGE_PROTOCOL::Guid}) {
    INTERFACE* Interface = FindInterface(Image.Handle, Protocol);
    if (Interface && Failed(BootServices->UninstallProtocolInterface(Image.Handle, &Protocol, Interface->Pointer)))
      Violation("an image is unloaded while another holds its loaded-image protocol");
  }
  FreeMemory(Image);
  std::erase_if(Images->Loaded, [&](auto& Other) { return Other.get() == &Image; });
}

// Returns when the entry point does, or when the image calls Exit.
void Enter(IMAGE& Image) {
  if (setjmp(Image.ExitPoint) == 0) Image.ExitStatus = Image.Twin->Entry(Image.Handle, SystemTable);
}

EFI_STATUS StartImage(EFI_HANDLE Handle, size_t* ExitDataSize, char16_t** ExitData) {
  RequireTpl(TPL_CALLBACK - 1, "StartImage");
  IMAGE* Image = FindImage(Handle);
  if (!Image || Image->Stage != IMAGE::Fresh) return EFI_INVALID_PARAMETER;
  const EFI_TPL Tpl = CurrentTpl();
  IMAGE* Starter = std::exchange(Images->Current, Image);
  Image->Stage = IMAGE::Running;
  Enter(*Image);
  Image->Stage = IMAGE::Resident;
  Images->Current = Starter;
  RequireSameTpl(Tpl, "an image");

  if (ExitDataSize) *ExitDataSize = Image->ExitDataSize;
  if (ExitData) {
    *ExitData = Image->ExitData;
  } else {
    FreePool(Image->ExitData);
  }
  const EFI_STATUS Status = Image->ExitStatus;
  if (Image->IsApplication || Failed(Status)) Discard(*Image);
  return Status;
}

EFI_STATUS UnloadImage(EFI_HANDLE Handle) {
  RequireTpl(TPL_CALLBACK, "UnloadImage");
  IMAGE* Image = FindImage(Handle);
  if (!Image) return Handle == ThisImage ? EFI_UNSUPPORTED : EFI_INVALID_PARAMETER;
  if (Image->Stage != IMAGE::Fresh) {
    if (Image->Stage == IMAGE::Running || !Image->Loaded.Unload) return EFI_UNSUPPORTED;
    TRY(Image->Loaded.Unload(Handle));
  }
  Discard(*Image);
  return EFI_SUCCESS;
}

EFI_STATUS Exit(EFI_HANDLE Handle, EFI_STATUS Status, size_t DataSize, char16_t* Data) {
  RequireTpl(TPL_CALLBACK, "Exit");
  IMAGE* Image = FindImage(Handle);
  if (Image && Image->Stage == IMAGE::Fresh) return UnloadImage(Handle);
  if (!Image || Image != Images->Current) return EFI_INVALID_PARAMETER;
  Image->ExitStatus = Status;
  Image->ExitDataSize = Data ? DataSize : 0;
  Image->ExitData = Data;
  longjmp(Image->ExitPoint, 1);
}

}  // namespace

void StartImages(EFI_BOOT_SERVICES& Services) {
  CreateUntilPowerOff(Images);
  Services.LoadImage = LoadImage;
  Services.StartImage = StartImage;
  Services.UnloadImage = UnloadImage;
  Services.Exit = Exit;
}

EFI_HANDLE InstallFirmwareImage(EFI_SYSTEM_TABLE& Table) {
  IMAGE& Firmware = Images->Firmware;
  Firmware.Loaded.SystemTable = &Table;
  Firmware.Loaded.FilePath = KeepPath(Firmware.FilePath, {});
  Firmware.Loaded.ImageCodeType = EfiBootServicesCode;
  Firmware.Loaded.ImageDataType = EfiBootServicesData;
  AttachToFirmware(nullptr, &Table);
  BootServices->InstallProtocolInterface(&Firmware.Handle, &EFI_LOADED_IMAGE_PROTOCOL::Guid, EFI_NATIVE_INTERFACE,
                                         &Firmware.Loaded);
  return Firmware.Handle;
}

}  // namespace Host

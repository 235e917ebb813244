// load: loads and starts drivers, and connects them.
#include "platform/base/protocol.h"
#include "platform/uefi/image.h"
#include "shell/commands/basic/set.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/files/file_list.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/tolerate.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-nc"}};

bool IsDriver(const EFI_LOADED_IMAGE_PROTOCOL& Image) {
  return Image.ImageCodeType == EfiBootServicesCode || Image.ImageCodeType == EfiRuntimeServicesCode;
}

Result<EFI_HANDLE> LoadImageFile(StringView Name) {
  auto Path = TRY(ToDevicePath(Name));
  EFI_HANDLE Image = nullptr;
  EFI_STATUS Status = BootServices->LoadImage(/*BootPolicy=*/false, ThisImage, Path.Raw(), nullptr, 0, &Image);
  if (!Failed(Status)) return Image;
  // An image that may not be started has been loaded all the same (UEFI 2.10, 7.4.1).
  if (Status == EFI_SECURITY_VIOLATION) BootServices->UnloadImage(Image);
  PrintHiiMessage(Text::LoadNotAnImage, Name);
  return Status;
}

Result<> LoadDriverImageFile(StringView Name, bool Connect) {
  EFI_HANDLE Image = TRY(LoadImageFile(Name));
  auto* Loaded = OrEmpty(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Image));
  if (!Loaded || !IsDriver(*Loaded)) {
    PrintHiiMessage(Text::LoadNotADriver, Name);
    BootServices->Exit(Image, EFI_INVALID_PARAMETER, 0, nullptr);
    return EFI_INVALID_PARAMETER;
  }

  const void* Base = Loaded->ImageBase;
  EFI_STATUS Status = BootServices->StartImage(Image, nullptr, nullptr);
  if (Failed(Status)) {
    PrintHiiMessage(Text::LoadStartFailed, Name, Status);
    return Status;
  }
  PrintHiiMessage(Text::LoadDone, Name, Base, Status);
  return Connect ? ConnectAllControllers() : EFI_SUCCESS;
}

Result<SHELL_STATUS> CommandLoad(const ParameterPackage& Arguments) {
  bool Connect = !Arguments.IsOptionPresent(u"-nc");
  SHELL_STATUS Outcome = SHELL_SUCCESS;
  for (StringView Pattern : Arguments.Operands()) {
    auto Files = TRY(Tolerate(FindFilesMatchingPattern(Pattern)));
    if (Files.empty()) {
      Report(Text::FileNotFound, Pattern);
      Outcome = SHELL_NOT_FOUND;
    }
    for (const LISTED_FILE& Entry : Files) {
      if (IsExecutionBreakRequested()) return SHELL_ABORTED;
      if (!LoadDriverImageFile(Entry.FullName, Connect) && Outcome == SHELL_SUCCESS) Outcome = SHELL_DEVICE_ERROR;
    }
  }
  return Outcome;
}

}  // namespace

extern const COMMAND LoadCommand{
    .Name = u"load",
    .Handler = CommandLoad,
    .Manual = Text::LoadManual,
    .Options = Options,
    .MinOperands = 1,
};

// drivers: lists the drivers, with what they manage and where they came from.
#include "platform/base/device_path_text.h"
#include "platform/base/protocol.h"
#include "platform/uefi/driver_maintenance.h"
#include "platform/uefi/driver_model.h"
#include "shell/commands/drivers/arguments.h"
#include "shell/commands/drivers/listing/names.h"
#include "shell/commands/drivers/relations.h"
#include "shell/lib/devices/loaded_image.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/tolerate.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-sfo"}, {u"-l", OPTION_VALUE}};
constexpr size_t NameColumnWidth = 35;

// Its name on a firmware volume, or else its file path.
Result<String> FindImageName(EFI_HANDLE Image) {
  auto* Loaded = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Image));
  if (auto File = TRY(DevicePathView::From(Loaded->FilePath)).Find<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH>()) {
    auto Name = TRY(Tolerate(ReadFirmwareFileName(*Loaded, *File)));
    if (!Name.empty()) return Name;
  }
  return GetLoadedImagePathText(Image);
}

// As the Shell would name the file, or else the whole device path.
Result<String> FindImagePath(EFI_HANDLE Image) {
  auto Path = TRY(BuildLoadedImageDevicePath(Image));
  auto Mapped = TRY(Tolerate(ToShellPath(Path)));
  if (!Mapped.empty()) return Mapped;
  return DevicePathToText(Path, /*DisplayOnly=*/true, /*AllowShortcuts=*/true);
}

Result<String> CountText(size_t Count) { return Count > 0 ? Format("%d", Count) : String::From(u"-"); }

Result<> PrintDriver(EFI_HANDLE Driver, AsciiView Language, bool StandardFormat) {
  const auto* Binding = TRY(HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(Driver));
  size_t Index = TRY(GetIndexOfHandle(Driver));
  auto Controllers = TRY(ControllersOf(Driver));
  size_t Children = TRY(CountChildrenMadeBy(Driver, Controllers));
  char16_t Type = Children > 0 ? u'B' : !Controllers.empty() ? u'D' : u'?';
  char16_t Configuration = SupportLetter(HasProtocol(Driver, EFI_DRIVER_CONFIGURATION_PROTOCOL::Guid), StandardFormat);
  char16_t Diagnostics = SupportLetter(HasDiagnostics(Driver), StandardFormat);
  auto Name = TRY(CopyDriverComponentName(Driver, Language));

  if (StandardFormat) {
    PrintHiiMessage(Text::DriversRecord, Index, Binding->Version, Type, Configuration, Diagnostics, Controllers.size(),
                    Children, Name, TRY(Tolerate(FindImagePath(Binding->ImageHandle))));
  } else {
    PrintHiiMessage(Text::DriversLine, Index, Binding->Version, Type, Configuration, Diagnostics,
                    TRY(CountText(Controllers.size())), TRY(CountText(Children)),
                    OrUnknown(Name).substr(0, NameColumnWidth), TRY(Tolerate(FindImageName(Binding->ImageHandle))));
  }
  return {};
}

Result<SHELL_STATUS> CommandDrivers(const ParameterPackage& Arguments) {
  auto Language = TRY(ReadLanguage(Arguments));
  bool StandardFormat = Arguments.IsOptionPresent(u"-sfo");
  Report(StandardFormat ? Text::StandardFormatHeader : Text::DriversHeader);
  for (EFI_HANDLE Driver : TRY(HandlesWith(EFI_DRIVER_BINDING_PROTOCOL::Guid))) {
    if (IsExecutionBreakRequested()) return SHELL_ABORTED;
    TRY(PrintDriver(Driver, Language, StandardFormat));
  }
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND DriversCommand{
    .Name = u"drivers",
    .Handler = CommandDrivers,
    .Manual = Text::DriversManual,
    .Options = Options,
    .MaxOperands = 0,
};

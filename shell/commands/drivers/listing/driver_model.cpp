// Prints a controller's drivers, parents and children, and a driver's controllers.
#include "shell/commands/drivers/listing/driver_model.h"

#include "platform/base/protocol.h"
#include "platform/uefi/driver_maintenance.h"
#include "platform/uefi/driver_model.h"
#include "shell/commands/drivers/listing/names.h"
#include "shell/commands/drivers/relations.h"
#include "shell/commands/drivers/set.h"
#include "shell/lib/devices/loaded_image.h"
#include "shell/lib/tolerate.h"

namespace {

using NAME_SOURCE = Result<String> (*)(EFI_HANDLE Handle, AsciiView Language);

const char* YesOrNo(bool Answer) { return Answer ? "YES" : "NO"; }

bool HasConfiguration(EFI_HANDLE Handle) {
  return HasProtocol(Handle, EFI_DRIVER_CONFIGURATION_PROTOCOL::Guid) ||
         HasProtocol(Handle, EFI_DRIVER_CONFIGURATION2_PROTOCOL::Guid);
}

Result<String> NameOrPathOfDriver(EFI_HANDLE Driver, AsciiView Language) {
  auto Name = TRY(CopyDriverComponentName(Driver, Language));
  if (!Name.empty()) return Name;
  return Tolerate(GetLoadedImagePathText(Driver));
}

Result<> PrintNamed(MESSAGE Line, EFI_HANDLE Handle, NAME_SOURCE NameOf, AsciiView Language) {
  auto Name = TRY(NameOf(Handle, Language));
  PrintHiiMessage(Line, TRY(GetIndexOfHandle(Handle)), OrUnknown(Name));
  return {};
}

Result<> PrintGroup(MESSAGE Heading, MESSAGE Line, const HandleList& Handles, NAME_SOURCE NameOf, AsciiView Language) {
  PrintHiiMessage(Heading, Handles.empty() ? "<None>" : "");
  for (EFI_HANDLE Handle : Handles) TRY(PrintNamed(Line, Handle, NameOf, Language));
  return {};
}

Result<> PrintAsController(EFI_HANDLE Handle, AsciiView Language) {
  auto Drivers = TRY(DriversOf(Handle));
  auto Parents = TRY(ParentsOf(Handle));
  if (Drivers.empty() && Parents.empty()) return {};  // without drivers it has no children either
  auto Children = TRY(ChildrenOf(Handle));
  auto Name = TRY(NameOfDevice(Handle, Language));
  auto Path = TRY(PathTextOfDevice(Handle));

  const char* Type = Parents.empty() ? "ROOT" : !Children.empty() ? "BUS" : "DEVICE";
  PrintHiiMessage(Text::ControllerName, OrUnknown(Name));
  PrintHiiMessage(Text::ControllerFacts, OrElse(Path, u"<None>"), Type, YesOrNo(HasConfiguration(Handle)),
                  YesOrNo(HasDiagnostics(Handle)));
  TRY(PrintGroup(Text::ControllerDrivers, Text::ControllerDriver, Drivers, NameOrPathOfDriver, Language));
  TRY(PrintGroup(Text::ControllerParents, Text::ControllerParent, Parents, NameOfDevice, Language));
  return PrintGroup(Text::ControllerChildren, Text::ControllerChild, Children, NameOfDevice, Language);
}

Result<> PrintAsDriver(EFI_HANDLE Driver, const EFI_DRIVER_BINDING_PROTOCOL& Binding, AsciiView Language) {
  auto Controllers = TRY(ControllersOf(Driver));
  size_t Children = TRY(CountChildrenMadeBy(Driver, Controllers));
  auto Path = TRY(Tolerate(GetLoadedImagePathText(Binding.ImageHandle)));

  const char* Type = Children > 0 ? "Bus" : !Controllers.empty() ? "Device" : "<Unknown>";
  TRY(PrintNamed(Text::DriverName, Driver, CopyDriverComponentName, Language));
  PrintHiiMessage(Text::DriverImage, OrUnknown(Path));
  PrintHiiMessage(Text::DriverFacts, Binding.Version, Type, YesOrNo(HasConfiguration(Driver)),
                  YesOrNo(HasDiagnostics(Driver)));
  PrintHiiMessage(Text::DriverControllers, Controllers.empty() ? "None" : "");
  for (EFI_HANDLE Controller : Controllers) {
    TRY(PrintNamed(Text::DriverController, Controller, NameOfDevice, Language));
    for (EFI_HANDLE Child : TRY(ChildrenMadeBy(Driver, Controller)))
      TRY(PrintNamed(Text::DriverChild, Child, NameOfDevice, Language));
  }
  return {};
}

}  // namespace

Result<> PrintDriverModelDetail(EFI_HANDLE Handle, AsciiView Language) {
  TRY(PrintAsController(Handle, Language));
  auto* Binding = OrEmpty(HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(Handle));
  return Binding ? PrintAsDriver(Handle, *Binding, Language) : EFI_SUCCESS;
}

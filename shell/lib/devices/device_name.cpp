// Asks drivers for the name of a device.
#include "shell/lib/devices/device_name.h"

#include "platform/base/device_path_text.h"
#include "platform/base/protocol.h"
#include "platform/uefi/driver_model.h"
#include "shell/lib/devices/handles.h"

namespace {

// All of these give no text where no name is to be had.

template <class Protocol>
Result<StringView> AskComponentName(Protocol* Names, LANGUAGE_CODES Codes, EFI_HANDLE Controller, EFI_HANDLE Child,
                                    AsciiView Language) {
  auto Chosen = TRY(ChooseDriverLanguage(Names->SupportedLanguages, Codes, Language));
  const char16_t* Name = nullptr;
  if (Failed(Names->GetControllerName(Names, Controller, Child, Chosen.CStr(), &Name))) return StringView{};
  return ViewOf(Name);
}

Result<StringView> AskDriversOf(EFI_HANDLE Controller, EFI_HANDLE Child, AsciiView Language) {
  auto Drivers = TRY(SelectRelatedHandles(nullptr, Controller, Relation::DriverBinding | Relation::DeviceDriver));
  for (EFI_HANDLE Driver : Drivers) {
    StringView Name;
    if (auto Names = HandleProtocol<EFI_COMPONENT_NAME2_PROTOCOL>(Driver)) {
      Name = TRY(AskComponentName(*Names, LANGUAGE_CODES::Rfc4646, Controller, Child, Language));
    } else if (auto OlderNames = HandleProtocol<EFI_COMPONENT_NAME_PROTOCOL>(Driver)) {
      Name = TRY(AskComponentName(*OlderNames, LANGUAGE_CODES::Iso639, Controller, Child, Language));
    }
    if (!Name.empty()) return Name;
  }
  return StringView{};
}

Result<StringView> FindComponentName(EFI_HANDLE Device, AsciiView Language) {
  StringView Name = TRY(AskDriversOf(Device, nullptr, Language));
  if (!Name.empty()) return Name;
  auto Parents = TRY(SelectRelatedHandles(nullptr, Device, Relation::Parent));
  for (EFI_HANDLE Parent : Parents) {
    Name = TRY(AskDriversOf(Parent, Device, Language));
    if (!Name.empty()) break;
  }
  return Name;
}

}  // namespace

Result<String> QueryDeviceName(EFI_HANDLE Device, EFI_SHELL_DEVICE_NAME_FLAGS Flags, AsciiView Language) {
  if (!Device || !(Flags & (EFI_DEVICE_NAME_USE_COMPONENT_NAME | EFI_DEVICE_NAME_USE_DEVICE_PATH)))
    return EFI_INVALID_PARAMETER;
  if (Flags & EFI_DEVICE_NAME_USE_COMPONENT_NAME) {
    StringView Name = TRY(FindComponentName(Device, Language));
    if (!Name.empty()) return String::From(Name);
  }
  auto Path = DevicePathOf(Device);
  if (!Path || !(Flags & EFI_DEVICE_NAME_USE_DEVICE_PATH)) return EFI_NOT_FOUND;
  return DevicePathToText(*Path, /*DisplayOnly=*/true, /*AllowShortcuts=*/true);
}

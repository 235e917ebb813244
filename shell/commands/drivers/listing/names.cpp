// Asks the library for names, and puts up with their absence.
#include "shell/commands/drivers/listing/names.h"

#include "shell/lib/devices/device_name.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/tolerate.h"

Result<String> NameOfDevice(EFI_HANDLE Device, AsciiView Language) {
  return Tolerate(
      QueryDeviceName(Device, EFI_DEVICE_NAME_USE_COMPONENT_NAME | EFI_DEVICE_NAME_USE_DEVICE_PATH, Language));
}

Result<String> PathTextOfDevice(EFI_HANDLE Device) {
  return Tolerate(QueryDeviceName(Device, EFI_DEVICE_NAME_USE_DEVICE_PATH));
}

Result<String> CopyDriverComponentName(EFI_HANDLE Driver, AsciiView Language) {
  return String::From(TRY(Tolerate(GetDriverNameForHandle(Driver, Language))));
}

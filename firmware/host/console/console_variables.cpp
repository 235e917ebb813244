// Writing the six console variables.
#include "firmware/host/console/console_variables.h"

#include "platform/base/variable.h"

// Builds a device path with the console first and the terminals after it. The first failure
// returns at once, and variables written before it stay.
Result<> WriteConsoleVariables(std::initializer_list<DevicePathView> Terminals) {
  DevicePathView Console = TRY(DevicePathOf(SystemTable->ConsoleOutHandle));
  auto Devices = TRY(DevicePath::From(Console));
  for (DevicePathView Terminal : Terminals) TRY(Devices.AppendInstance(Terminal));

  for (StringView Name : {u"ConIn", u"ConOut", u"ErrOut"}) {
    TRY(WriteVariable(TRY(Concatenate({Name, u"Dev"})), EFI_GLOBAL_VARIABLE, VolatileVariable, Devices.Whole()));
    // Only an absent variable is written, so a stored choice survives.
    if (ReadVariable(Name).Status() == EFI_NOT_FOUND)
      TRY(WriteVariable(Name, EFI_GLOBAL_VARIABLE, LastingVariable, Console.Whole()));
  }
  return {};
}

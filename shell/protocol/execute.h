// Running an application, and running a command line for another image.
#pragma once

#include "platform/base/device_path.h"

// Loads an application and starts it with its own arguments and the Shell's present streams; under an environment of
// "name=value" texts, if there is one. Succeeds if the application was started, whatever StartStatus then says.
Result<> ExecuteImageByDevicePath(EFI_HANDLE Parent, DevicePathView Path, StringView CommandLine,
                                  const char16_t* const* Environment, EFI_STATUS* StartStatus);

namespace Member {

EFI_STATUS Execute(const EFI_HANDLE* Parent, const char16_t* CommandLine, const char16_t* const* Environment,
                   EFI_STATUS* StatusCode);

}  // namespace Member

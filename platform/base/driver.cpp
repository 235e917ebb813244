#include "platform/base/driver.h"

#include "platform/base/string.h"

namespace {

constexpr uint32_t DriverVersion = 0x0A;

}  // namespace

NamedDriver::NamedDriver(const char16_t* Name)
    : EFI_DRIVER_BINDING_PROTOCOL{Thunk<&NamedDriver::Supported>, Thunk<&NamedDriver::Start>, Thunk<&NamedDriver::Stop>,
                                  DriverVersion, ThisImage},
      Names{{Thunk<&NAMES::GetDriverName>, Always<EFI_UNSUPPORTED>, "en"}, Name} {}

Result<> NamedDriver::Install() {
  auto Named = TRY(InstalledProtocol::Install<EFI_COMPONENT_NAME2_PROTOCOL>(nullptr, &Names));
  DriverBindingHandle = Named.Handle();
  TRY(InstalledProtocol::Install<EFI_DRIVER_BINDING_PROTOCOL>(DriverBindingHandle, this)).Keep();
  Named.Keep();
  return {};
}

Result<> NamedDriver::NAMES::GetDriverName(const char* Language, const char16_t** DriverName) const {
  if (!Language || !DriverName) return EFI_INVALID_PARAMETER;
  if (AsciiView Asked{Language}; Asked != "en" && !Asked.starts_with("en-")) return EFI_UNSUPPORTED;
  *DriverName = Name;
  return {};
}

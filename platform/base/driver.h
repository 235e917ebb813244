// A driver binding on a handle of its own, with a name in English: for an image that holds several drivers.
#pragma once

#include "platform/base/protocol.h"
#include "platform/uefi/driver_model.h"

class NamedDriver : public EFI_DRIVER_BINDING_PROTOCOL {
 public:
  // For good. DriverBindingHandle is from then on the agent with which the driver opens protocols.
  Result<> Install();

 protected:
  explicit NamedDriver(const char16_t* Name);
  ~NamedDriver() = default;

  virtual Result<> Supported(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL* RemainingPath) = 0;
  virtual Result<> Start(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL* RemainingPath) = 0;
  virtual Result<> Stop(EFI_HANDLE Controller, size_t ChildCount, const EFI_HANDLE* Children) = 0;

 private:
  struct NAMES : EFI_COMPONENT_NAME2_PROTOCOL {
    Result<> GetDriverName(const char* Language, const char16_t** DriverName) const;

    const char16_t* Name;
  } Names;
};

template <class Driver>
Result<> InstallDriver() {
  auto Made = TRY(Make<Driver>());
  TRY(Made->Install());
  Made.Release();
  return {};
}

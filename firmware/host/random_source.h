// Random numbers from the kernel, as the RNG protocol (UEFI 2.10, 37.5).
#pragma once

#include "firmware/host/device.h"
#include "firmware/host/device_handle.h"

class RandomSource : public Host::Device {
 public:
  RandomSource();

  EFI_HANDLE Handle() const { return Published.Get(); }

 private:
  DeviceHandle Published;
};

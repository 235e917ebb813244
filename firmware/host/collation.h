// Unicode Collation 2 (UEFI 2.10, 21.1), for English. FAT names are in ASCII.
#pragma once

#include "firmware/host/device.h"
#include "firmware/host/device_handle.h"

class Collation : public Host::Device {
 public:
  Collation();

 private:
  DeviceHandle Published;
};

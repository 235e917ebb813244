// The machine's console: a keyboard and a screen, entered in the system table. By itself it lives in memory, for tests.
#pragma once

#include "firmware/host/console/keyboard.h"
#include "firmware/host/console/screen.h"
#include "firmware/host/device.h"
#include "firmware/host/device_handle.h"

class Console : public Host::Device {
 public:
  explicit Console(SCREEN_SETUP Setup = {});

  EFI_HANDLE Handle() const { return Published.Get(); }

  Keyboard Keys;
  Screen Output;

 private:
  DeviceHandle Published;
};

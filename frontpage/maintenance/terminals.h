// Serial terminals: the ports that there are, and their settings as the console variables' paths hold them.
#pragma once

#include "frontpage/maintenance/page_data.h"
#include "platform/base/device_path.h"

struct TERMINAL_ENTRY {
  uint32_t Uid = 0;
  DevicePath PortPath;
  UART_DEVICE_PATH Line;
  uint8_t Type = 0;
  uint8_t FlowControl = 0;
  bool IsEdited = false;

  // A setting as the index of its choice on the page. A value that is no choice shows as the default.
  uint8_t Choice(TERMINAL_SETTING Setting) const;
  Result<> Choose(TERMINAL_SETTING Setting, uint8_t Index);

  // Whether a console variable's instance is a terminal on this port, with whatever settings.
  bool Matches(DevicePathView Instance) const;

  // Between the settings and such an instance.
  void TakeSettingsFrom(DevicePathView Instance);
  Result<DevicePath> ConsolePath() const;
};

uint8_t CountChoices(TERMINAL_SETTING Setting);
uint8_t DefaultChoice(TERMINAL_SETTING Setting);

// Whether a path leads through a serial port's UART to a terminal of a known type.
bool IsSerialTerminal(DevicePathView Path);

// By ascending UID, with the settings that the ports have now.
Result<Vector<TERMINAL_ENTRY>> BuildTerminalMenu();

// What the parts of one running Shell share.
#pragma once

#include "platform/base/device_path.h"
#include "platform/base/string.h"
#include "platform/uefi/console.h"
#include "platform/uefi/shell.h"

class ConsoleLogger;

struct START_OPTIONS {
  bool OptStartup = false;
  bool OptNoStartup = false;
  bool OptNoConsoleOut = false;
  bool OptNoConsoleIn = false;
  bool OptNoInterrupt = false;
  bool OptNoMap = false;
  bool OptNoVersion = false;
  bool OptExit = false;
  bool OptNoNest = false;
  uint64_t StartDelay = 5;  // seconds before "startup.nsh"
  String LaunchLine;        // the launch file and its options; empty without one
};

struct SHELL_GLOBAL_STATE {
  // On the Shell's image handle. While a built-in command runs, it holds that command's arguments and streams.
  EFI_SHELL_PARAMETERS_PROTOCOL OwnParameters{};
  START_OPTIONS StartOptions;
  bool IsRootInstance = false;  // no other shell started this one
  bool PageBreakOn = false;
  volatile bool OutputHalted = false;  // set by the key notification of Ctrl-S
  DevicePath ImageDevicePath;          // of the device that the Shell was loaded from
  DevicePath ImageFilePath;            // of its file on that device
  ConsoleLogger* Logger = nullptr;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* Keyboard = nullptr;  // ConIn as it is when no command has redirected it
};

extern constinit SHELL_GLOBAL_STATE ShellState;

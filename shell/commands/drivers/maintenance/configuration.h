// The part of drvcfg that works through the drivers' configuration protocols.
#pragma once

#include "platform/uefi/shell.h"
#include "shell/commands/drivers/relations.h"

enum class CONFIGURATION_TASK { List, ForceDefaults, Validate, SetOptions };

struct CONFIGURATION_REQUEST {
  CONFIGURATION_TASK Task;
  DRIVER_TARGET Named;  // a null driver or controller stands for all of them
  bool AllChildren;
  uint32_t DefaultType;
  AsciiView Language;
};

// Goes on behind a driver that fails, and gives the last such failure. An error means that it could not go on.
Result<SHELL_STATUS> RunDriverConfigurationProtocol(const CONFIGURATION_REQUEST& Request);

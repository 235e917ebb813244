// The console has two geometries: the one that the machine booted with, and the one in which the forms are shown.
#pragma once

#include "platform/base/result.h"

struct SCREEN_GEOMETRY {
  uint32_t Width;  // in pixels
  uint32_t Height;
  size_t Columns;
  size_t Rows;
};

// The forms' geometry: 800 x 600 pixels, and the setup text size. That is a build setting of 80 x 25, which a
// committed console-mode choice changes. The platform's configuration database keeps it, where it has the setting;
// elsewhere a choice lasts the run.
SCREEN_GEOMETRY ReadSetupGeometry();
Result<> WriteSetupTextSize(size_t Columns, size_t Rows);

// Each form set that switches notes this, when it is set up, as its boot geometry. What the console lacks is 0.
SCREEN_GEOMETRY ReadConsoleGeometry();

// EFI_UNSUPPORTED for a console without graphics, or without such a mode.
Result<> SwitchConsoleResolution(const SCREEN_GEOMETRY& Wanted);

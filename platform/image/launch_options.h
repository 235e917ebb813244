// How the launcher is told what to do. Its load options are one of these words; the Shell's start options may follow
// the first. It loads NAME.efi from its own folder.
#pragma once

#include "platform/uefi/types.h"

inline constexpr char LauncherName[] = "Launcher";

inline constexpr char ShellTask[] = "shell";  // also without load options
inline constexpr char FoyerTask[] = "foyer";

// Only installs the stand-ins, and returns. The launcher is a driver, so they stay.
inline constexpr char ServicesTask[] = "services";

// A Shell or Foyer that cannot be started is a bad file, and the run ends as one does on either machine: with this
// exit status, the low byte of the reset's, and the reset's text on standard error.
inline constexpr uint8_t BadFileExitStatus = 2;
inline constexpr EFI_STATUS BadFileStatus = EFI_STATUS{EFI_ERROR_BIT | BadFileExitStatus};

// The variable behind token 1 of the launcher's configuration database: a byte, 1 for the banner's test-key warning.
inline constexpr char16_t TestKeyVariable[] = u"TestKeyUsed";
inline constexpr EFI_GUID LauncherVendorGuid = "15E34CF4-432C-4962-AD49-94B904BD0BA5"_guid;

// The database's tokens in the space of that GUID: the text size of the setup forms, 80 x 25 until a console-mode
// choice is committed. Each is 32 bits; the variable of that GUID keeps the columns at offset 0 and the rows at 4.
inline constexpr size_t SetupTextColumnsToken = 1;
inline constexpr size_t SetupTextRowsToken = 2;
inline constexpr char16_t SetupTextSizeVariable[] = u"SetupTextSize";

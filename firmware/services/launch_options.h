// How the launcher is told what to do. Its load options are one of these words; the Shell's start options may follow
// the first. It loads NAME.efi from its own folder.
#pragma once

inline constexpr char LauncherName[] = "Launcher";

inline constexpr char ShellTask[] = "shell";  // also without load options
inline constexpr char FoyerTask[] = "foyer";

// Only installs the stand-ins, and returns. The launcher is a driver, so they stay.
inline constexpr char ServicesTask[] = "services";

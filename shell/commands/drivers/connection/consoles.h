// Bringing the console devices back, from the variables that list them (UEFI 2.10, 3.3).
#pragma once

// Tries all six variables, and says whether each of them had a device that is now connected.
bool ConnectConsoles();

// Mends the FAT driver of U-Boot 2023.01, which doubles the month in each entry of a folder.
#pragma once

// For the volumes that there are now. Those that have been mended stay as they are.
void RepairUBootVolumes();

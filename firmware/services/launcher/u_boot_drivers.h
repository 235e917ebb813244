// Mends U-Boot's driver model, which was not made for drivers that stand on one another. It asks each driver only once,
// so one that needs what a later one brings never starts. It stops a driver with the children of the other drivers,
// and even if it does not manage the controller. The partitions that it finds on a disk outlive the disk.
#pragma once

// Leaves the checksum of the boot services to the caller.
void RepairUBootDriverModel();

/*
 * Attaches the base library to the firmware, then runs ImageMain and returns its status.
 */
#include "platform/image/entry.h"

EFI_STATUS ImageEntry(EFI_HANDLE Image, EFI_SYSTEM_TABLE* Table) {
  AttachToFirmware(Image, Table);
  return ImageMain();
}

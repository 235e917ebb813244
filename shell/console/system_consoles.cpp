// Asks a console for its size.
#include "shell/console/system_consoles.h"

Result<CONSOLE_SIZE> QueryScreenSize(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console) {
  CONSOLE_SIZE Size{};
  TRY(Console->QueryMode(Console, Console->Mode->Mode, &Size.Columns, &Size.Rows));
  if (Size.Columns == 0 || Size.Rows == 0) return EFI_DEVICE_ERROR;
  return Size;
}

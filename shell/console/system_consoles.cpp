#include "shell/console/system_consoles.h"

void UpdateTableHeaderCrc(EFI_TABLE_HEADER& Header) {
  uint32_t Crc = 0;
  Header.CRC32 = 0;
  BootServices->CalculateCrc32(&Header, Header.HeaderSize, &Crc);
  Header.CRC32 = Crc;
}

Result<CONSOLE_SIZE> QueryScreenSize(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console) {
  CONSOLE_SIZE Size{};
  TRY(Console->QueryMode(Console, Console->Mode->Mode, &Size.Columns, &Size.Rows));
  if (Size.Columns == 0 || Size.Rows == 0) return EFI_DEVICE_ERROR;
  return Size;
}

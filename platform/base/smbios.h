// Walking the records of an SMBIOS table.
#pragma once

#include "platform/base/bytes.h"
#include "platform/uefi/smbios.h"

struct SMBIOS_RECORD {
  EFI_SMBIOS_TABLE_HEADER Header;
  ByteView Fields;   // from the header on, so that offsets are the standard's
  ByteView Strings;  // with both NULs at their end

  // Counting from 1. No text for 0, and for a number beyond the last string.
  AsciiView StringOf(size_t Number) const;
};

// A record that is shorter than its header, or does not end within Rest, ends the walk and stays in Rest.
std::optional<SMBIOS_RECORD> TakeSmbiosRecord(ByteView& Rest);

// The hosted machine's SMBIOS table: a dump of a real machine's, or that of a small built-in one.
#pragma once

#include <expected>

#include "firmware/host/device.h"

struct SMBIOS_DUMP {
  std::vector<uint8_t> EntryPoint;  // of version 2 or 3
  std::vector<uint8_t> Records;
};

// A file as `dmidecode --dump-bin` writes it: an entry point, whose table address is an offset in the file. The records
// are taken as they are. The error is for the user.
std::expected<SMBIOS_DUMP, std::string> ParseSmbiosDump(std::string_view File);

// Some records under an entry point of version 2.8.
SMBIOS_DUMP DumpOfRecords(std::vector<uint8_t> Records);

SMBIOS_DUMP BuiltInSmbios();

// Puts the table into physical memory, and its entry point among the configuration tables. An event log that the
// table places outside that memory is moved into it, and is empty.
class SmbiosTable : public Host::Device {
 public:
  explicit SmbiosTable(const SMBIOS_DUMP& Dump = BuiltInSmbios());
};

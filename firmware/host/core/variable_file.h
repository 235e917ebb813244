// The file that keeps non-volatile variables between runs. All numbers are little-endian:
//
//   "CORVVARS", then the CRC-32 of all that follows it; then for each variable its vendor GUID, its attributes, the
//   sizes in bytes of its name and of its data (32 bits each), its name in UCS-2 without a terminator, and its data.
#pragma once

#include <expected>
#include <list>
#include <string>
#include <vector>

#include "platform/base/bytes.h"

namespace Host {

struct VARIABLE {
  std::u16string Name;
  EFI_GUID Vendor;
  uint32_t Attributes;
  std::vector<uint8_t> Data;
};

// Leaves out the volatile ones.
std::vector<uint8_t> EncodeVariables(const std::list<VARIABLE>& Variables);

// No bytes at all are no variables.
Result<std::list<VARIABLE>> DecodeVariables(ByteView Stored);

// A file that is not there yet is empty, if it can be made. The error is a reason, without the path.
std::expected<std::vector<uint8_t>, std::string> ReadVariableFile(const std::string& Path);

// Whenever the process is killed, the path holds the old content or the new, whole.
bool ReplaceVariableFile(const std::string& Path, ByteView Content);

}  // namespace Host

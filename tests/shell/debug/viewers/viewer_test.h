// What the tests of smbiosview and pci share: hardware written as hex, and ways to look at long output.
#pragma once

#include <sstream>

#include "firmware/host/smbios_table.h"
#include "tests/fixture/shell_test.h"

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

using BYTES = std::vector<uint8_t>;

// From "01 02 ff".
inline BYTES Hex(const std::string& Text) {
  std::istringstream Stream{Text};
  BYTES Data;
  for (unsigned Value; Stream >> std::hex >> Value;) Data.push_back(Value);
  return Data;
}

inline BYTES operator+(BYTES Left, const BYTES& Right) {
  Left.insert(Left.end(), Right.begin(), Right.end());
  return Left;
}

inline std::string HexText(uint64_t Value) { return (std::ostringstream{} << std::hex << Value).str(); }

// What lies behind the first Start, up to the next End; a text that equals no other if there is no Start.
inline std::string Between(const std::string& Text, const std::string& Start, const std::string& End = "\n") {
  size_t From = Text.find(Start);
  if (From == std::string::npos) return "<no " + Start + ">";
  From += Start.size();
  return Text.substr(From, Text.find(End, From) - From);
}

inline size_t CountOf(const std::string& Text, const std::string& Piece) {
  size_t Count = 0;
  for (size_t At = 0; (At = Text.find(Piece, At)) != std::string::npos; ++At) ++Count;
  return Count;
}

// An SMBIOS structure, from the bytes behind its header.
inline BYTES Structure(uint8_t Type, uint16_t Handle, const BYTES& Fields,
                       const std::vector<std::string>& Strings = {}) {
  BYTES Whole = BYTES{Type, uint8_t(4 + Fields.size()), uint8_t(Handle), uint8_t(Handle >> 8)} + Fields;
  for (const std::string& Text : Strings) Whole = Whole + BYTES(Text.begin(), Text.end()) + BYTES{0};
  return Whole + BYTES(Strings.empty() ? 2 : 1, 0);
}

inline SMBIOS_DUMP DumpOfVersion(uint16_t Version, const BYTES& Structures) {
  SMBIOS_DUMP Dump = DumpOfRecords(Structures);
  Dump.EntryPoint[6] = Version >> 8;
  Dump.EntryPoint[7] = Version;
  return Dump;
}

// The configuration spaces of a machine's PCI functions: a dump of a real machine's, or those of a small built-in one.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

struct PCI_LOCATION {
  uint32_t Segment;
  uint8_t Bus;
  uint8_t Device;
  uint8_t Function;

  auto operator<=>(const PCI_LOCATION&) const = default;
};

inline constexpr size_t PciHeaderSize = 0x40;
inline constexpr size_t PciSpaceSize = 0x100;
inline constexpr size_t PciExpressSpaceSize = 0x1000;

// Each space has one of the three sizes.
using PCI_DUMP = std::map<PCI_LOCATION, std::vector<uint8_t>>;

// A text as `lspci -xxxx` writes it, or -x or -xxx, with or without -D and -v. Lines of zeros may be left out. The
// error is for the user.
std::expected<PCI_DUMP, std::string> ParsePciDump(std::string_view Text);

PCI_DUMP BuiltInPci();

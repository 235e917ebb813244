// The options of build/corvane.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "firmware/host/pci/pci_dump.h"
#include "firmware/host/smbios_table.h"

class Wire;

struct OPTIONS {
  std::vector<std::string> Folders;
  std::vector<std::string> Disks;
  std::string VariableFile;
  std::optional<std::shared_ptr<Wire>> Network;  // where --net is given; null for no card
  std::string Images;                            // empty for the build's own
  std::optional<SMBIOS_DUMP> Smbios;
  std::optional<PCI_DUMP> Pci;
  bool Foyer = false;
  bool Help = false;
  std::vector<std::string> StartOptions;  // the Shell's
};

// Also checks that the files and folders can be used. The error is one line for the user.
std::expected<OPTIONS, std::string> ParseOptions(std::span<char* const> Arguments);

std::string DescribeOptions();

// What the launcher is started with.
std::string LauncherOptions(const OPTIONS& Options);

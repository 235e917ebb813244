// The hosted machine's PCI hardware: root bridge I/O for each bus that no bridge leads to, and PCI I/O for each
// function. Configuration space keeps what is written to it; where there is none, it reads as all ones.
#pragma once

#include <memory>

#include "firmware/host/device.h"
#include "firmware/host/pci/pci_dump.h"

class PciMachine : public Host::Device {
 public:
  explicit PciMachine(PCI_DUMP Dump = BuiltInPci());
  ~PciMachine() override;

 private:
  class RootBridge;
  class Function;

  PCI_DUMP Spaces;
  std::vector<std::unique_ptr<RootBridge>> RootBridges;
  std::vector<std::unique_ptr<Function>> Functions;
};

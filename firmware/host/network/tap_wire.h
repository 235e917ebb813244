// A wire that ends in a tap device of the host.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "firmware/host/linux.h"
#include "firmware/host/network/wire.h"

class TapWire : public Wire {
 public:
  // Makes the device if it is not there and the process may. The error is the reason, for the user.
  static std::expected<std::shared_ptr<TapWire>, std::string> Open(const std::string& Name);

  explicit TapWire(Descriptor Device) : Device(std::move(Device)) {}

  void Send(ByteView Data) override;
  void Collect() override;
  int ListWakeSources(std::vector<pollfd>& Descriptors) override;

 private:
  Descriptor Device;
  bool IsGone = false;  // the device was deleted, and its descriptor is ready for ever
};

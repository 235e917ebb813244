// A wire that ends in libslirp: the network 10.0.2.0/24, with a DHCP server and with the host's loopback at 10.0.2.2.
// The library is loaded when the first frame is sent, so a machine that sends none does not pay for it.
#pragma once

#include <memory>

#include "firmware/host/network/reassembler.h"

class UserNetwork : public Wire {
 public:
  UserNetwork();
  ~UserNetwork() override;

  void Send(ByteView Data) override;
  void Collect() override;
  int ListWakeSources(std::vector<pollfd>& Descriptors) override;

 private:
  struct STACK;

  std::unique_ptr<STACK> Stack;
  Reassembler Fragments;
  std::vector<pollfd> Sockets;
};

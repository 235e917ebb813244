// What a network card is plugged into.
#pragma once

#include <poll.h>

#include <functional>
#include <vector>

#include "platform/base/internet.h"

using Frame = std::vector<uint8_t>;

class Wire {
 public:
  virtual ~Wire() = default;

  // Takes a frame from the card.
  virtual void Send(ByteView Data) = 0;

  // Hands over what has come from outside the process. Never waits.
  virtual void Collect() {}

  // Adds the descriptors that become ready when there is something to collect, and says after how many milliseconds
  // to collect anyway (-1 for never).
  virtual int ListWakeSources(std::vector<pollfd>& /*Descriptors*/) { return -1; }

  // Set by the card: takes a frame for it.
  std::function<void(ByteView Data)> Deliver = [](ByteView) {};
};

// A bad stretch in front of another wire: it loses and reorders frames in both directions, by a fixed sequence of
// random numbers.
#pragma once

#include <memory>
#include <optional>

#include "firmware/host/network/wire.h"

class LossyWire : public Wire {
 public:
  explicit LossyWire(std::shared_ptr<Wire> Rest);

  void Send(ByteView Data) override;
  void Collect() override;
  int ListWakeSources(std::vector<pollfd>& Descriptors) override;

  unsigned LossPercent = 0;
  unsigned ReorderPercent = 0;  // such a frame waits for the next one, or for the next Collect
  size_t Lost = 0;
  size_t Reordered = 0;

 private:
  struct DIRECTION {
    void ReleaseHeld();

    std::function<void(ByteView Data)> Pass;
    std::optional<Frame> Held;
  };

  void Carry(DIRECTION& Direction, ByteView Data);
  bool Happens(unsigned Percent);

  std::shared_ptr<Wire> Beyond;
  DIRECTION Outward;
  DIRECTION Inward;
  unsigned RandomState = 1;
};

// Losing and reordering frames on purpose.
#include "firmware/host/network/lossy_wire.h"

#include <cstdlib>

LossyWire::LossyWire(std::shared_ptr<Wire> Rest) : Beyond(std::move(Rest)) {
  Outward.Pass = [this](ByteView Data) { Beyond->Send(Data); };
  Inward.Pass = [this](ByteView Data) { Deliver(Data); };
  Beyond->Deliver = [this](ByteView Data) { Carry(Inward, Data); };
}

void LossyWire::Send(ByteView Data) { Carry(Outward, Data); }

void LossyWire::Collect() {
  Outward.ReleaseHeld();
  Inward.ReleaseHeld();
  Beyond->Collect();
}

int LossyWire::ListWakeSources(std::vector<pollfd>& Descriptors) {
  int Timeout = Beyond->ListWakeSources(Descriptors);
  return Outward.Held || Inward.Held ? 0 : Timeout;
}

void LossyWire::Carry(DIRECTION& Direction, ByteView Data) {
  if (Happens(LossPercent)) {
    ++Lost;
  } else if (!Direction.Held && Happens(ReorderPercent)) {
    Direction.Held.emplace(Data.begin(), Data.end());
  } else {
    Direction.Pass(Data);
    Reordered += Direction.Held.has_value();
    Direction.ReleaseHeld();
  }
}

bool LossyWire::Happens(unsigned Percent) { return static_cast<unsigned>(rand_r(&RandomState)) % 100 < Percent; }

void LossyWire::DIRECTION::ReleaseHeld() {
  if (auto Released = std::exchange(Held, {})) Pass(*Released);
}

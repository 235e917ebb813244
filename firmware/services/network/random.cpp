// The firmware's random numbers, and a makeshift for them.
#include "firmware/services/network/random.h"

#include "platform/base/bytes.h"
#include "platform/base/protocol.h"
#include "platform/uefi/rng.h"

// Asks the firmware's generator and, if there is none or it fails, takes the CRC-32 of the time
// and the monotonic count, which differs between calls even when the clock has not moved.
uint32_t RandomNumber() {
  uint32_t Number = 0;
  auto* Generator = OrEmpty(LocateProtocol<EFI_RNG_PROTOCOL>());
  if (Generator && !Failed(Generator->GetRNG(Generator, nullptr, sizeof Number, WritableBytesOf(Number).data())))
    return Number;

  struct {
    EFI_TIME Time;
    uint64_t Count;
  } Seed{};
  RuntimeServices->GetTime(&Seed.Time, nullptr);
  BootServices->GetNextMonotonicCount(&Seed.Count);
  BootServices->CalculateCrc32(&Seed, sizeof Seed, &Number);
  return Number;
}

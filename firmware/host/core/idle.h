// What the machine does when the firmware has nothing to do: it sleeps, or moves its virtual clock. That is plain in
// WaitForEvent and Stall. A polling loop is recognised by many fruitless polls with no progress between them.
#pragma once

#include "firmware/host/device.h"
#include "platform/uefi/system.h"

namespace Host {

// The fruitless polls since the last progress.
struct POLLING {
  uint32_t Checkpoints = 0;
  uint32_t EmptyPolls = 0;
  uint32_t KeyPolls = 0;
  bool SawTimer = false;   // one of them looked at a timer that is set
  bool ByMachine = false;  // they are WaitForEvent's, which does its own sleeping
};

void StartIdling(EFI_BOOT_SERVICES& Services);

// The firmware took something or set a timer, so it is at work.
void NoteProgress();

// The firmware checked an event in vain.
void NoteUnsignalled(bool IsRunningTimer);

// The firmware passed a place where timers fire; a loop that does nothing else waits for one.
void NoteCheckpoint();

// A notification interrupts the code that polls, and counts on its own: it swaps the record out, and back.
POLLING SwapPolling(POLLING Replacement);

// Something may have changed from outside, so the firmware must look again before the machine sleeps.
void SkipNextSleep();

}  // namespace Host

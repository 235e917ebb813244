// Numbers that a peer should not be able to guess: transaction ids, ports and first sequence numbers.
#pragma once

#include <stdint.h>

// From the firmware's generator; without one, from the time and the monotonic count.
uint32_t RandomNumber();

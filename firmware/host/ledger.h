// The ledger of what images hold: pool blocks, pages, events, installed and opened protocols, open files. A thing
// belongs to the image whose code asked for it.
#pragma once

#include <string>
#include <vector>

#include "platform/base/list.h"
#include "platform/uefi/types.h"

namespace Host {

struct OWNER;

// The base class of whatever stands in the ledger, from its construction to its destruction.
class Holding : public ListNode<Holding> {
 public:
  // Caller is __builtin_return_address(0) in the service or protocol member that was called.
  explicit Holding(const void* Caller);
  virtual ~Holding();

  // Such as "24 bytes of pool".
  virtual std::string Describe() const = 0;

  OWNER* const Owner;  // null for the process's own code: the machine, a device or a test
  const uint64_t Serial;
};

// Each list has a line for each thing, with its owner and, in a sanitizer build, the calls that asked for it.

// What images that have been unloaded left behind, but for the lines that contain one of the excused texts.
std::vector<std::string> ListLeftovers(const std::vector<std::string>& Excused = {});

// All that anybody, loaded or not, has taken since a mark and still holds.
uint64_t MarkLedger();
std::vector<std::string> ListHeldSince(uint64_t Mark);

// The number of things that anybody holds.
size_t CountHoldings();

// The bytes of pool that are in use, and the most that were since the last call.
size_t PoolBytesInUse();
size_t TakePeakPoolBytes();

}  // namespace Host

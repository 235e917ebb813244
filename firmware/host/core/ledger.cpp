// The ledger: one list of all holdings in the order of their making, and the images that own them.
#include <algorithm>

#include "firmware/host/core/core.h"
#include "firmware/host/core/idle.h"
#include "firmware/host/core/sanitizer.h"

namespace Host {

// One load of an image. It outlives the image for as long as that has left something behind.
struct OWNER {
  std::string Name;
  ByteView Code;
  size_t Holdings = 0;
  bool Retired = false;
};

namespace {

struct LEDGER {
  List<Holding, Holding> Holdings;
  std::vector<std::unique_ptr<OWNER>> Owners;
  uint64_t NextSerial = 0;
};
constinit LEDGER* Ledger;

OWNER* OwnerOfCode(const void* Address) {
  for (auto& Owner : Ledger->Owners) {
    uintptr_t Offset = reinterpret_cast<uintptr_t>(Address) - reinterpret_cast<uintptr_t>(Owner->Code.data());
    if (Offset < Owner->Code.size() && !Owner->Retired) return Owner.get();
  }
  return nullptr;
}

std::string Headline(const Holding& Held) { return (Held.Owner ? Held.Owner->Name : "host") + ": " + Held.Describe(); }

std::vector<std::string> ListHoldings(auto IsWanted) {
  constexpr size_t MostTraced = 8;  // finding source lines is slow
  std::vector<std::string> Lines;
  for (const Holding& Held : Ledger->Holdings) {
    if (!IsWanted(Held)) continue;
    Lines.push_back(Headline(Held) + (Lines.size() < MostTraced ? Sanitizer::DescribeAllocation(&Held) : ""));
  }
  return Lines;
}

}  // namespace

Holding::Holding(const void* Caller) : Owner(OwnerOfCode(Caller)), Serial(Ledger->NextSerial++) {
  Ledger->Holdings.Append(*this);
  if (Owner) ++Owner->Holdings;
  NoteProgress();
}

Holding::~Holding() {
  if (Owner) --Owner->Holdings;
}

void StartLedger() { CreateUntilPowerOff(Ledger); }

OWNER* AddOwner(std::string Name, ByteView Code) {
  std::erase_if(Ledger->Owners, [](auto& Owner) { return Owner->Retired && Owner->Holdings == 0; });
  return Ledger->Owners.emplace_back(new OWNER{std::move(Name), Code}).get();
}

void RetireOwner(OWNER* Owner) { Owner->Retired = true; }
bool IsOrphan(const Holding& Held) { return Held.Owner && Held.Owner->Retired; }

std::vector<std::string> ListLeftovers(const std::vector<std::string>& Excused) {
  return ListHoldings([&](const Holding& Held) {
    return IsOrphan(Held) && std::ranges::none_of(Excused, [&](auto& Text) { return Headline(Held).contains(Text); });
  });
}

size_t CountHoldings() {
  size_t Count = 0;
  for ([[maybe_unused]] const Holding& Held : Ledger->Holdings) ++Count;
  return Count;
}

uint64_t MarkLedger() { return Ledger->NextSerial; }

std::vector<std::string> ListHeldSince(uint64_t Mark) {
  return ListHoldings([Mark](const Holding& Held) { return Held.Serial >= Mark; });
}

}  // namespace Host

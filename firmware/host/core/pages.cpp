// The physical memory: one mapping at a fixed address below 4 GiB, its page allocations and its memory map.
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <map>

#include "firmware/host/core/core.h"

namespace Host {
namespace {

constexpr EFI_PHYSICAL_ADDRESS PhysicalMemoryEnd = PhysicalMemoryStart + PhysicalMemorySize;
constexpr size_t PhysicalPages = PagesFor(PhysicalMemorySize);

// Larger than the record, as on most firmware, so that a caller who steps by sizeof is found out.
constexpr size_t DescriptorStride = sizeof(EFI_MEMORY_DESCRIPTOR) + 8;

struct PAGE_RUN final : Holding {
  PAGE_RUN(const void* Caller, EFI_MEMORY_TYPE Type, size_t Pages) : Holding(Caller), Type(Type), Pages(Pages) {}
  std::string Describe() const override { return std::to_string(Pages) + " pages"; }

  EFI_MEMORY_TYPE Type;
  size_t Pages;
};

struct MEMORY {
  std::map<EFI_PHYSICAL_ADDRESS, PAGE_RUN> Runs;
  size_t MapKey = 0;
};
constinit MEMORY* Memory;

EFI_PHYSICAL_ADDRESS EndOf(EFI_PHYSICAL_ADDRESS Start, size_t Pages) { return Start + Pages * EFI_PAGE_SIZE; }

// In the order of addresses, with neighbours of one type joined.
std::vector<EFI_MEMORY_DESCRIPTOR> DescribeMemory() {
  std::vector<EFI_MEMORY_DESCRIPTOR> Map;
  EFI_PHYSICAL_ADDRESS Next = PhysicalMemoryStart;
  auto Extend = [&](EFI_MEMORY_TYPE Type, size_t Pages) {
    if (Pages == 0) return;
    bool ForRuntime = Type == EfiRuntimeServicesCode || Type == EfiRuntimeServicesData;
    if (Map.empty() || Map.back().Type != Type)
      Map.push_back({Type, Next, 0, 0, EFI_MEMORY_WB | (ForRuntime ? EFI_MEMORY_RUNTIME : 0)});
    Map.back().NumberOfPages += Pages;
    Next = EndOf(Next, Pages);
  };
  for (auto& [Start, Run] : Memory->Runs) {
    Extend(EfiConventionalMemory, PagesFor(Start - Next));
    Extend(Run.Type, Run.Pages);
  }
  Extend(EfiConventionalMemory, PagesFor(PhysicalMemoryEnd - Next));
  return Map;
}

// The highest place for so many pages that ends at or below a limit.
std::optional<EFI_PHYSICAL_ADDRESS> FindRoom(size_t Pages, EFI_PHYSICAL_ADDRESS Limit) {
  std::optional<EFI_PHYSICAL_ADDRESS> Found;
  for (auto& Range : DescribeMemory()) {
    EFI_PHYSICAL_ADDRESS End = std::min(EndOf(Range.PhysicalStart, Range.NumberOfPages), Limit);
    if (Range.Type == EfiConventionalMemory && EndOf(Range.PhysicalStart, Pages) <= End)
      Found = End - Pages * EFI_PAGE_SIZE;
  }
  return Found;
}

Result<EFI_PHYSICAL_ADDRESS> ChoosePlace(EFI_ALLOCATE_TYPE How, size_t Pages, const EFI_PHYSICAL_ADDRESS& Wish) {
  if (Pages > PhysicalPages) return How == AllocateAddress ? EFI_NOT_FOUND : EFI_OUT_OF_RESOURCES;
  if (How == AllocateAddress) {
    if (Wish % EFI_PAGE_SIZE != 0 || FindRoom(Pages, EndOf(Wish, Pages)) != Wish) return EFI_NOT_FOUND;
    return Wish;
  }
  EFI_PHYSICAL_ADDRESS Limit = PhysicalMemoryEnd;
  if (How == AllocateMaxAddress && Wish < Limit) Limit = (Wish + 1) / EFI_PAGE_SIZE * EFI_PAGE_SIZE;
  if (auto Place = FindRoom(Pages, Limit)) return *Place;
  return EFI_OUT_OF_RESOURCES;
}

EFI_STATUS AllocatePages(EFI_ALLOCATE_TYPE How, EFI_MEMORY_TYPE Type, size_t Pages, EFI_PHYSICAL_ADDRESS* Address) {
  RequireTpl(TPL_NOTIFY, "AllocatePages");
  if (How >= MaxAllocateType || !IsAllocatableType(Type) || Pages == 0 || !Address) return EFI_INVALID_PARAMETER;
  if (FaultStrikes(FAULT::Allocation)) return EFI_OUT_OF_RESOURCES;
  *Address = TRY(ChoosePlace(How, Pages, *Address));
  Memory->Runs.try_emplace(*Address, __builtin_return_address(0), Type, Pages);
  ++Memory->MapKey;
  return EFI_SUCCESS;
}

// Any part of one allocation may be freed.
EFI_STATUS FreePages(EFI_PHYSICAL_ADDRESS Address, size_t Pages) {
  RequireTpl(TPL_NOTIFY, "FreePages");
  if (Address % EFI_PAGE_SIZE != 0 || Pages == 0 || Pages > PhysicalPages) return EFI_INVALID_PARAMETER;
  auto Following = Memory->Runs.upper_bound(Address);
  auto Found = Following == Memory->Runs.begin() ? Memory->Runs.end() : std::prev(Following);
  if (Found == Memory->Runs.end() || (Address - Found->first) / EFI_PAGE_SIZE + Pages > Found->second.Pages) {
    Violation("FreePages of pages that are not allocated");
    return EFI_NOT_FOUND;
  }
  auto& [Start, Run] = *Found;
  size_t Before = PagesFor(Address - Start);
  if (size_t Behind = Run.Pages - Before - Pages)
    Memory->Runs.try_emplace(EndOf(Address, Pages), __builtin_return_address(0), Run.Type, Behind);
  Run.Pages = Before;
  if (Before == 0) Memory->Runs.erase(Found);
  ++Memory->MapKey;
  return EFI_SUCCESS;
}

EFI_STATUS GetMemoryMap(size_t* Size, EFI_MEMORY_DESCRIPTOR* Buffer, size_t* Key, size_t* Stride, uint32_t* Version) {
  RequireTpl(TPL_NOTIFY, "GetMemoryMap");
  if (!Size) return EFI_INVALID_PARAMETER;
  if (Stride) *Stride = DescriptorStride;
  if (Version) *Version = EFI_MEMORY_DESCRIPTOR_VERSION;
  if (Key) *Key = Memory->MapKey;
  auto Map = DescribeMemory();
  std::vector<uint8_t> Spaced(Map.size() * DescriptorStride);
  for (size_t Index = 0; Index < Map.size(); ++Index)
    memcpy(&Spaced[Index * DescriptorStride], &Map[Index], sizeof Map[Index]);
  return CopyToCaller(Spaced, Size, Buffer);
}

}  // namespace

bool StartPages(EFI_BOOT_SERVICES& Services) {
  void* Wanted = reinterpret_cast<void*>(PhysicalMemoryStart);
  void* Mapping =
      mmap(Wanted, PhysicalMemorySize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (Mapping == MAP_FAILED) return false;
  AtPowerOff([Mapping] { munmap(Mapping, PhysicalMemorySize); });
  CreateUntilPowerOff(Memory);
  Services.AllocatePages = AllocatePages;
  Services.FreePages = FreePages;
  Services.GetMemoryMap = GetMemoryMap;
  return Mapping == Wanted;
}

}  // namespace Host

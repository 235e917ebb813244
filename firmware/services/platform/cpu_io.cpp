// An access outside the machine's RAM and the register windows of its devices could stop the machine, so it is refused
// before any of it is made. The memory map lists only RAM where the firmware describes its devices in a device tree.
#include "firmware/services/platform/cpu_io.h"

#include <algorithm>
#include <array>

#include "firmware/services/install.h"
#include "firmware/services/platform/device_tree.h"
#include "platform/base/memory_map.h"
#include "platform/uefi/cpu_io.h"

namespace {

bool InMemoryMap(const Vector<EFI_MEMORY_DESCRIPTOR>& Map, uint64_t Address, uint64_t Size) {
  while (Size > 0) {
    auto* Range = Map.FindIf([&](const EFI_MEMORY_DESCRIPTOR& Each) {
      return Address >= Each.PhysicalStart && (Address - Each.PhysicalStart) / EFI_PAGE_SIZE < Each.NumberOfPages;
    });
    if (!Range) return false;
    uint64_t Covered = Range->NumberOfPages * EFI_PAGE_SIZE - (Address - Range->PhysicalStart);
    if (Covered >= Size) break;
    Address += Covered;
    Size -= Covered;
  }
  return true;
}

// The tree is read only as far as the memory that holds it.
bool InDeviceRegion(const Vector<EFI_MEMORY_DESCRIPTOR>& Map, uint64_t Address, uint64_t Size) {
  ByteView Tree = PublishedDeviceTree();
  if (Tree.empty() || !InMemoryMap(Map, reinterpret_cast<uintptr_t>(Tree.data()), Tree.size())) return false;
  auto Regions = ReadDeviceRegions(Tree);
  return Regions && std::ranges::any_of(*Regions, [&](const DEVICE_REGION& Each) { return Each.Holds(Address, Size); });
}

Result<> CheckMapped(uint64_t Address, uint64_t Size) {
  auto Map = TRY(ReadMemoryMap());
  if (!InMemoryMap(Map, Address, Size) && !InDeviceRegion(Map, Address, Size)) return EFI_UNSUPPORTED;
  return {};
}

// The buffer may lie unaligned.
template <class Item>
void Transfer(bool Writing, uint64_t Address, size_t Count, uint8_t* Buffer) {
  for (auto* Place = reinterpret_cast<volatile Item*>(Address); Count > 0; --Count, ++Place, Buffer += sizeof(Item)) {
    Item Value;
    if (Writing) {
      __builtin_memcpy(&Value, Buffer, sizeof Value);
      *Place = Value;
    } else {
      Value = *Place;
      __builtin_memcpy(Buffer, &Value, sizeof Value);
    }
  }
}

// By width.
constexpr std::array Transfers{Transfer<uint8_t>, Transfer<uint16_t>, Transfer<uint32_t>, Transfer<uint64_t>};

template <bool Writing>
EFI_STATUS AccessMemory(EFI_CPU_IO2_PROTOCOL*, EFI_CPU_IO_PROTOCOL_WIDTH Width, uint64_t Address, size_t Count,
                        void* Buffer) {
  if (!Buffer || Width >= EfiCpuIoWidthMaximum) return EFI_INVALID_PARAMETER;
  if (Width >= Transfers.size()) return EFI_UNSUPPORTED;
  const size_t ItemSize = size_t{1} << Width;
  if (Address % ItemSize != 0 || Count > SIZE_MAX / ItemSize) return EFI_UNSUPPORTED;
  TRY(CheckMapped(Address, Count * ItemSize));
  Transfers[Width](Writing, Address, Count, static_cast<uint8_t*>(Buffer));
  return EFI_SUCCESS;
}

constinit EFI_CPU_IO2_PROTOCOL CpuIo{.Mem = {AccessMemory<false>, AccessMemory<true>},
                                     .Io = {Always<EFI_UNSUPPORTED>, Always<EFI_UNSUPPORTED>}};

}  // namespace

Result<> InstallCpuIo() { return InstallIfAbsent(CpuIo); }

// What the parts of the machine's core know of each other. Each part keeps its state in one record that lives from
// power-on to power-off, and fills its own slots of the service tables.
#pragma once

#include <array>
#include <optional>

#include "firmware/host/machine.h"
#include "platform/base/device_path.h"

namespace Host {

// machine.cpp

const MACHINE_SETTINGS& Settings();
const std::vector<std::unique_ptr<Device>>& Devices();

// The actions run in the opposite order.
void AtPowerOff(std::function<void()> Action);

template <class T>
void CreateUntilPowerOff(T*& Record) {
  Record = new T{};
  AtPowerOff([&Record] {
    delete Record;
    Record = nullptr;
  });
}

// run.cpp

void StartRunning(EFI_RUNTIME_SERVICES& Services);
void StopRunning();

// After a reset or a halt, and during power-off, no code of an image is called any more.
bool IsStopped();
void ResetMachine(EFI_RESET_TYPE Type, EFI_STATUS Status, std::string Message);

// ledger.cpp

void StartLedger();
OWNER* AddOwner(std::string Name, ByteView Code);
void RetireOwner(OWNER* Owner);
bool IsOrphan(const Holding& Held);

// pool.cpp and pages.cpp

void StartPool(EFI_BOOT_SERVICES& Services);
bool IsAllocatableType(EFI_MEMORY_TYPE Type);

// A block for a service to hand to its caller, who then owns it; null if there is no room.
void* AllocateFor(const void* Caller, size_t Size);

template <class T>
EFI_STATUS HandOver(const void* Caller, const std::vector<T>& Items, T** Buffer, size_t* Count) {
  auto* Block = static_cast<T*>(AllocateFor(Caller, Items.size() * sizeof(T)));
  if (!Block) return EFI_OUT_OF_RESOURCES;
  std::copy(Items.begin(), Items.end(), Block);
  *Buffer = Block;
  *Count = Items.size();
  return EFI_SUCCESS;
}

bool StartPages(EFI_BOOT_SERVICES& Services);

constexpr size_t PagesFor(size_t Size) { return (Size + EFI_PAGE_SIZE - 1) / EFI_PAGE_SIZE; }

// events.cpp

void StartEvents(EFI_BOOT_SERVICES& Services);
EFI_TPL CurrentTpl();
bool IsOpenEvent(EFI_EVENT Event);
std::optional<Duration> NextTimerDue();

// Signals the timers that are due, and runs the notifications that the task priority allows.
void RunDueWork();

// A violation, unless the code that was called has come back at the task priority at which it was called.
void RequireSameTpl(EFI_TPL Expected, const char* Called);

// Keeps the events of an unloaded image from calling into it.
void SilenceOrphanEvents();

// For a machine that stops, and for work that is dropped before it could restore its priority.
void DropNotifications();
void DropRaisedTpl();

// clock.cpp

void StartClock(EFI_BOOT_SERVICES& Boot, EFI_RUNTIME_SERVICES& Runtime);
void AdvanceVirtualClock(Duration Time);

// variables.cpp

std::expected<void, std::string> StartVariables(EFI_RUNTIME_SERVICES& Services);

// images.cpp and image_source.cpp

void StartImages(EFI_BOOT_SERVICES& Services);

// The image that stands for the machine itself, and is the parent of the first one that it loads.
EFI_HANDLE InstallFirmwareImage(EFI_SYSTEM_TABLE& Table);

struct IMAGE_SOURCE {
  Bytes Content;
  LOCATED_DEVICE Device;
};
Result<IMAGE_SOURCE> FetchImage(DevicePathView Path, bool BootPolicy);

// tables.cpp

// Moves the filled tables into physical memory, where the memory commands can read them.
EFI_SYSTEM_TABLE& PublishTables(const EFI_BOOT_SERVICES& Boot, const EFI_RUNTIME_SERVICES& Runtime);
uint32_t Crc32(ByteView Data);

struct GUID_HASH {
  size_t operator()(const EFI_GUID& Guid) const noexcept {
    auto Halves = std::bit_cast<std::array<uint64_t, 2>>(Guid);
    return Halves[0] ^ Halves[1];
  }
};

}  // namespace Host

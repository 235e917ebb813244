// The hosted machine: boot and runtime services inside a Linux process. It has no threads, and there is at most one
// machine at a time, as the services are plain functions. Consoles, volumes and cards are devices that are added to it.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "firmware/host/device.h"
#include "platform/base/firmware.h"

namespace Host {

// Page allocations lie in this range, and all of it can be read and written. They are made from the top down.
inline constexpr EFI_PHYSICAL_ADDRESS PhysicalMemoryStart = 0x4000'0000;
inline constexpr size_t PhysicalMemorySize = 256 << 20;

struct MACHINE_SETTINGS {
  std::string TwinFolder;    // an image whose debug name is NAME.pdb runs as NAME.so of this folder
  std::string VariableFile;  // keeps the non-volatile variables; empty for none

  // A virtual clock starts at noon on 1 January 2026, and moves only while the firmware waits, stalls or polls.
  bool VirtualClock = false;

  // Hears of each violation first. Without it, one that happens outside Run ends the process.
  std::function<void(const std::string& Message)> OnViolation;
};

// Where the work that was given to Run stands.
struct RUN_STATE {
  enum KIND { Returned, Paused, Reset, Halted };

  KIND Kind = Returned;
  EFI_RESET_TYPE ResetType = EfiResetCold;  // these two are what ResetSystem was given
  EFI_STATUS ResetStatus = EFI_SUCCESS;
  std::string Message;  // why the machine halted, or the text that came with the reset
};

class Machine {
 public:
  // Also attaches the process's own base library to the machine, with ThisImage as the firmware's image handle.
  // The error is one line for the user.
  static std::expected<std::unique_ptr<Machine>, std::string> PowerOn(MACHINE_SETTINGS Settings);

  // Drops paused work, destroys the devices (the last first, with the services still there), and frees all the rest.
  ~Machine();

  // A device installs its protocols through BootServices, as any driver does.
  template <class T>
  T& Add(std::unique_ptr<T> NewDevice) {
    T& Added = *NewDevice;
    AddDevice(std::move(NewDevice));
    return Added;
  }

  template <class T, class... Arguments>
  T& Add(Arguments&&... Values) {
    return Add(std::make_unique<T>(std::forward<Arguments>(Values)...));
  }

  // Runs work on the machine's own stack until it returns, pauses, resets the machine or is halted by a violation or
  // a stray access. The services may be called from outside as well, even while the work is paused.
  const RUN_STATE& Run(std::function<void()> Work);
  const RUN_STATE& Resume();
  const RUN_STATE& State() const;

 private:
  Machine() = default;
  void AddDevice(std::unique_ptr<Device> NewDevice);
};

// Leaves Run or Resume, and returns at the next Resume. Outside them it does nothing but return false.
bool Pause();

// With a virtual clock: it is a violation if more than this passes from now on.
void LimitTime(Duration Allowed);

// The time-out in seconds that the watchdog was last armed with; 0 while it is off.
size_t WatchdogTimeout();

// The non-volatile variables as a variable file holds them, for taking them over to the next machine.
std::vector<uint8_t> ExportVariables();
bool ImportVariables(const std::vector<uint8_t>& Stored);

}  // namespace Host

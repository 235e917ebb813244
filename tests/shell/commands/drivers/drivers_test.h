// A Shell beside a small bus driver that can be configured and diagnosed, and the numbers of their handles.
#pragma once

#include <map>

#include "firmware/host/text.h"
#include "platform/base/device_path_text.h"
#include "platform/base/driver.h"
#include "platform/uefi/driver_maintenance.h"
#include "tests/fixture/shell_test.h"

using testing::HasSubstr;
using testing::Not;

// Manages the one controller with the protocol Slots, and makes one child of it.
class BusDriver final : public NamedDriver {
 public:
  static constexpr EFI_GUID Slots = "11111111-2222-3333-4444-555555555555"_guid;

  BusDriver();

  EFI_HANDLE Bus = nullptr;
  EFI_HANDLE Child = nullptr;
  int Starts = 0;

  // What its maintenance members answer, and a line for each call of them.
  EFI_STATUS Verdict = EFI_SUCCESS;
  EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED Action = EfiDriverConfigurationActionNone;
  std::string Calls;

 private:
  Result<> Supported(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) override;
  Result<> Start(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) override;
  Result<> Stop(EFI_HANDLE Controller, size_t ChildCount, const EFI_HANDLE*) override;
};

class DriverCommands : public ShellTest {
 protected:
  // Starts the Shell, and adds the driver and its bus, unconnected. They go by $D and $B, and the child by $C.
  void AddBus();
  void ConnectBus();

  // The Shell's number for a handle, in two digits.
  std::string NumberOf(EFI_HANDLE Handle);
  // A new handle; the interface must outlive the machine's use of it.
  EFI_HANDLE Plug(const EFI_GUID& Protocol, const void* Interface, EFI_HANDLE Handle = nullptr);

  // Puts the numbers in place of "$D" and its kin.
  std::string Fill(std::string Text);
  void Expect(const std::string& Line, const std::string& Output, SHELL_STATUS Status = SHELL_SUCCESS);

  std::optional<BusDriver> Driver;
  std::map<std::string, std::string> Numbers;
};

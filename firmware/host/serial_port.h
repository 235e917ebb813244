// A serial port with nothing plugged in. It has three handles, each below the last: the controller ("Serial(0x0)"), the
// port with the serial I/O protocol ("Uart(115200,8,N,1)") and a terminal ("VenPcAnsi()"). As in any firmware,
// connecting along a path with other settings or another terminal type sets the port up so.
#pragma once

#include "firmware/host/device.h"
#include "platform/base/device_path.h"
#include "platform/base/driver.h"
#include "platform/uefi/serial_io.h"

class SerialPort : public Host::Device, public EFI_SERIAL_IO_PROTOCOL, private NamedDriver {
 public:
  explicit SerialPort(uint32_t Uid = 0);

  EFI_HANDLE Handle() const { return Port.Installed.Handle(); }
  DevicePathView TerminalPath() const { return Terminal.Path; }

  // What SetAttributes answers, for a port that is broken.
  EFI_STATUS Fault = EFI_SUCCESS;

 private:
  struct PATH_HANDLE {
    DevicePath Path;
    InstalledProtocol Installed;

    Result<> Publish(DevicePath NewPath);
  };

  Result<> Supported(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL* RemainingPath) override;
  Result<> Start(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL* RemainingPath) override;
  Result<> Stop(EFI_HANDLE, size_t, const EFI_HANDLE*) override { return {}; }

  Result<> PowerOn(uint32_t Uid);
  Result<> Configure(uint64_t BaudRate, uint32_t FifoDepth, uint32_t Timeout, EFI_PARITY_TYPE Parity, uint8_t DataBits,
                     EFI_STOP_BITS_TYPE StopBits);
  Result<> PublishPaths();

  SERIAL_IO_MODE Settings{};
  EFI_GUID TerminalType = EFI_PC_ANSI_GUID;
  PATH_HANDLE Chip, Port, Terminal;
  InstalledProtocol SerialIo;
};

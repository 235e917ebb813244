// The serial port's settings, and the device paths that follow them.
#include "firmware/host/serial_port.h"

namespace {

// Plays a serial port that accepts all output and never has input. PowerOn publishes the
// controller's path, then lets Configure fill in the default settings and publish the port and
// terminal paths, and only then installs the serial protocol and the driver. Later changes come
// through SetAttributes or through the driver's Start, and both end in PublishPaths, so the paths
// follow Settings and TerminalType.
constexpr uint32_t SerialPortHid = EisaPnpId(0x0501);
constexpr uint64_t MinBaudRate = 50, MaxBaudRate = 115200;
constexpr uint8_t MinDataBits = 5, MaxDataBits = 8;
constexpr uint32_t MaxFifoDepth = 16;
constexpr uint32_t DefaultTimeout = 1'000'000;

EFI_STATUS ReportEmptyBuffers(EFI_SERIAL_IO_PROTOCOL*, uint32_t* Control) {
  *Control = EFI_SERIAL_INPUT_BUFFER_EMPTY | EFI_SERIAL_OUTPUT_BUFFER_EMPTY;
  return EFI_SUCCESS;
}

EFI_STATUS ReadNothing(EFI_SERIAL_IO_PROTOCOL*, size_t* Size, void*) {
  Host::NoteEmptyPoll();
  // A read of zero bytes succeeds; a longer one times out with the size set to 0.
  return std::exchange(*Size, 0) ? EFI_TIMEOUT : EFI_SUCCESS;
}

}  // namespace

SerialPort::SerialPort(uint32_t Uid)
    : EFI_SERIAL_IO_PROTOCOL{.Revision = EFI_SERIAL_IO_PROTOCOL_REVISION,
                             .Reset = Always<EFI_SUCCESS>,
                             .SetAttributes = Thunk<&SerialPort::Configure>,
                             .SetControl = Always<EFI_UNSUPPORTED>,
                             .GetControl = ReportEmptyBuffers,
                             .Write = Always<EFI_SUCCESS>,
                             .Read = ReadNothing,
                             .Mode = &Settings},
      NamedDriver(u"Serial Port Driver") {
  if (!PowerOn(Uid)) Host::Violation("A serial port cannot be installed");
}

Result<> SerialPort::PowerOn(uint32_t Uid) {
  DevicePath Path;
  TRY(Path.AppendNode(ACPI_HID_DEVICE_PATH{.HID = SerialPortHid, .UID = Uid}));
  // PublishPaths builds on Chip.Path, so the controller has to come first.
  TRY(Chip.Publish(std::move(Path)));
  // The zeros select the defaults. This call also creates the port's handle, which the next line
  // needs for the serial protocol.
  TRY(Configure(0, 0, 0, DefaultParity, 0, DefaultStopBits));
  SerialIo = TRY(InstalledProtocol::Install<EFI_SERIAL_IO_PROTOCOL>(Handle(), this));
  return Install();
}

// A zero asks for the default.
Result<> SerialPort::Configure(uint64_t BaudRate, uint32_t FifoDepth, uint32_t Timeout, EFI_PARITY_TYPE Parity,
                               uint8_t DataBits, EFI_STOP_BITS_TYPE StopBits) {
  TRY(Fault);
  // The request is completed in a copy and checked there, so a refused one leaves Settings as it
  // was. With a baud rate of 9600 and zeros elsewhere, the copy holds 9600 baud, 8 data bits, no
  // parity, one stop bit and a FIFO depth of 1.
  SERIAL_IO_MODE Wanted{.ControlMask = EFI_SERIAL_INPUT_BUFFER_EMPTY | EFI_SERIAL_OUTPUT_BUFFER_EMPTY,
                        .Timeout = Timeout ? Timeout : DefaultTimeout,
                        .BaudRate = BaudRate ? BaudRate : MaxBaudRate,
                        .ReceiveFifoDepth = FifoDepth ? FifoDepth : 1,
                        .DataBits = DataBits ? DataBits : MaxDataBits,
                        .Parity = Parity ? Parity : NoParity,
                        .StopBits = StopBits ? StopBits : OneStopBit};
  if (Wanted.BaudRate < MinBaudRate || Wanted.BaudRate > MaxBaudRate || Wanted.ReceiveFifoDepth > MaxFifoDepth ||
      Wanted.DataBits < MinDataBits || Wanted.DataBits > MaxDataBits || Wanted.Parity > SpaceParity ||
      Wanted.StopBits > TwoStopBits)
    return EFI_INVALID_PARAMETER;
  // The protocol's Mode points at Settings, so callers see the new values through it at once.
  Settings = Wanted;
  return PublishPaths();
}

Result<> SerialPort::PublishPaths() {
  auto PortPath = TRY(DevicePath::From(Chip.Path));
  TRY(PortPath.AppendNode(UART_DEVICE_PATH{.BaudRate = Settings.BaudRate,
                                           .DataBits = static_cast<uint8_t>(Settings.DataBits),
                                           .Parity = static_cast<uint8_t>(Settings.Parity),
                                           .StopBits = static_cast<uint8_t>(Settings.StopBits)}));
  // The terminal's path extends the port's, so it is copied before PortPath is moved away below.
  // Both are complete before either is published.
  auto NewTerminalPath = TRY(DevicePath::From(PortPath));
  TRY(NewTerminalPath.AppendNode(MESSAGING_VENDOR_DEVICE_PATH{.Guid = TerminalType}));
  TRY(Port.Publish(std::move(PortPath)));
  return Terminal.Publish(std::move(NewTerminalPath));
}

// The paths of a handle all have one size, so a new one takes the place of the old in the same memory.
Result<> SerialPort::PATH_HANDLE::Publish(DevicePath NewPath) {
  if (Installed) {
    // The installed protocol keeps pointing at this memory, so the bytes are replaced in place.
    // Moving NewPath into Path could leave that pointer behind.
    CopyBytes(WritableBytesAt(const_cast<EFI_DEVICE_PATH_PROTOCOL*>(Path.Raw()), Path.Whole().size()), NewPath.Whole());
  } else {
    Path = std::move(NewPath);
    Installed = TRY(InstalledProtocol::Install<EFI_DEVICE_PATH_PROTOCOL>(nullptr, Path.Raw()));
  }
  return {};
}

Result<> SerialPort::Supported(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL* RemainingPath) {
  // The controller and the port are both accepted, since a path may go on from either. Without a
  // remaining path there are no settings to apply.
  if (!RemainingPath || (Controller != Chip.Installed.Handle() && Controller != Handle())) return EFI_UNSUPPORTED;
  return TRY(DevicePathView::From(RemainingPath)).empty() ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

Result<> SerialPort::Start(EFI_HANDLE, const EFI_DEVICE_PATH_PROTOCOL* RemainingPath) {
  auto Wanted = TRY(DevicePathView::From(RemainingPath));
  // This must come before the paths are published, because PublishPaths puts TerminalType into the
  // terminal's path.
  if (auto Type = Wanted.Find<MESSAGING_VENDOR_DEVICE_PATH>()) TerminalType = Type->Guid;
  auto Uart = Wanted.Find<UART_DEVICE_PATH>();
  if (!Uart) return PublishPaths();
  // A UART node has no FIFO depth or timeout, so the current ones are passed on. A zero in the
  // node still asks for the default.
  return Configure(Uart->BaudRate, Settings.ReceiveFifoDepth, Settings.Timeout, EFI_PARITY_TYPE{Uart->Parity},
                   Uart->DataBits, EFI_STOP_BITS_TYPE{Uart->StopBits});
}

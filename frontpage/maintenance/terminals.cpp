// The terminal tables, and reading and writing a terminal's device path.
#include "frontpage/maintenance/terminals.h"

#include "platform/base/protocol.h"
#include "platform/uefi/serial_io.h"

namespace {

constexpr uint32_t SerialPortHid = EisaPnpId(0x0501);

constexpr uint32_t BaudRates[] = {115200, 57600, 38400, 19200, 9600, 7200, 4800, 3600, 2400, 2000,
                                  1800,   1200,  600,   300,   150,  134,  110,  75,   50};
constexpr uint32_t DataBitCounts[] = {5, 6, 7, 8};
constexpr uint32_t StopBitValues[] = {OneStopBit, OneFiveStopBits, TwoStopBits};
constexpr uint32_t ParityValues[] = {NoParity, EvenParity, OddParity, MarkParity, SpaceParity};
constexpr uint32_t TypeIndexes[] = {0, 1, 2, 3, 4};
constexpr uint32_t FlowControls[] = {0, UART_FLOW_CONTROL_HARDWARE};

constexpr std::span<const uint32_t> ValuesOf[TerminalSettingCount] = {BaudRates,    DataBitCounts, StopBitValues,
                                                                      ParityValues, TypeIndexes,   FlowControls};

constexpr EFI_GUID TtyTerminalGuid = "7D916D80-5BB1-458C-A48F-E25FDD51EF94"_guid;
constexpr EFI_GUID TerminalTypes[] = {EFI_PC_ANSI_GUID, EFI_VT_100_GUID, EFI_VT_100_PLUS_GUID, EFI_VT_UTF8_GUID,
                                      TtyTerminalGuid};
static_assert(std::size(TerminalTypes) == std::size(TypeIndexes));

struct SERIAL_PORT {
  uint32_t Uid;
  ByteView Controller;  // the nodes before the UART's
};

// The serial port's ACPI node must stand right before the first UART node.
std::optional<SERIAL_PORT> FindSerialPort(DevicePathView Path) {
  std::optional<ACPI_HID_DEVICE_PATH> Before;
  for (DeviceNode Node : Path) {
    if (Node.As<UART_DEVICE_PATH>()) {
      if (!Before || Before->HID != SerialPortHid) break;
      return SERIAL_PORT{Before->UID, Path.Whole().first(Path.OffsetOf(Node))};
    }
    Before = Node.As<ACPI_HID_DEVICE_PATH>();
  }
  return std::nullopt;
}

std::optional<uint8_t> FindTerminalType(DevicePathView Path) {
  auto Last = Path.LastNode();
  auto Vendor = Last ? Last->As<MESSAGING_VENDOR_DEVICE_PATH>() : std::nullopt;
  if (!Vendor) return std::nullopt;
  EFI_GUID Guid = Vendor->Guid;
  for (uint8_t Type = 0; Type < CountChoices(TerminalTypeSetting); ++Type)
    if (TerminalTypes[Type] == Guid) return Type;
  return std::nullopt;
}

UART_DEVICE_PATH LineOf(const SERIAL_IO_MODE& Mode) {
  return {.BaudRate = Mode.BaudRate,
          .DataBits = static_cast<uint8_t>(Mode.DataBits),
          .Parity = static_cast<uint8_t>(Mode.Parity),
          .StopBits = static_cast<uint8_t>(Mode.StopBits)};
}

}  // namespace

uint8_t CountChoices(TERMINAL_SETTING Setting) { return ValuesOf[Setting].size(); }

uint8_t DefaultChoice(TERMINAL_SETTING Setting) { return Setting == DataBitsSetting ? CountChoices(Setting) - 1 : 0; }

uint8_t TERMINAL_ENTRY::Choice(TERMINAL_SETTING Setting) const {
  const uint64_t Values[TerminalSettingCount] = {Line.BaudRate, Line.DataBits, Line.StopBits,
                                                 Line.Parity,   Type,          FlowControl};
  for (uint8_t Index = 0; Index < CountChoices(Setting); ++Index)
    if (ValuesOf[Setting][Index] == Values[Setting]) return Index;
  return DefaultChoice(Setting);
}

Result<> TERMINAL_ENTRY::Choose(TERMINAL_SETTING Setting, uint8_t Index) {
  if (Index == Choice(Setting)) return {};  // which keeps a value that is no choice
  if (Index >= CountChoices(Setting)) return EFI_INVALID_PARAMETER;
  uint32_t Value = ValuesOf[Setting][Index];
  switch (Setting) {
    case BaudRateSetting: Line.BaudRate = Value; break;
    case DataBitsSetting: Line.DataBits = Value; break;
    case StopBitsSetting: Line.StopBits = Value; break;
    case ParitySetting: Line.Parity = Value; break;
    case TerminalTypeSetting: Type = Value; break;
    default: FlowControl = Value; break;
  }
  return {};
}

bool TERMINAL_ENTRY::Matches(DevicePathView Instance) const {
  return IsSerialTerminal(Instance) &&
         EqualBytes(FindSerialPort(Instance)->Controller, FindSerialPort(PortPath)->Controller);
}

void TERMINAL_ENTRY::TakeSettingsFrom(DevicePathView Instance) {
  Line = *Instance.Find<UART_DEVICE_PATH>();
  Type = *FindTerminalType(Instance);
}

Result<DevicePath> TERMINAL_ENTRY::ConsolePath() const {
  DevicePath Path;
  for (DeviceNode Node : PortPath) TRY(Node.Is<UART_DEVICE_PATH>() ? Path.AppendNode(Line) : Path.AppendNode(Node));
  TRY(Path.AppendNode(MESSAGING_VENDOR_DEVICE_PATH{.Guid = TerminalTypes[Type]}));
  return Path;
}

bool IsSerialTerminal(DevicePathView Path) { return FindSerialPort(Path) && FindTerminalType(Path); }

Result<Vector<TERMINAL_ENTRY>> BuildTerminalMenu() {
  Vector<TERMINAL_ENTRY> Menu;
  for (EFI_HANDLE Handle : TRY(HandlesWith(EFI_SERIAL_IO_PROTOCOL::Guid))) {
    DevicePathView Path = OrEmpty(DevicePathOf(Handle));
    auto Port = FindSerialPort(Path);
    if (!Port) continue;
    const SERIAL_IO_MODE* Mode = TRY(HandleProtocol<EFI_SERIAL_IO_PROTOCOL>(Handle))->Mode;
    size_t Place = Menu.size();
    while (Place > 0 && Menu[Place - 1].Uid > Port->Uid) --Place;
    TRY(Menu.Insert(Place, {Port->Uid, TRY(DevicePath::From(Path)), LineOf(*Mode)}));
  }
  return Menu;
}

// The registers of the PCI Express capability, field by field (PCI Express Base 3.1, 7.8).
#include <algorithm>

#include "shell/debug/pci/config_space.h"
#include "shell/debug/set.h"

namespace {

// Sets of port types, a bit for each.
enum PORT_TYPES : uint16_t {
  Endpoint = 1 << 0,
  LegacyEndpoint = 1 << 1,
  RootPort = 1 << 4,
  UpstreamPort = 1 << 5,
  DownstreamPort = 1 << 6,
  BridgeToPci = 1 << 7,
  IntegratedEndpoint = 1 << 9,
  EventCollector = 1 << 10,
  Endpoints = Endpoint | LegacyEndpoint | IntegratedEndpoint,
  SlotPorts = RootPort | DownstreamPort,
  AllPorts = UINT16_MAX,
};

constexpr PORT_TYPES AllBut(uint16_t Types) { return static_cast<PORT_TYPES>(AllPorts & ~Types); }

constexpr PORT_TYPES LinkedPorts = AllBut(IntegratedEndpoint | EventCollector);

// A format for each value, from 0. The last one serves the higher values too.
using VALUE_FORMS = std::initializer_list<const char*>;

constexpr VALUE_FORMS Number = {"%d"};
constexpr VALUE_FORMS Hex2 = {"0x%02x"};
constexpr VALUE_FORMS Hex4 = {"0x%04x"};
constexpr VALUE_FORMS Hex5 = {"0x%05x"};
constexpr VALUE_FORMS Lanes = {"x%d"};
constexpr VALUE_FORMS PortType = {"PCI Express Endpoint",
                                  "Legacy PCI Express Endpoint",
                                  "Unknown Type",
                                  "Unknonw Type",
                                  "Root Port of PCI Express Root Complex",
                                  "Upstream Port of PCI Express Switch",
                                  "Downstream Port of PCI Express Switch",
                                  "PCI Express to PCI/PCI-X Bridge",
                                  "PCI/PCI-X to PCI Express Bridge",
                                  "Root Complex Integrated Endpoint",
                                  "Root Complex Event Collector",
                                  "Unknown Type"};
constexpr VALUE_FORMS TransferSize = {"128 bytes",  "256 bytes",  "512 bytes", "1024 bytes",
                                      "2048 bytes", "4096 bytes", "Unknown"};
constexpr VALUE_FORMS TagSize = {"5-bit Tag field supported", "8-bit Tag field supported"};
constexpr VALUE_FORMS AcceptableL0sLatency = {"Maximum of 64 ns",  "Maximum of 128 ns", "Maximum of 256 ns",
                                              "Maximum of 512 ns", "Maximum of 1 us",   "Maximum of 2 us",
                                              "Maximum of 4 us",   "No limit"};
constexpr VALUE_FORMS AcceptableL1Latency = {"Maximum of 1 us",  "Maximum of 2 us",  "Maximum of 4 us",
                                             "Maximum of 8 us",  "Maximum of 16 us", "Maximum of 32 us",
                                             "Maximum of 64 us", "No limit"};
constexpr VALUE_FORMS PowerScale = {"1.0x", "0.1x", "0.01x", "0.001x"};
constexpr VALUE_FORMS MaximumSpeed = {"Unknown", "2.5 GT/s", "5.0 GT/s", "8.0 GT/s", "Unknown"};
constexpr VALUE_FORMS CurrentSpeed = {"Reserved", "2.5 GT/s", "5.0 GT/s", "8.0 GT/s", "Reserved"};
constexpr VALUE_FORMS AspmSupport = {"Not Supported", "L0s Supported", "L1 Supported", "L0s and L1 Supported"};
constexpr VALUE_FORMS AspmControl = {"Disabled", "L0s Entry Enabled", "L1 Entry Enabled", "L0s and L1 Entry Enabled"};
constexpr VALUE_FORMS L0sExitLatency = {"Less than 64ns",
                                        "64ns to less than 128ns",
                                        "128ns to less than 256ns",
                                        "256ns to less than 512ns",
                                        "512ns to less than 1us",
                                        "1us to less than 2us",
                                        "2us-4us",
                                        "More than 4us"};
constexpr VALUE_FORMS L1ExitLatency = {"Less than 1us",
                                       "1us to less than 2us",
                                       "2us to less than 4us",
                                       "4us to less than 8us",
                                       "8us to less than 16us",
                                       "16us to less than 32us",
                                       "32us-64us",
                                       "More than 64us"};
constexpr VALUE_FORMS CompletionBoundary = {"64 byte", "128 byte"};
constexpr VALUE_FORMS Indicator = {"Reserved", "On", "Blink", "Off"};
constexpr VALUE_FORMS Power = {"Power On", "Power Off"};
constexpr VALUE_FORMS Latch = {"MRL  Closed", "MRL  Opened"};
constexpr VALUE_FORMS Presence = {"Slot Empty", "Card Present in slot"};
constexpr VALUE_FORMS Interlock = {"Electromechanical Interlock Disengaged", "Electromechanical Interlock Engaged"};

consteval uint8_t NumberAt(AsciiView Text) {
  uint8_t Value = 0;
  for (; IsDigit(Text.front()); Text.remove_prefix(1)) Value = Value * 10 + (Text.front() - '0');
  return Value;
}

// Of a label that ends with "(7:4):" or "(8):".
consteval BIT_RANGE BitsNamedIn(AsciiView Label) {
  AsciiView Range = Label.substr(0, Label.rfind(')') + 1);
  return {NumberAt(Range.substr(Range.rfind('(') + 1)), NumberAt(Range.substr(Range.find_last_of("(:") + 1))};
}

struct REGISTER_FIELD {
  consteval REGISTER_FIELD(const char* Label, const VALUE_FORMS& Forms = Number, PORT_TYPES Ports = AllPorts)
      : Label(Label), Forms(&Forms), Ports(Ports), Bits(BitsNamedIn(Label)) {}

  const char* Label;  // one that ends with blanks is not aligned
  const VALUE_FORMS* Forms;
  PORT_TYPES Ports;
  BIT_RANGE Bits;
};

constexpr REGISTER_FIELD Capabilities[] = {
    {"Capability Version(3:0):", Hex4},
    {"Device/PortType(7:4):", PortType},
    {"Slot Implemented(8):", Number, SlotPorts},
    {"Interrupt Message Number(13:9):", Hex5},
};

constexpr REGISTER_FIELD DeviceCapabilities[] = {
    {"Max_Payload_Size Supported(2:0):", TransferSize},
    {"Phantom Functions Supported(4:3):"},
    {"Extended Tag Field Supported(5):", TagSize},
    {"Endpoint L0s Acceptable Latency(8:6):", AcceptableL0sLatency, Endpoints},
    {"Endpoint L1 Acceptable Latency(11:9):", AcceptableL1Latency, Endpoints},
    {"Role-based Error Reporting(15):"},
    {"Captured Slot Power Limit Value(25:18):", Hex2, UpstreamPort},
    {"Captured Slot Power Limit Scale(27:26):", PowerScale, UpstreamPort},
    {"Function Level Reset Capability(28):", Number, Endpoints},
};

constexpr REGISTER_FIELD DeviceControl[] = {
    {"Correctable Error Reporting Enable(0):"},
    {"Non-Fatal Error Reporting Enable(1):"},
    {"Fatal Error Reporting Enable(2):"},
    {"Unsupported Request Reporting Enable(3):"},
    {"Enable Relaxed Ordering(4):"},
    {"Max_Payload_Size(7:5):", TransferSize},
    {"Extended Tag Field Enable(8):"},
    {"Phantom Functions Enable(9):"},
    {"Auxiliary (AUX) Power PM Enable(10):"},
    {"Enable No Snoop(11):"},
    {"Max_Read_Request_Size(14:12):", TransferSize},
    {"Bridge Configuration Retry Enable(15):  ", Number, BridgeToPci},
};

constexpr REGISTER_FIELD DeviceStatus[] = {
    {"Correctable Error Detected(0):"},   {"Non-Fatal Error Detected(1):"}, {"Fatal Error Detected(2):"},
    {"Unsupported Request Detected(3):"}, {"AUX Power Detected(4):"},       {"Transactions Pending(5):"},
};

constexpr REGISTER_FIELD LinkCapabilities[] = {
    {"Maximum Link Speed(3:0):", MaximumSpeed},
    {"Maximum Link Width(9:4):", Lanes},
    {"Active State Power Management Support(11:10):", AspmSupport},
    {"L0s Exit Latency(14:12):", L0sExitLatency},
    {"L1 Exit Latency(17:15):", L1ExitLatency},
    {"Clock Power Management(18):"},
    {"Surprise Down Error Reporting Capable(19):"},
    {"Data Link Layer Link Active Reporting Capable(20):"},
    {"Link Bandwidth Notification Capability(21):"},
    {"Port Number(31:24):", Hex2},
};

constexpr REGISTER_FIELD LinkControl[] = {
    {"Active State Power Management Control(1:0):", AspmControl},
    {"Read Completion Boundary (RCB)(3):", CompletionBoundary, AllBut(UpstreamPort | DownstreamPort)},
    {"Link Disable(4):", Number, AllBut(Endpoints | UpstreamPort | BridgeToPci)},
    {"Common Clock Configuration(6):"},
    {"Extended Synch(7):"},
    {"Enable Clock Power Management(8):"},
    {"Hardware Autonomous Width Disable(9):"},
    {"Link Bandwidth Management Interrupt Enable(10):"},
    {"Link Autonomous Bandwidth Interrupt Enable(11):"},
};

constexpr REGISTER_FIELD LinkStatus[] = {
    {"Current Link Speed(3:0):", CurrentSpeed},
    {"Negotiated Link Width(9:4):", Lanes},
    {"Link Training(11):"},
    {"Slot Clock Configuration(12):"},
    {"Data Link Layer Link Active(13):"},
    {"Link Bandwidth Management Status(14):"},
    {"Link Autonomous Bandwidth Status(15):"},
};

constexpr REGISTER_FIELD SlotCapabilities[] = {
    {"Attention Button Present(0):"},
    {"Power Controller Present(1):"},
    {"MRL Sensor Present(2):"},
    {"Attention Indicator Present(3):"},
    {"Power Indicator Present(4):"},
    {"Hot-Plug Surprise(5):"},
    {"Hot-Plug Capable(6):"},
    {"Slot Power Limit Value(14:7):", Hex2},
    {"Slot Power Limit Scale(16:15):", PowerScale},
    {"Electromechanical Interlock Present(17):"},
    {"No Command Completed Support(18):"},
    {"Physical Slot Number(31:19):"},
};

constexpr REGISTER_FIELD SlotControl[] = {
    {"Attention Button Pressed Enable(0):"},
    {"Power Fault Detected Enable(1):"},
    {"MRL Sensor Changed Enable(2):"},
    {"Presence Detect Changed Enable(3):"},
    {"Command Completed Interrupt Enable(4):"},
    {"Hot-Plug Interrupt Enable(5):"},
    {"Attention Indicator Control(7:6):", Indicator},
    {"Power Indicator Control(9:8):", Indicator},
    {"Power Controller Control(10):", Power},
    {"Electromechanical Interlock Control(11):"},
    {"Data Link Layer State Changed Enable(12):"},
};

constexpr REGISTER_FIELD SlotStatus[] = {
    {"Attention Button Pressed(0):"},
    {"Power Fault Detected(1):"},
    {"MRL Sensor Changed(2):"},
    {"Presence Detect Changed(3):"},
    {"Command Completed(4):"},
    {"MRL Sensor State(5):", Latch},
    {"Presence Detect State(6):", Presence},
    {"Electromechanical Interlock Status(7):", Interlock},
    {"Data Link Layer State Changed(8):"},
};

constexpr REGISTER_FIELD RootControl[] = {
    {"System Error on Correctable Error Enable(0):"}, {"System Error on Non-Fatal Error Enable(1):"},
    {"System Error on Fatal Error Enable(2):"},       {"PME Interrupt Enable(3):"},
    {"CRS Software Visibility Enable(4):"},
};

constexpr REGISTER_FIELD RootCapabilities[] = {
    {"CRS Software Visibility(0):"},
};

constexpr REGISTER_FIELD RootStatus[] = {
    {"PME Requester ID(15:0):", Hex4},
    {"PME Status(16):"},
    {"PME Pending(17):"},
};

struct PCIE_CAPABILITY_ROW {
  MESSAGE Message;
  PLACE Place;
  std::span<const REGISTER_FIELD> Fields = {};
  uint8_t ValueColumn = 0;
  PORT_TYPES Ports = AllPorts;  // for which the fields are shown
  bool NeedsSlot = false;
};

constexpr PLACE CapabilitiesRegister = Word(0x02);

constexpr PCIE_CAPABILITY_ROW Registers[] = {
    {Text::PcieId, Byte(0x00)},
    {Text::PcieNext, Byte(0x01)},
    {Text::PcieCapabilities, CapabilitiesRegister, Capabilities, 36},
    {Text::PcieDeviceCapabilities, Dword(0x04), DeviceCapabilities, 44},
    {Text::PcieDeviceControl, Word(0x08), DeviceControl, 44},
    {Text::PcieDeviceStatus, Word(0x0A), DeviceStatus, 44},
    {Text::PcieLinkCapabilities, Dword(0x0C), LinkCapabilities, 54, LinkedPorts},
    {Text::PcieLinkControl, Word(0x10), LinkControl, 54, LinkedPorts},
    {Text::PcieLinkStatus, Word(0x12), LinkStatus, 54, LinkedPorts},
    {Text::PcieSlotCapabilities, Dword(0x14), SlotCapabilities, 54, SlotPorts, true},
    {Text::PcieSlotControl, Word(0x18), SlotControl, 54, SlotPorts, true},
    {Text::PcieSlotStatus, Word(0x1A), SlotStatus, 41, SlotPorts, true},
    {Text::PcieRootControl, Word(0x1C), RootControl, 48, RootPort},
    {Text::PcieRootCapabilities, Word(0x1E), RootCapabilities, 48, RootPort},
    {Text::PcieRootStatus, Dword(0x20), RootStatus, 48, RootPort},
};

void ExplainField(const REGISTER_FIELD& Field, uint32_t Register, size_t ValueColumn) {
  constexpr size_t Indent = 2;
  char16_t Buffer[64];
  size_t Value = Field.Bits.Of(Register);
  const char* Form = Field.Forms->begin()[std::min(Value, Field.Forms->size() - 1)];
  size_t LabelWidth = AsciiView{Field.Label}.ends_with(' ') ? 0 : ValueColumn - Indent;
  PrintFormatted("  %-*a%E%s%N\r\n", LabelWidth, Field.Label, FormatInto(Buffer, Form, Value));
}

}  // namespace

void ExplainPciExpressCapability(ByteView Space, size_t ExpressCapability) {
  ByteView Content = Space.subspan(ExpressCapability);
  uint16_t Port = 1 << *CapabilitiesRegister.Bits(7, 4).In(Content);
  bool HasSlot = *CapabilitiesRegister.Bits(8, 8).In(Content);

  PrintHiiMessage(Text::PcieHeading);
  for (const PCIE_CAPABILITY_ROW& Row : Registers) {
    if (IsExecutionBreakRequested()) return;
    uint32_t Register = *Row.Place.In(Content);
    PrintHiiMessage(Row.Message, Row.Place.Offset, Register);
    if (!(Row.Ports & Port) || (Row.NeedsSlot && !HasSlot)) continue;
    for (const REGISTER_FIELD& Field : Row.Fields)
      if (Field.Ports & Port) ExplainField(Field, Register, Row.ValueColumn);
  }
}

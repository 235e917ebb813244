// sermode: lists the serial ports' settings, or changes those of one port.
#include "platform/base/protocol.h"
#include "platform/uefi/serial_io.h"
#include "shell/debug/arguments.h"
#include "shell/debug/set.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/text/numbers.h"

namespace {

// The port, and its four settings.
constexpr size_t OperandsToSet = 5;

// A letter's position is its enumeration value, and the table is read both ways: a typed "e" is
// raised to E, found at 2 and becomes even parity, and a port that reports 2 is listed as E.
constexpr StringView ParityLetters = u"DNEOMS";  // by EFI_PARITY_TYPE
constexpr char16_t UnknownParity = u'U';

// The operand is a whole number, so 15 is typed for 1.5 stop bits. The value given to the port is
// the entry's index, not the number typed: 2 matches the entry at index 3, which is two stop bits.
struct STOP_BITS_NAME {
  size_t Typed;
  StringView Shown;
};

// By EFI_STOP_BITS_TYPE.
constexpr STOP_BITS_NAME StopBitsNames[] = {{0, u"Default"}, {1, u"1"}, {15, u"1.5"}, {2, u"2"}};

// A word that is not exactly one character long becomes NotFound without a search, so it leaves by
// the same refusal as an unknown letter.
Result<EFI_PARITY_TYPE> ParseParity(StringView Word) {
  size_t Parity = Word.size() == 1 ? ParityLetters.find(ToUpper(Word[0])) : NotFound;
  if (Parity == NotFound) return Refuse(Text::InvalidArgument, Word);
  return static_cast<EFI_PARITY_TYPE>(Parity);
}

Result<uint8_t> ParseDataBits(StringView Word) {
  size_t Bits = GetNumberFromText(Word);
  if (Bits != 4 && Bits != 7 && Bits != 8) return Refuse(Text::InvalidArgument, Word);
  // Only 4, 7 and 8 get this far, so the narrowing loses nothing.
  return static_cast<uint8_t>(Bits);
}

Result<EFI_STOP_BITS_TYPE> ParseStopBits(StringView Word) {
  for (uint32_t Type = 0; Type < std::size(StopBitsNames); ++Type)
    if (StopBitsNames[Type].Typed == GetNumberFromText(Word)) return EFI_STOP_BITS_TYPE{Type};
  return Refuse(Text::InvalidArgument, Word);
}

// All ports, or only the one with this index: then the list may be empty.
Result<Vector<EFI_HANDLE>> FindPorts(std::optional<uint64_t> Index) {
  auto Ports = TRY(HandlesWith(EFI_SERIAL_IO_PROTOCOL::Guid));
  // Having no ports at all is refused here for both callers; an index that matches none gives an
  // empty list, which each caller reports in its own words.
  if (Ports.empty()) return Refuse(Text::SermodeNoPorts);
  if (!Index) return Ports;
  Vector<EFI_HANDLE> Named;
  for (EFI_HANDLE Port : Ports)
    if (TRY(GetIndexOfHandle(Port)) == *Index) TRY(Named.Append(Port));
  return Named;
}

Result<SHELL_STATUS> ListSerialPortAttributes(std::optional<uint64_t> Index) {
  auto Ports = TRY(FindPorts(Index));
  if (Ports.empty()) return Fail(SHELL_NOT_FOUND, Text::SermodeNoSuchPort);
  for (EFI_HANDLE Handle : Ports) {
    auto* Port = OrEmpty(HandleProtocol<EFI_SERIAL_IO_PROTOCOL>(Handle));
    if (!Port) return Fail(SHELL_NOT_FOUND, Text::SermodeNoPorts);
    const SERIAL_IO_MODE& Mode = *Port->Mode;
    // Parity and stop bits are numbers from the driver that index the tables, so each is held
    // against its table's length first: a parity of 6 is shown as U, and stop bits of 4 as
    // Unknown.
    char16_t Parity = Mode.Parity < ParityLetters.size() ? ParityLetters[Mode.Parity] : UnknownParity;
    StringView StopBits = Mode.StopBits < std::size(StopBitsNames) ? StopBitsNames[Mode.StopBits].Shown : u"Unknown";
    PrintHiiMessage(Text::SermodePort, TRY(GetIndexOfHandle(Handle)), Handle, Mode.BaudRate, Parity, Mode.DataBits,
                    StopBits);
  }
  return SHELL_SUCCESS;
}

// Needs all five words, which CommandSermode sees to. They are all parsed before the port is
// looked up, so a bad word leaves the port as it was.
Result<SHELL_STATUS> SetSerialPortAttributes(std::span<const StringView> Words) {
  uint64_t Index = TRY(ParseHexOperand(Words[0]));
  uint64_t BaudRate = GetNumberFromText(Words[1]);  // the port is the judge of that
  auto Parity = TRY(ParseParity(Words[2]));
  auto DataBits = TRY(ParseDataBits(Words[3]));
  auto StopBits = TRY(ParseStopBits(Words[4]));

  auto Ports = TRY(FindPorts(Index));
  auto* Port = Ports.empty() ? nullptr : OrEmpty(HandleProtocol<EFI_SERIAL_IO_PROTOCOL>(Ports.front()));
  if (!Port) return Refuse(Text::SermodeNotSerial, Index);

  // The call sets all attributes at once. The FIFO depth and the timeout are no operands, so the
  // port's present values are passed back to keep them.
  EFI_STATUS Status = Port->SetAttributes(Port, BaudRate, Port->Mode->ReceiveFifoDepth, Port->Mode->Timeout, Parity,
                                          DataBits, StopBits);
  // The two statuses with a text of their own must be tested before the general failure, which
  // would take them as well.
  if (Status == EFI_INVALID_PARAMETER) return Fail(SHELL_UNSUPPORTED, Text::SermodeUnsupported, Index);
  if (Status == EFI_DEVICE_ERROR) return Fail(SHELL_ACCESS_DENIED, Text::SermodeBroken, Index);
  if (Failed(Status)) return Fail(SHELL_ACCESS_DENIED, Text::SermodeFailed, Index);
  PrintHiiMessage(Text::SermodeDone, Index);
  return SHELL_SUCCESS;
}

// The number of operands picks the action: none lists all ports, one lists that port, five set it.
// Two to four would leave settings open and are refused.
Result<SHELL_STATUS> CommandSermode(const ParameterPackage& Arguments) {
  auto Words = Arguments.Operands();
  switch (Words.size()) {
    case 0: return ListSerialPortAttributes(std::nullopt);
    case 1: return ListSerialPortAttributes(TRY(ParseHexOperand(Words[0])));
    case OperandsToSet: return SetSerialPortAttributes(Words);
    default: return Refuse(Text::TooFewArguments);
  }
}

}  // namespace

extern const COMMAND SermodeCommand{
    .Name = u"sermode",
    .Handler = CommandSermode,
    .Manual = Text::SermodeManual,
    .MaxOperands = OperandsToSet,
};

// Reads the lines of a dump.
#include "firmware/host/pci/pci_dump.h"

#include "platform/base/string.h"

namespace {

// Turns the text of a dump into a map from location to bytes, line by line. A word that parses as
// a location opens a function; the lines after it store bytes in that function's space until the
// next one. A line that is neither, unless empty or indented, ends the parse with its number. A
// space grows only to one of three sizes, with zeros where no line gave a byte.
constexpr uint8_t LastDevice = 31;
constexpr uint8_t LastFunction = 7;

// Goes through the same parser as a user's dump. The bare "f0:" stores no byte but lies beyond the
// first 64, so it makes that space 256 bytes long.
constexpr AsciiView BuiltInText = R"(
00:00.0 Host bridge
00: 36 1b 08 00 06 00 00 00 00 00 00 06 00 00 00 00
f0:

00:01.0 Root port with a slot
00: 36 1b 0c 00 07 01 10 00 00 00 04 06 10 00 01 00
10: 00 00 00 00 00 00 00 00 00 01 01 00 f0 00 00 00
20: 00 10 00 10 f1 ff 01 00 00 00 00 00 00 00 00 00
30: 00 00 00 00 40 00 00 00 00 00 00 00 ff 01 02 00
40: 10 00 42 01 01 80 00 00 2f 28 00 00 43 0c 30 00
50: 40 00 43 30 7b 00 08 00 c0 01 40 00 00 00 01 00
100: 01 00 02 00 00 00 00 00 00 00 40 00 30 20 46 00
110: 00 00 00 00 00 e0 00 00 a0 00 00 00 00 00 00 00

01:00.0 NVM Express controller
00: 36 1b 10 00 06 00 10 00 02 02 08 01 10 00 00 00
10: 04 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00
30: 00 00 00 00 40 00 00 00 00 00 00 00 ff 01 00 00
40: 10 00 02 00 c1 8f 00 10 30 28 00 00 43 0c 00 00
50: 40 00 43 10 00 00 00 00 00 00 00 00 00 00 00 00
100: 03 00 01 00 01 00 00 fe ff 00 00 02 00 00 00 00
)";

Result<uint64_t> ParseHex(AsciiView Digits, uint64_t Highest) {
  uint64_t Value = TRY(ParseUnsigned(Digits, 16));
  if (Value > Highest) return EFI_INVALID_PARAMETER;
  return Value;
}

// [segment:]bus:device.function
Result<PCI_LOCATION> ParseLocation(AsciiView Word) {
  PCI_LOCATION Location{};
  // Two colons mean a segment: "0001:02:03.0" gives segment 1 and bus 2, while "02:03.0" keeps
  // segment 0.
  if (Word.find(':') != Word.rfind(':')) Location.Segment = TRY(ParseHex(TakeField(Word, ':'), UINT32_MAX));
  Location.Bus = TRY(ParseHex(TakeField(Word, ':'), UINT8_MAX));
  Location.Device = TRY(ParseHex(TakeField(Word, '.'), LastDevice));
  Location.Function = TRY(ParseHex(Word, LastFunction));
  return Location;
}

void Extend(std::vector<uint8_t>& Space, size_t Offset) {
  if (Offset >= Space.size()) Space.resize(Offset < PciSpaceSize ? PciSpaceSize : PciExpressSpaceSize);
}

// offset: byte byte ...
Result<> StoreLine(std::vector<uint8_t>& Space, AsciiView Line) {
  size_t Offset = TRY(ParseHex(TakeField(Line, ':'), PciExpressSpaceSize - 1));
  Extend(Space, Offset);
  while (!Line.empty()) {
    AsciiView Byte = TakeField(Line, ' ');
    if (Byte.empty()) continue;
    // A line at ff8 may hold eight bytes; the ninth would be at 1000 and is refused.
    if (Offset == PciExpressSpaceSize) return EFI_INVALID_PARAMETER;
    // Checked for each byte, as a line may cross a size: sixteen bytes from hexadecimal 38 on grow
    // a space of 64 to 256.
    Extend(Space, Offset);
    Space[Offset++] = TRY(ParseHex(Byte, UINT8_MAX));
  }
  return {};
}

}  // namespace

std::expected<PCI_DUMP, std::string> ParsePciDump(std::string_view Text) {
  PCI_DUMP Dump;
  std::vector<uint8_t>* Space = nullptr;
  for (size_t Number = 1; !Text.empty(); ++Number) {
    auto Complaint = [&](const char* What) { return std::unexpected{"Line " + std::to_string(Number) + ' ' + What}; };
    AsciiView Line = TakeField(Text, '\n');
    if (Line.ends_with('\r')) Line.remove_suffix(1);
    AsciiView Word = Line.substr(0, Line.find_first_of(" \t"));
    if (Word.empty()) continue;  // what -v adds is indented
    if (auto Location = ParseLocation(Word)) {
      auto [Entry, IsNew] = Dump.try_emplace(*Location);
      if (!IsNew) return Complaint("names a function for the second time");
      // Stays valid while functions are added, as a map does not move its entries.
      Space = &Entry->second;
      continue;
    }
    // Sized only now, so a space still empty at the end marks a function that had no lines of
    // bytes.
    if (Space && Space->empty()) Space->resize(PciHeaderSize);
    if (!Space || !Word.ends_with(':') || !StoreLine(*Space, Line))
      return Complaint("is neither a function's address nor bytes of its configuration space");
  }
  if (Dump.empty()) return std::unexpected{"Holds no PCI function"};
  for (const auto& [Location, Content] : Dump)
    if (Content.empty()) return std::unexpected{"A function has no bytes (lspci needs -xxxx)"};
  return Dump;
}

PCI_DUMP BuiltInPci() { return ParsePciDump(BuiltInText).value(); }

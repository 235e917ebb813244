// How each kind of argument in a device node's text is printed and read.
#include "platform/base/node_text/fields.h"

#include <algorithm>

#include "platform/base/address_text.h"
#include "platform/base/format.h"
#include "platform/uefi/device_path.h"

namespace NodeText {
namespace {

StringView TakeArgument(StringView& Arguments) { return Trim(TakeField(Arguments, u',')); }

ByteView BytesIn(const FIELD& Field, ByteView Node) {
  return Node.subspan(Field.Offset, Field.Size == Tail ? std::dynamic_extent : Field.Size);
}

// Data that is shorter than its field leaves zeros behind it.
Result<> StoreBytes(const FIELD& Field, ByteView Data, Bytes& Node) {
  if (Field.Size == Tail) return Node.AppendAll(Data);
  if (Data.size() > Field.Size) return EFI_INVALID_PARAMETER;
  CopyBytes(ByteSpan{Node}.subspan(Field.Offset), Data);
  return {};
}

// Numbers.

uint64_t NumberIn(const FIELD& Field, ByteView Node) {
  uint64_t Value = 0;
  CopyBytes(WritableBytesOf(Value), BytesIn(Field, Node));
  return Field.Mask ? (Value & Field.Mask) >> std::countr_zero(Field.Mask) : Value;
}

Result<> StoreNumber(const FIELD& Field, uint64_t Value, Bytes& Node) {
  int Width = Field.Mask ? std::popcount(Field.Mask) : Field.Size * 8;
  if (std::cmp_greater(std::bit_width(Value), Width)) return EFI_INVALID_PARAMETER;
  if (Field.Mask) Value <<= std::countr_zero(Field.Mask);
  for (size_t Index = 0; Index < Field.Size; ++Index) Node[Field.Offset + Index] |= BytesOf(Value)[Index];
  return {};
}

bool SkipHexPrefix(StringView& Text) {
  bool Present = Text.starts_with(u"0x") || Text.starts_with(u"0X");
  if (Present) Text.remove_prefix(2);
  return Present;
}

Result<uint64_t> ReadNumber(const FIELD& Field, StringView Text) {
  if (Text.empty()) return uint64_t{Field.Default};
  for (const KEYWORD& Keyword : Field.Keywords)
    if (EqualIgnoringAsciiCase(Keyword.Name, Text)) return uint64_t{Keyword.Value};
  unsigned Base = SkipHexPrefix(Text) ? 16 : 10;
  return ParseUnsigned(Text, Base);
}

Result<> PrintNumber(const FIELD& Field, ByteView Node, String& Text, const char* Pattern, int Digits = 1) {
  uint64_t Value = NumberIn(Field, Node);
  for (const KEYWORD& Keyword : Field.Keywords)
    if (Keyword.Value == Value) return AppendFormat(Text, "%s,", Keyword.Name);
  return AppendFormat(Text, Pattern, Digits, Value);
}

Result<> PrintHex(const FIELD& Field, ByteView Node, String& Text) { return PrintNumber(Field, Node, Text, "0x%*x,"); }

Result<> PrintPaddedHex(const FIELD& Field, ByteView Node, String& Text) {
  return PrintNumber(Field, Node, Text, "0x%*X,", Field.Size * 2);
}

Result<> PrintDecimal(const FIELD& Field, ByteView Node, String& Text) {
  return PrintNumber(Field, Node, Text, "%*u,");
}

Result<> ParseNumber(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  return StoreNumber(Field, TRY(ReadNumber(Field, TakeArgument(Arguments))), Node);
}

Result<> PrintImplied(const FIELD& Field, ByteView Node, String&) {
  return NumberIn(Field, Node) == Field.Default ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

Result<> ParseImplied(const FIELD& Field, StringView&, Bytes& Node) { return StoreNumber(Field, Field.Default, Node); }

Result<> PrintOnly(const FIELD& Field, ByteView Node, String& Text) {
  TRY(PrintImplied(Field, Node, Text));
  return PrintDecimal(Field, Node, Text);
}

Result<> ParseOnly(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  if (TRY(ReadNumber(Field, TakeArgument(Arguments))) != Field.Default) return EFI_INVALID_PARAMETER;
  return ParseImplied(Field, Arguments, Node);
}

// An EISA id packs three letters into five bits each, 'A' being 1, below a 16-bit product number.
constexpr int EisaLetterShifts[] = {10, 5, 0};
constexpr size_t EisaLetterCount = 3;
constexpr size_t EisaIdLength = 7;

Result<> PrintEisaId(const FIELD& Field, ByteView Node, String& Text) {
  uint64_t Id = NumberIn(Field, Node);
  if (Id == 0) return Text.Append(u"0,");
  auto Letter = [Id](size_t Index) { return static_cast<char16_t>(u'A' - 1 + (Id >> EisaLetterShifts[Index] & 0x1F)); };
  bool IsLetters = (Id & 0x8000) == 0;
  for (size_t Index = 0; Index < EisaLetterCount; ++Index) IsLetters &= Letter(Index) >= u'A' && Letter(Index) <= u'Z';
  if (!IsLetters) return PrintPaddedHex(Field, Node, Text);
  return AppendFormat(Text, "%c%c%c%04x,", Letter(0), Letter(1), Letter(2), Id >> 16);
}

Result<> ParseEisaId(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  StringView Text = TakeArgument(Arguments);
  if (Text.size() != EisaIdLength || IsDigit(Text[0])) return ParseNumber(Field, Text, Node);
  uint64_t Id = TRY(ParseUnsigned(Text.substr(EisaLetterCount), 16)) << 16;
  for (size_t Index = 0; Index < EisaLetterCount; ++Index) {
    char16_t Letter = ToUpper(Text[Index]);
    if (Letter < u'A' || Letter > u'Z') return EFI_INVALID_PARAMETER;
    Id |= (Letter - u'A' + 1) << EisaLetterShifts[Index];
  }
  return StoreNumber(Field, Id, Node);
}

// Runs of bytes.

Result<> PrintHexBytes(const FIELD& Field, ByteView Node, String& Text) {
  ByteView Data = BytesIn(Field, Node);
  if (Data.empty()) return {};
  for (uint8_t Byte : Data) TRY(AppendFormat(Text, "%02x", Byte));
  return Text.Append(u',');
}

Result<> ParseHexBytes(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  StringView Digits = TakeArgument(Arguments);
  if (Digits.size() % 2 != 0) return EFI_INVALID_PARAMETER;
  Bytes Data;
  for (; !Digits.empty(); Digits.remove_prefix(2))
    TRY(Data.Append(static_cast<uint8_t>(TRY(ParseUnsigned(Digits.substr(0, 2), 16)))));
  return StoreBytes(Field, Data, Node);
}

Result<> PrintReversedHexBytes(const FIELD& Field, ByteView Node, String& Text) {
  return PrintNumber(Field, Node, Text, "%*X,", Field.Size * 2);
}

Result<> ParseReversedHexBytes(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  StringView Digits = TakeArgument(Arguments);
  SkipHexPrefix(Digits);
  return StoreNumber(Field, TRY(ParseUnsigned(Digits, 16)), Node);
}

Result<> PrintBigEndianHex(const FIELD& Field, ByteView Node, String& Text) {
  return AppendFormat(Text, "0x%016x,", std::byteswap(NumberIn(Field, Node)));
}

Result<> ParseBigEndianHex(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  return StoreNumber(Field, std::byteswap(TRY(ReadNumber(Field, TakeArgument(Arguments)))), Node);
}

Result<> PrintEui64(const FIELD& Field, ByteView Node, String& Text) {
  for (size_t Index = Field.Size; Index-- > 0;)
    TRY(AppendFormat(Text, "%02x%c", Node[Field.Offset + Index], Index ? u'-' : u','));
  return {};
}

Result<> ParseEui64(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  uint8_t Parts[8] = {};
  if (StringView Text = TakeArgument(Arguments); !Text.empty()) TRY(ParseAddressParts<uint8_t>(Text, u'-', 16, Parts));
  std::ranges::reverse(Parts);
  return StoreBytes(Field, Parts, Node);
}

Result<> PrintGuid(const FIELD& Field, ByteView Node, String& Text) {
  return AppendFormat(Text, "%g,", TRY(ReadAt<EFI_GUID>(Node, Field.Offset)));
}

Result<> ParseGuidField(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  return StoreBytes(Field, BytesOf(TRY(ParseGuid(TakeArgument(Arguments)))), Node);
}

Result<> PrintIp4(const FIELD& Field, ByteView Node, String& Text) {
  ByteView Parts = BytesIn(Field, Node);
  return AppendFormat(Text, "%d.%d.%d.%d,", Parts[0], Parts[1], Parts[2], Parts[3]);
}

Result<> ParseIp4(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  StringView Text = TakeArgument(Arguments);
  return StoreBytes(Field, BytesOf(Text.empty() ? EFI_IPv4_ADDRESS{} : TRY(ParseWholeIpv4Address(Text))), Node);
}

Result<> PrintIp6(const FIELD& Field, ByteView Node, String& Text) {
  for (ByteReader Reader{BytesIn(Field, Node)}; !Reader.AtEnd();) {
    uint16_t Group = TRY(Reader.Read<BigEndian<uint16_t>>());
    TRY(AppendFormat(Text, "%04x%c", Group, Reader.AtEnd() ? u',' : u':'));
  }
  return {};
}

Result<> ParseIp6(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  StringView Text = TakeArgument(Arguments);
  return StoreBytes(Field, BytesOf(Text.empty() ? EFI_IPv6_ADDRESS{} : TRY(ParseWholeIpv6Address(Text))), Node);
}

// Texts.

Result<> PrintAscii(const FIELD& Field, ByteView Node, String& Text) {
  ByteView Data = BytesIn(Field, Node);
  return AppendFormat(Text, "%a,", TextInField({reinterpret_cast<const char*>(Data.data()), Data.size()}));
}

Result<> ParseAscii(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  StringView Text = Field.Size == Tail ? std::exchange(Arguments, {}) : TakeArgument(Arguments);
  return StoreBytes(Field, BytesOf(TRY(Narrow(Text))), Node);
}

Result<> AppendTerminated(Bytes& Node, StringView Text) {
  TRY(Node.AppendAll(BytesOf(TRY(Narrow(Text)))));
  return Node.Append(0);
}

Result<> ParseTerminatedAscii(const FIELD&, StringView& Arguments, Bytes& Node) {
  return AppendTerminated(Node, TakeArgument(Arguments));
}

Result<> PrintQuotedWide(const FIELD& Field, ByteView Node, String& Text) {
  return AppendFormat(Text, "\"%s\",", TRY(TextFromBytes(BytesIn(Field, Node))));
}

Result<> ParseQuotedWide(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  return StoreBytes(Field, BytesOf(Trim(Trim(std::exchange(Arguments, {})), u"\"")), Node);
}

// The three names of an extended ACPI node, in the order in which the node holds them.
struct ACPI_NAMES {
  AsciiView Hid;
  AsciiView Uid;
  AsciiView Cid;
};

Result<ACPI_NAMES> AcpiNamesIn(ByteView Node) {
  ByteReader Reader{Node.subspan(sizeof(ACPI_EXTENDED_HID_DEVICE_PATH))};
  auto Hid = Reader.ReadAsciiText();
  auto Uid = Reader.ReadAsciiText();
  auto Cid = Reader.ReadAsciiText();
  if (!Hid || !Uid || !Cid) return EFI_UNSUPPORTED;
  return ACPI_NAMES{*Hid, *Uid, *Cid};
}

Result<> PrintAcpiNames(const FIELD&, ByteView Node, String& Text) {
  auto Names = TRY(AcpiNamesIn(Node));
  return AppendFormat(Text, "%a,%a,%a,", Names.Hid, Names.Cid, Names.Uid);
}

Result<> ParseAcpiNames(const FIELD&, StringView& Arguments, Bytes& Node) {
  StringView Hid = TakeArgument(Arguments);
  StringView Cid = TakeArgument(Arguments);
  StringView Uid = TakeArgument(Arguments);
  for (StringView Name : {Hid, Uid, Cid}) TRY(AppendTerminated(Node, Name));
  return {};
}

Result<> PrintAcpiUidName(const FIELD&, ByteView Node, String& Text) {
  auto Names = TRY(AcpiNamesIn(Node));
  if (!Names.Hid.empty() || !Names.Cid.empty() || Names.Uid.empty()) return EFI_UNSUPPORTED;
  return AppendFormat(Text, "%a,", Names.Uid);
}

Result<> ParseAcpiUidName(const FIELD&, StringView& Arguments, Bytes& Node) {
  for (StringView Name : {StringView{}, TakeArgument(Arguments), StringView{}}) TRY(AppendTerminated(Node, Name));
  return {};
}

Result<> PrintAcpiIdsForDisplay(const FIELD&, ByteView Node, String& Text) {
  auto Names = TRY(AcpiNamesIn(Node));
  auto PrintId = [&](AsciiView Name, const FIELD& Number) {
    return Name.empty() ? Number.Kind.Print(Number, Node, Text) : AppendFormat(Text, "%a,", Name);
  };
  TRY(PrintId(Names.Hid, {EisaId, offsetof(ACPI_EXTENDED_HID_DEVICE_PATH, HID), 4}));
  TRY(PrintId(Names.Cid, {EisaId, offsetof(ACPI_EXTENDED_HID_DEVICE_PATH, CID), 4}));
  return PrintId(Names.Uid, {Hex, offsetof(ACPI_EXTENDED_HID_DEVICE_PATH, UID), 4});
}

// Lists: Item describes a field at offset 0 of each Stride bytes.

Result<> PrintList(const FIELD& Item, size_t Stride, ByteView Items, String& Text) {
  if (Items.size() % Stride != 0) return EFI_UNSUPPORTED;
  for (; !Items.empty(); Items = Items.subspan(Stride)) TRY(Item.Kind.Print(Item, Items, Text));
  return {};
}

Result<> ParseList(const FIELD& Item, size_t Stride, StringView& Arguments, Bytes& Node) {
  while (!Arguments.empty()) {
    auto Data = TRY(Bytes::OfSize(Stride));
    TRY(Item.Kind.Parse(Item, Arguments, Data));
    TRY(Node.AppendAll(Data));
  }
  return {};
}

constexpr FIELD AcpiAddress{Hex, 0, sizeof(uint32_t)};

Result<> PrintAcpiAddresses(const FIELD& Field, ByteView Node, String& Text) {
  return PrintList(AcpiAddress, AcpiAddress.Size, BytesIn(Field, Node), Text);
}

Result<> ParseAcpiAddresses(const FIELD&, StringView& Arguments, Bytes& Node) {
  return ParseList(AcpiAddress, AcpiAddress.Size, Arguments, Node);
}

constexpr size_t DnsFamilyOffset = offsetof(DNS_DEVICE_PATH, IsIPv6);

FIELD DnsServerOf(ByteView Node) { return Node[DnsFamilyOffset] ? FIELD{Ip6Address, 0, 16} : FIELD{Ip4Address, 0, 4}; }

Result<> PrintDnsServers(const FIELD& Field, ByteView Node, String& Text) {
  return PrintList(DnsServerOf(Node), sizeof(EFI_IP_ADDRESS), BytesIn(Field, Node), Text);
}

Result<> ParseDnsServers(const FIELD&, StringView& Arguments, Bytes& Node) {
  Node[DnsFamilyOffset] = Arguments.contains(u':');
  return ParseList(DnsServerOf(Node), sizeof(EFI_IP_ADDRESS), Arguments, Node);
}

// The low four bits of a SAS topology say how much of the rest is valid (UEFI 2.10, 10.3.4.19).
constexpr uint64_t SasValidityMask = 0xF;
constexpr uint64_t SasWithoutBay = 1;
constexpr uint64_t SasWithBay = 2;
constexpr int SasBayShift = 8;
constexpr KEYWORD SasNoTopology[] = {{u"NoTopology", 0}};
constexpr KEYWORD SasDeviceTypes[] = {{u"SAS", 0}, {u"SATA", 1}};
constexpr KEYWORD SasLocations[] = {{u"Internal", 0}, {u"External", 1}};
constexpr KEYWORD SasConnections[] = {{u"Direct", 0}, {u"Expanded", 1}};

std::array<FIELD, 3> SasTopologyBits(const FIELD& Field) {
  return {{{Hex, Field.Offset, 1, 0x10, 0, SasDeviceTypes},
           {Hex, Field.Offset, 1, 0x20, 0, SasLocations},
           {Hex, Field.Offset, 1, 0xC0, 0, SasConnections}}};
}

Result<> PrintSasTopology(const FIELD& Field, ByteView Node, String& Text) {
  uint64_t Topology = NumberIn(Field, Node);
  uint64_t Validity = Topology & SasValidityMask;
  if (Validity != SasWithoutBay && Validity != SasWithBay) {
    TRY(PrintHex({Hex, Field.Offset, Field.Size, 0, 0, SasNoTopology}, Node, Text));
    return Text.Append(u"0,0,0,");
  }
  for (const FIELD& Bits : SasTopologyBits(Field)) TRY(PrintHex(Bits, Node, Text));
  return Validity == SasWithBay ? AppendFormat(Text, "0x%x,", (Topology >> SasBayShift) + 1) : Text.Append(u"0,");
}

Result<> ParseSasTopology(const FIELD& Field, StringView& Arguments, Bytes& Node) {
  StringView Ahead = Arguments;
  if (auto Topology = ReadNumber({Hex, 0, 0, 0, 0, SasNoTopology}, TakeArgument(Ahead))) {
    for (int Skipped = 0; Skipped < 4; ++Skipped) TakeArgument(Arguments);
    return StoreNumber(Field, *Topology, Node);
  }
  for (const FIELD& Bits : SasTopologyBits(Field)) TRY(ParseNumber(Bits, Arguments, Node));
  uint64_t Bay = TRY(ReadNumber(Field, TakeArgument(Arguments)));
  if (Bay > UINT8_MAX + 1) return EFI_INVALID_PARAMETER;
  return StoreNumber(Field, Bay ? (Bay - 1) << SasBayShift | SasWithBay : SasWithoutBay, Node);
}

}  // namespace

constexpr FIELD_KIND Hex{PrintHex, ParseNumber};
constexpr FIELD_KIND PaddedHex{PrintPaddedHex, ParseNumber};
constexpr FIELD_KIND Decimal{PrintDecimal, ParseNumber};
constexpr FIELD_KIND EisaId{PrintEisaId, ParseEisaId};
constexpr FIELD_KIND Only{PrintOnly, ParseOnly};
constexpr FIELD_KIND Implied{PrintImplied, ParseImplied};
constexpr FIELD_KIND HexBytes{PrintHexBytes, ParseHexBytes};
constexpr FIELD_KIND ReversedHexBytes{PrintReversedHexBytes, ParseReversedHexBytes};
constexpr FIELD_KIND BigEndianHex{PrintBigEndianHex, ParseBigEndianHex};
constexpr FIELD_KIND Eui64{PrintEui64, ParseEui64};
constexpr FIELD_KIND Guid{PrintGuid, ParseGuidField};
constexpr FIELD_KIND Ip4Address{PrintIp4, ParseIp4};
constexpr FIELD_KIND Ip6Address{PrintIp6, ParseIp6};
constexpr FIELD_KIND Ascii{PrintAscii, ParseAscii};
constexpr FIELD_KIND TerminatedAscii{PrintAscii, ParseTerminatedAscii};
constexpr FIELD_KIND QuotedWide{PrintQuotedWide, ParseQuotedWide};
constexpr FIELD_KIND AcpiNames{PrintAcpiNames, ParseAcpiNames};
constexpr FIELD_KIND AcpiUidName{PrintAcpiUidName, ParseAcpiUidName};
constexpr FIELD_KIND AcpiIdsForDisplay{PrintAcpiIdsForDisplay, nullptr};
constexpr FIELD_KIND AcpiAddresses{PrintAcpiAddresses, ParseAcpiAddresses};
constexpr FIELD_KIND DnsServers{PrintDnsServers, ParseDnsServers};
constexpr FIELD_KIND SasTopology{PrintSasTopology, ParseSasTopology};

}  // namespace NodeText

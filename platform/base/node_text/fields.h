// The kinds of argument in a device node's text. Each knows how to print its part of a node and how to read it back.
#pragma once

#include "platform/base/bytes.h"

namespace NodeText {

struct FIELD;

struct FIELD_KIND {
  // Appends the field's arguments, each with a comma behind it. EFI_UNSUPPORTED: this form cannot express the node.
  Result<> (*Print)(const FIELD& Field, ByteView Node, String& Text);

  // Takes the field's arguments off the front of Arguments. Node has its fixed size at first; a tail is appended.
  Result<> (*Parse)(const FIELD& Field, StringView& Arguments, Bytes& Node);
};

struct KEYWORD {
  StringView Name;
  uint16_t Value;
};

// As a field's size: all that is left of the node.
inline constexpr uint8_t Tail = 0;

struct FIELD {
  const FIELD_KIND& Kind;
  uint8_t Offset;
  uint8_t Size;
  uint16_t Mask = 0;     // of a number that shares its bytes with others: its bits
  uint32_t Default = 0;  // of a number
  std::span<const KEYWORD> Keywords = {};
};

// Numbers. Each prints a keyword where it has one for the value.
extern const FIELD_KIND Hex;        // 0x1F
extern const FIELD_KIND PaddedHex;  // 0x0000001F
extern const FIELD_KIND Decimal;    // 31
extern const FIELD_KIND EisaId;     // PNP0A03
extern const FIELD_KIND Only;       // the default, and the form is for no other value
extern const FIELD_KIND Implied;    // the same, but the form's name says it and there is no argument

// Runs of bytes.
extern const FIELD_KIND HexBytes;          // 0102A0
extern const FIELD_KIND ReversedHexBytes;  // A00201
extern const FIELD_KIND BigEndianHex;      // 0x0102A0
extern const FIELD_KIND Eui64;             // A0-02-01, last byte first
extern const FIELD_KIND Guid;
extern const FIELD_KIND Ip4Address;
extern const FIELD_KIND Ip6Address;

// Texts.
extern const FIELD_KIND Ascii;            // fills its field, or takes all the arguments that are left as a tail
extern const FIELD_KIND TerminatedAscii;  // a tail
extern const FIELD_KIND QuotedWide;       // a tail

// What only one type of node has.
extern const FIELD_KIND AcpiNames;          // HIDSTR,CIDSTR,UIDSTR
extern const FIELD_KIND AcpiUidName;        // UIDSTR, where the other two are empty
extern const FIELD_KIND AcpiIdsForDisplay;  // HID,CID,UID, each by its name if it has one
extern const FIELD_KIND AcpiAddresses;      // 0x80010100,0x80010200
extern const FIELD_KIND DnsServers;         // 192.168.0.1,192.168.0.2
extern const FIELD_KIND SasTopology;        // SATA,External,Expanded,3

}  // namespace NodeText

// How the fields of SMBIOS structures are described: a row for each, with its label, its form and its place.
#pragma once

#include "platform/base/smbios.h"
#include "shell/debug/field_place.h"
#include "shell/lib/text/print.h"

enum SHOW_LEVEL : uint8_t {
  SHOW_NONE,
  SHOW_OUTLINE,  // a structure's header alone
  SHOW_NORMAL,   // coded fields as numbers
  SHOW_DETAIL,
  SHOW_ALL,
};

namespace Smbios {

constexpr uint16_t Since(uint8_t Major, uint8_t Minor) { return Major << 8 | Minor; }

struct STRUCTURE {
  SMBIOS_RECORD Record;
  uint16_t Version;  // of its table, as Since gives it
  SHOW_LEVEL Level;
};

// A field that is there, as its form gets it.
struct FIELD {
  const STRUCTURE& Structure;
  const char* Label;
  uint64_t Value;
  ByteView Content;
  ByteView Behind;  // up to the end of the formatted area
  size_t Number;    // of the list's entry that it belongs to, from 1
};

using FORM = void (*)(const FIELD& Field);

struct FIELD_ROW {
  const char* Label;
  FORM Form;
  PLACE Place;
  uint16_t FirstVersion = 0;
};

using FieldRows = std::span<const FIELD_ROW>;

// Prints those fields that lie within Data and that the table's version has.
void PrintFields(const STRUCTURE& Structure, FieldRows Rows, ByteView Data, size_t Number = 0);

// The same for each entry of a list that starts behind a field, as far as the entries are whole.
void PrintEntries(const FIELD& Before, FieldRows Rows, size_t EntrySize, size_t Count = SIZE_MAX);

// Plain forms.

void AsString(const FIELD& Field);
void AsDecimal(const FIELD& Field);
void AsHex(const FIELD& Field);
void AsDump(const FIELD& Field);
void AsPattern(const FIELD& Field);          // the label is a format for the value
void AsNumberedPattern(const FIELD& Field);  // for the entry's number and the value

void PrintString(const STRUCTURE& Structure, size_t Number);

// Names of values, or of bits.

struct VALUE_TEXT {
  constexpr VALUE_TEXT(uint16_t Value, const char* Text) : VALUE_TEXT(Value, Value, Text) {}
  constexpr VALUE_TEXT(uint16_t First, uint16_t Last, const char* Text) : First(First), Last(Last), Text(Text) {}

  uint16_t First;
  uint16_t Last;
  const char* Text;
};

using ValueTexts = std::span<const VALUE_TEXT>;

// Null where no row has the value.
const char* FindValueRangeText(ValueTexts Table, uint64_t Value);
void PrintValueName(ValueTexts Table, uint64_t Value);
void PrintSetBitNames(ValueTexts Table, uint32_t Value);

// A field of several parts is told in phrases: each is printed if some of the bits have a value within its bounds.

struct PHRASE {
  const char* Pattern;  // for that value
  BIT_RANGE Bits;
  uint8_t First;
  uint8_t Last;
  bool EndsLine = true;
};

constexpr PHRASE If(BIT_RANGE Bits, uint8_t First, uint8_t Last, const char* Text) { return {Text, Bits, First, Last}; }
constexpr PHRASE If(BIT_RANGE Bits, uint8_t Value, const char* Text) { return If(Bits, Value, Value, Text); }
constexpr PHRASE IfAnySet(BIT_RANGE Bits, const char* Text) { return If(Bits, 1, UINT8_MAX, Text); }
constexpr PHRASE IfSet(uint8_t Bit, const char* Text) { return If({Bit}, 1, Text); }
constexpr PHRASE IfClear(uint8_t Bit, const char* Text) { return If({Bit}, 0, Text); }
constexpr PHRASE Line(const char* Text) { return If({0}, 0, 1, Text); }
constexpr PHRASE Lead(const char* Text) { return {Text, {0}, 0, 1, false}; }

void PrintPhrases(std::span<const PHRASE> Phrases, uint64_t Value);

// Forms of coded fields.

// Prints the label and the heading, and says whether the decoded text is to follow; else it prints the number.
bool StartDecoding(const FIELD& Field, const char* Heading = "");

void DecodeName(const FIELD& Field, const char* Heading, ValueTexts Table);
void DecodeBits(const FIELD& Field, const char* Heading, ValueTexts Table);

template <const auto& Table>
void AsName(const FIELD& Field) {
  DecodeName(Field, "", Table);
}

template <const auto& Table>
void AsBits(const FIELD& Field) {
  DecodeBits(Field, "", Table);
}

template <const auto& Phrases>
void AsPhrases(const FIELD& Field) {
  if (StartDecoding(Field)) PrintPhrases(Phrases, Field.Value);
}

// The types of structure, by subject.

struct LAYOUT {
  uint8_t Type;
  FieldRows Rows;
};

using Layouts = std::initializer_list<LAYOUT>;

extern const Layouts SystemLayouts, ProcessorLayouts, MemoryLayouts, ConnectorLayouts, PowerLayouts, ManagementLayouts,
    EventLogLayouts;

void ShowProcessorFamilyName(uint8_t Family);
void ShowWideProcessorFamilyName(uint16_t Family);

}  // namespace Smbios

void ShowSmbiosStructureFields(const Smbios::STRUCTURE& Structure);

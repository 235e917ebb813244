// The one printer that walks the rows of fields, and the forms that all structures share.
#include "shell/debug/smbios/fields.h"

#include "shell/lib/text/hex_dump.h"

namespace Smbios {

void PrintFields(const STRUCTURE& Structure, FieldRows Rows, ByteView Data, size_t Number) {
  for (const auto& [Label, Form, Place, FirstVersion] : Rows) {
    auto Value = Place.In(Data);
    if (!Value || Structure.Version < FirstVersion) continue;
    ByteView Rest = Data.subspan(Place.Offset);
    Form({Structure, Label, *Value, Rest.first(Place.Size), Rest.subspan(Place.Size), Number});
  }
}

void PrintEntries(const FIELD& Before, FieldRows Rows, size_t EntrySize, size_t Count) {
  ByteReader List{Before.Behind};
  for (size_t Index = 0; Index < Count; ++Index) {
    auto Entry = List.Take(EntrySize);
    if (!Entry) return;
    PrintFields(Before.Structure, Rows, *Entry, Index + 1);
  }
}

// Past the print worker, which would take a "%H" in the string for a colour code.
void PrintString(const STRUCTURE& Structure, size_t Number) {
  constexpr size_t PieceLength = 127;
  char16_t Piece[PieceLength + 1];
  AsciiView Whole = Structure.Record.StringOf(Number);
  for (size_t Start = 0; Start < Whole.size(); Start += PieceLength)
    WriteToStandardOutput(FormatInto(Piece, "%a", Whole.substr(Start, PieceLength)));
  PrintFormatted("\r\n");
}

void AsString(const FIELD& Field) {
  PrintFormatted("%a: ", Field.Label);
  PrintString(Field.Structure, Field.Value);
}

void AsDecimal(const FIELD& Field) { PrintFormatted("%a: %d\r\n", Field.Label, Field.Value); }

void AsHex(const FIELD& Field) { PrintFormatted("%a: 0x%lx\r\n", Field.Label, Field.Value); }

void AsDump(const FIELD& Field) {
  PrintFormatted("Dump %a\r\nsize=%d:\r\n", Field.Label, Field.Content.size());
  PrintHexDump(0, 0, Field.Content);
}

void AsPattern(const FIELD& Field) { PrintFormatted(Field.Label, Field.Value); }

void AsNumberedPattern(const FIELD& Field) { PrintFormatted(Field.Label, Field.Number, Field.Value); }

const char* FindValueRangeText(ValueTexts Table, uint64_t Value) {
  for (const VALUE_TEXT& Row : Table)
    if (Row.First <= Value && Value <= Row.Last) return Row.Text;
  return nullptr;
}

void PrintValueName(ValueTexts Table, uint64_t Value) {
  const char* Name = FindValueRangeText(Table, Value);
  PrintFormatted(Name ? " %a\r\n" : "Undefined Value\r\n", Name);
}

void PrintSetBitNames(ValueTexts Table, uint32_t Value) {
  uint32_t Unnamed = Value;
  for (uint8_t Bit = 0; Bit < 32; ++Bit) {
    const char* Name = BIT_RANGE{Bit}.Of(Value) ? FindValueRangeText(Table, Bit) : nullptr;
    if (!Name) continue;
    PrintFormatted("%a%a", Unnamed == Value ? " " : " | ", Name);
    Unnamed &= ~(1u << Bit);
  }
  if (Unnamed == Value) PrintFormatted("No Info");
  if (Unnamed != 0) PrintFormatted("\r\nIt also has reserved bits set 1 --- reserved bits: 0x%x", Unnamed);
  PrintFormatted("\r\n");
}

void PrintPhrases(std::span<const PHRASE> Phrases, uint64_t Value) {
  for (const PHRASE& Phrase : Phrases) {
    uint64_t Part = Phrase.Bits.Of(Value);
    if (Part < Phrase.First || Part > Phrase.Last) continue;
    PrintFormatted(Phrase.Pattern, Part);
    if (Phrase.EndsLine) PrintFormatted("\r\n");
  }
}

bool StartDecoding(const FIELD& Field, const char* Heading) {
  PrintFormatted("%a%a", Field.Label, Heading);
  if (Field.Structure.Level >= SHOW_DETAIL) return true;
  PrintFormatted("0x%x\r\n", Field.Value);
  return false;
}

void DecodeName(const FIELD& Field, const char* Heading, ValueTexts Table) {
  if (StartDecoding(Field, Heading)) PrintValueName(Table, Field.Value);
}

void DecodeBits(const FIELD& Field, const char* Heading, ValueTexts Table) {
  if (StartDecoding(Field, Heading)) PrintSetBitNames(Table, Field.Value);
}

}  // namespace Smbios

// Formats the lines of a hex dump.
#include "shell/lib/text/hex_dump.h"

#include "shell/lib/text/print.h"

namespace {

constexpr StringView LinePattern = u"%*a%08X: %-48a *%a*\r\n";
constexpr AsciiView HexDigits = "0123456789ABCDEF";
constexpr size_t BytesPerLine = 16;
constexpr size_t TextIndent = 4;

struct DUMP_LINE {
  char Values[3 * BytesPerLine + 1];
  char Characters[BytesPerLine + 1];
};

// Of the first bytes of Data.
DUMP_LINE MakeLine(ByteView Data, char LastPrintable) {
  DUMP_LINE Line{};
  for (size_t Index = 0; Index < BytesPerLine && Index < Data.size(); ++Index) {
    uint8_t Byte = Data[Index];
    Line.Values[3 * Index] = HexDigits[Byte / 16];
    Line.Values[3 * Index + 1] = HexDigits[Byte % 16];
    Line.Values[3 * Index + 2] = Index + 1 == BytesPerLine / 2 ? '-' : ' ';
    Line.Characters[Index] = Byte >= ' ' && Byte <= LastPrintable ? Byte : '.';
  }
  return Line;
}

}  // namespace

// Past the print worker, which would take bytes such as "%H" for a colour code and drop them.
void PrintHexDump(size_t Indent, uint64_t Offset, ByteView Data) {
  constexpr size_t LongestLine = 160;
  char16_t Buffer[LongestLine];
  for (size_t Start = 0; Start < Data.size(); Start += BytesPerLine) {
    DUMP_LINE Line = MakeLine(Data.subspan(Start), '~');
    WriteToStandardOutput(FormatInto(Buffer, LinePattern, Indent, "", Offset + Start, Line.Values, Line.Characters));
  }
}

Result<> AppendHexDumpText(String& Text, ByteView Data) {
  for (size_t Start = 0; Start < Data.size(); Start += BytesPerLine) {
    DUMP_LINE Line = MakeLine(Data.subspan(Start), 'z');
    TRY(AppendFormat(Text, LinePattern, TextIndent, "", Start, Line.Values, Line.Characters));
  }
  return {};
}

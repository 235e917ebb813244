// Cuts a file's characters into lines.
#include "shell/lib/files/line_reader.h"

#include "shell/lib/files/files.h"

Result<String> LineReader::FetchLineFromFile() {
  String Line;
  auto Character = TakeCharacter();
  for (; Character && *Character != u'\n'; Character = TakeCharacter()) TRY(Line.Append(*Character));
  Line.Truncate(TrimEnd(Line, u"\r").size());
  if (!Character && (Character.error() != EFI_END_OF_FILE || Line.empty())) return Character.error();
  return Line;
}

Result<char16_t> LineReader::TakeCharacter() {
  if (CharacterSize == 0) {
    TRY(Refill());
    bool Marked = OrEmpty(ReadAt<char16_t>(BytesAt(Buffer, Filled))) == ByteOrderMark;
    CharacterSize = Marked ? sizeof(char16_t) : sizeof(char);
    if (Marked) Taken = sizeof ByteOrderMark;
  }
  if (Filled - Taken < CharacterSize) TRY(Refill());
  if (Filled - Taken < CharacterSize) return EFI_END_OF_FILE;

  char16_t Character = 0;
  Taken += CopyBytes(WritableBytesOf(Character), BytesAt(Buffer + Taken, CharacterSize));
  return Character;
}

Result<> LineReader::Refill() {
  Filled = CopyBytes(Buffer, BytesAt(Buffer + Taken, Filled - Taken));
  Taken = 0;
  Filled += TRY(Source.Read(ByteSpan{Buffer}.subspan(Filled)));
  return {};
}

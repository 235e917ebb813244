// Reading a text from a file's bytes, changing it, and writing it back.
#include "shell/debug/editor/text/text_buffer.h"

namespace {

// Decodes a file's bytes into one buffer of characters and one of line sizes, changes the two
// together, and encodes them again. The sizes must add up to the number of characters, because a
// row's offset is the sum of the sizes before it. SeekRow finds that offset by walking from the
// row last sought. Changes that can run out of memory take that step first, so that a failure
// leaves both buffers in agreement.
constexpr size_t StagingSize = 64 * 1024;

// By LINE_END.
constexpr StringView LineEnds[] = {u"", u"\n", u"\r", u"\r\n", u"\n\r"};

// The enumerator is the index, so LineEnds has to keep the order of LINE_END.
constexpr StringView CharactersOf(LINE_END End) { return LineEnds[std::to_underlying(End)]; }

// The one that some text begins with.
LINE_END LineEndAt(StringView Text) {
  // The pairs are tried first; otherwise "\r\n" would count as two line ends, with an empty line
  // between them.
  for (LINE_END End : {LINE_END::CrLf, LINE_END::LfCr, LINE_END::Cr, LINE_END::Lf})
    if (Text.starts_with(CharactersOf(End))) return End;
  return LINE_END::None;
}

Result<Vector<char16_t>> DecodeCharacters(ByteView Content, ENCODING Encoding) {
  if (Encoding == ENCODING::Ucs2 && Content.size() % sizeof(char16_t) != 0) return EFI_LOAD_ERROR;
  Vector<char16_t> Decoded;
  if (Encoding == ENCODING::Ucs2) {
    // One character less, for the byte order mark: 10 bytes give 4 characters. The mark has been
    // read by then, so there are at least 2 bytes.
    TRY(Decoded.Resize(Content.size() / sizeof(char16_t) - 1));
    CopyBytes(WritableBytesOf(Decoded), Content.subspan(sizeof ByteOrderMark));
  } else {
    TRY(Decoded.Resize(Content.size()));
    // Each byte becomes the character of the same value, so bytes above 0x7F survive loading and
    // saving too.
    for (size_t Index = 0; Index < Content.size(); ++Index) Decoded[Index] = Content[Index];
  }
  return Decoded;
}

// Encodes characters, and writes them in large pieces.
class StagedWriter {
 public:
  StagedWriter(FileReplacement& Target, ENCODING Encoding, ByteSpan Staging)
      : Target(Target), Encoding(Encoding), Staging(Staging) {}

  Result<> Put(char16_t Character) {
    // Asks for two bytes in either encoding, so that the second store below needs no check.
    if (Staging.size() - Staged < sizeof Character) TRY(Flush());
    // The low byte comes first. ASCII keeps nothing else, so U+0141 is written as 0x41.
    Staging[Staged++] = static_cast<uint8_t>(Character);
    if (Encoding == ENCODING::Ucs2) Staging[Staged++] = Character >> 8;
    return {};
  }

  // Has to be called once more after the last Put, or the final piece stays in Staging.
  Result<> Flush() { return Staged ? Target.Write(Staging.first(std::exchange(Staged, 0))) : Result<>{}; }

 private:
  FileReplacement& Target;
  ENCODING Encoding;
  ByteSpan Staging;
  size_t Staged = 0;
};

}  // namespace

Result<TextBuffer> TextBuffer::Decode(ByteView Content) {
  TextBuffer Made;
  Made.FileType = OrEmpty(ReadAt<char16_t>(Content)) == ByteOrderMark ? ENCODING::Ucs2 : ENCODING::Ascii;
  auto Decoded = TRY(DecodeCharacters(Content, Made.FileType));

  // The lines move together over their line ends, in place.
  Vector<TEXT_LINE> Lines;
  // Kept never overtakes the reading place, so no unread character is overwritten. "ab\r\ncd"
  // gives two lines of size 2, and Kept ends at 4.
  size_t Kept = 0;
  StringView Rest{Decoded.data(), Decoded.size()};
  do {
    size_t Size = 0;
    for (; Size < Rest.size() && Rest[Size] != u'\r' && Rest[Size] != u'\n'; ++Size) Decoded[Kept++] = Rest[Size];
    // A text that ends in a line end gets an empty last line, and an empty text gets one empty
    // line.
    TRY(Lines.Append({Size, LineEndAt(Rest.substr(Size))}));
    Rest.remove_prefix(Size + CharactersOf(Lines.back().LineEnd).size());
  } while (Lines.back().LineEnd != LINE_END::None);
  Decoded.Truncate(Kept);

  Made.Characters = GapBuffer{std::move(Decoded)};
  Made.Lines = GapBuffer{std::move(Lines)};
  // Now, so that the first key is as quick as any other.
  TRY(Made.Characters.MakeRoom(1));
  TRY(Made.Lines.MakeRoom(1));
  return Made;
}

Result<> TextBuffer::Encode(FileReplacement& Target) const {
  auto Staging = TRY(Bytes::OfSize(StagingSize));
  StagedWriter Writer{Target, FileType, Staging};
  if (FileType == ENCODING::Ucs2) TRY(Writer.Put(ByteOrderMark));
  LINE_END LineEnd = LINE_END::CrLf;
  for (size_t Row = 0, Offset = 0; Row < NumLines(); ++Row) {
    for (size_t End = Offset + LengthOf(Row); Offset < End; ++Offset) TRY(Writer.Put(Characters[Offset]));
    // The last line gets no line end. A file that ended in one still does, through the empty line
    // behind it.
    if (Row == NumLines() - 1) break;
    // After a line that ends in "\n", a line without an end of its own gets "\n" too. Before any
    // is known, it is "\r\n".
    if (Lines[Row].LineEnd != LINE_END::None) LineEnd = Lines[Row].LineEnd;
    for (char16_t Character : CharactersOf(LineEnd)) TRY(Writer.Put(Character));
  }
  return Writer.Flush();
}

// Going down adds the row that is left; going up subtracts the row that is entered. A neighbouring
// row takes one step, and a far one as many as there are rows between.
void TextBuffer::SeekRow(size_t Row) const {
  while (KnownRow < Row) KnownOffset += LengthOf(KnownRow++);
  while (KnownRow > Row) KnownOffset -= LengthOf(--KnownRow);
}

size_t TextBuffer::OffsetOf(TEXT_POSITION Place) const {
  SeekRow(Place.Row);
  return KnownOffset + Place.Column;
}

std::optional<TEXT_POSITION> TextBuffer::Find(StringView Wanted, TEXT_POSITION From) const {
  // Needs Wanted.size() characters from Offset on, which the bound in the loop below assures. Case
  // matters.
  auto MatchesAt = [&](size_t Offset) {
    for (char16_t Character : Wanted)
      if (Characters[Offset++] != Character) return false;
    return true;
  };
  for (TEXT_POSITION Place = From; Place.Row < NumLines(); Place = {Place.Row + 1, 0})
    for (; Place.Column + Wanted.size() <= LengthOf(Place.Row); ++Place.Column)
      if (MatchesAt(OffsetOf(Place))) return Place;
  return std::nullopt;
}

Result<> TextBuffer::Replace(TEXT_POSITION Place, size_t Length, StringView Text) {
  // Can fail, so it comes before the size changes. Length must not reach past the line's end.
  TRY(Characters.Replace(OffsetOf(Place), Length, Text));
  Lines[Place.Row].Size = LengthOf(Place.Row) - Length + Text.size();
  return {};
}

Result<> TextBuffer::ReplaceAll(StringView Wanted, StringView Text, TEXT_POSITION From) {
  auto FindBehind = [&](TEXT_POSITION Place, size_t Length) {
    return Find(Wanted, {Place.Row, Place.Column + Length});
  };
  // All the room for growth is made before the first change: 3 matches that grow from 2 characters
  // to 5 need 9.
  if (Text.size() > Wanted.size()) {
    size_t Count = 0;
    for (auto Match = Find(Wanted, From); Match; Match = FindBehind(*Match, Wanted.size())) ++Count;
    TRY(Characters.MakeRoom(Count * (Text.size() - Wanted.size())));
  }
  // Goes on behind the new text, so a replacement that contains Wanted is not replaced again.
  for (auto Match = Find(Wanted, From); Match; Match = FindBehind(*Match, Text.size()))
    TRY(Replace(*Match, Wanted.size(), Text));
  return {};
}

Result<> TextBuffer::SplitLine(TEXT_POSITION Place) {
  // With a later row still known, its number would no longer fit its offset once a line is put in
  // before it.
  SeekRow(Place.Row);
  // A line of 10 split at column 4 gives a new row of 6, then the old one shrinks to 4. The old
  // row keeps its line end.
  TRY(Lines.Insert(Place.Row + 1, {LengthOf(Place.Row) - Place.Column, LINE_END::None}));
  Lines[Place.Row].Size = Place.Column;
  return {};
}

void TextBuffer::JoinTextLines(size_t Row) {
  SeekRow(Row);
  // The joined line keeps the line end of the first. Row must not be the last.
  Lines[Row].Size += LengthOf(Row + 1);
  Lines.Erase(Row + 1, 1);
}

Result<CUT_LINE> TextBuffer::CutLine(size_t Row) {
  const size_t Offset = OffsetOf({Row});
  // The copy is complete before anything is erased, so running out of memory loses no text.
  CUT_LINE Cut{TRY(Vector<char16_t>::From(Characters.Gather(Offset, LengthOf(Row)))), Lines[Row].LineEnd};
  Characters.Erase(Offset, LengthOf(Row));
  if (Row == NumLines() - 1) {
    // The last row is emptied, not removed, so the buffer never runs out of lines.
    Lines[Row] = {0, LINE_END::None};
  } else {
    Lines.Erase(Row, 1);
  }
  return Cut;
}

Result<> TextBuffer::InsertLine(size_t Row, const CUT_LINE& Line) {
  // Made first, so that the Insert at the end finds its room when the characters are already in.
  TRY(Lines.MakeRoom(1));
  // The new row begins where the old one did, so the known offset stays right.
  TRY(Characters.Replace(OffsetOf({Row}), 0, Line.Characters));
  return Lines.Insert(Row, {Line.Characters.size(), Line.LineEnd});
}

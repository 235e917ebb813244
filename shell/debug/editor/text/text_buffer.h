// A text as the editor holds it: all characters in one buffer, without line ends, and the lines' lengths in another.
// So a file of any size takes two allocations, and splitting or joining lines moves no character.
#pragma once

#include "shell/debug/editor/gap_buffer.h"
#include "shell/lib/files/replace_file.h"

// Both count from 0.
struct TEXT_POSITION {
  size_t Row = 0;
  size_t Column = 0;
};

enum class ENCODING : uint8_t { Ascii, Ucs2 };

// A line without one, such as one made in the editor, is saved with that of the line before.
enum class LINE_END : uint8_t { None, Lf, Cr, CrLf, LfCr };

// A line outside the buffer.
struct CUT_LINE {
  Vector<char16_t> Characters;
  LINE_END LineEnd;
};

// It has at least one line once it is decoded. A change that fails leaves it as it was.
class TextBuffer {
 public:
  // UCS-2 of an odd size is EFI_LOAD_ERROR.
  static Result<TextBuffer> Decode(ByteView Content);
  Result<> Encode(FileReplacement& Target) const;

  size_t NumLines() const { return Lines.size(); }
  size_t LengthOf(size_t Row) const { return Lines[Row].Size; }
  char16_t At(TEXT_POSITION Place) const { return Characters[OffsetOf(Place)]; }

  // The first match that begins at or behind a place. None reaches over a line's end.
  std::optional<TEXT_POSITION> Find(StringView Wanted, TEXT_POSITION From) const;

  // Within one line.
  Result<> Replace(TEXT_POSITION Place, size_t Length, StringView Text);
  Result<> ReplaceAll(StringView Wanted, StringView Text, TEXT_POSITION From);

  Result<> SplitLine(TEXT_POSITION Place);
  void JoinTextLines(size_t Row);  // with the next

  // An empty line takes the place of the last.
  Result<CUT_LINE> CutLine(size_t Row);
  Result<> InsertLine(size_t Row, const CUT_LINE& Line);

  ENCODING FileType = ENCODING::Ucs2;

 private:
  struct TEXT_LINE {
    size_t Size;
    LINE_END LineEnd;
  };

  void SeekRow(size_t Row) const;
  size_t OffsetOf(TEXT_POSITION Place) const;

  GapBuffer<char16_t> Characters;
  GapBuffer<TEXT_LINE> Lines;

  // The row that was last sought, and where it begins. Every change seeks its row first, so this stays true.
  mutable size_t KnownRow = 0;
  mutable size_t KnownOffset = 0;
};

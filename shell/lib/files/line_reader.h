// Reading a text file line by line: as UCS-2 if it opens with a byte-order mark, and else a character for each byte.
#pragma once

#include "platform/base/file.h"

// Reads ahead, so the file's position is the reader's alone.
class LineReader {
 public:
  // For a file that stands at its start, and outlives the reader. Unmarked says that it is UCS-2 without the mark.
  explicit LineReader(const File& Source, bool Unmarked = false)
      : Source(Source), CharacterSize(Unmarked ? sizeof(char16_t) : 0) {}

  // The next line, without its LF and the CRs before that; EFI_END_OF_FILE behind the last.
  Result<String> FetchLineFromFile();

 private:
  static constexpr size_t BufferSize = 1024;

  Result<char16_t> TakeCharacter();
  Result<> Refill();

  const File& Source;
  size_t CharacterSize;  // in bytes; 0 until the file's start was seen
  size_t Taken = 0;
  size_t Filled = 0;
  uint8_t Buffer[BufferSize];
};

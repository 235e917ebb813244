// A file in memory, which carries text from one side of a pipe to the other.
#pragma once

#include "shell/streams/pseudo_file.h"

// Takes UCS-2 text, and keeps it behind a byte-order mark or as ASCII. It belongs to whoever made it: closing it
// does nothing.
class MemoryFile final : public PseudoFile {
 public:
  explicit MemoryFile(bool Unicode) : Unicode(Unicode) {}

  bool IsUnicode() const { return Unicode; }
  void Rewind() { Position = 0; }

  EFI_STATUS OnWrite(ByteView Text) override;

 private:
  EFI_STATUS OnRead(ByteSpan Buffer, size_t& Size) override;
  EFI_STATUS OnGetPosition(uint64_t& Answer) override;
  EFI_STATUS OnSetPosition(uint64_t Wanted) override;

  Result<> Store(ByteView Piece);

  Bytes Data;
  size_t Position = 0;
  bool Unicode;
};

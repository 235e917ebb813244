// Reads and writes in a block that grows.
#include "shell/streams/memory_file.h"

#include "shell/lib/files/files.h"

EFI_STATUS MemoryFile::OnWrite(ByteView Text) {
  if (Text.empty()) return EFI_SUCCESS;
  if (!Unicode) return Store(BytesOf(TRY(Narrow(TRY(TextFromBytes(Text)))))).Status();
  // The mark comes with the first write, so that a pipe that nothing was written to is empty.
  if (Data.empty()) TRY(Store(BytesOf(ByteOrderMark)));
  return Store(Text).Status();
}

// What is written becomes the end of the file.
Result<> MemoryFile::Store(ByteView Piece) {
  TRY(Data.Reserve(Position + Piece.size()));
  Data.Truncate(Position);
  TRY(Data.AppendAll(Piece));
  Position = Data.size();
  return {};
}

EFI_STATUS MemoryFile::OnRead(ByteSpan Buffer, size_t& Size) {
  Size = CopyBytes(Buffer, ByteView{Data}.subspan(Position));
  Position += Size;
  return EFI_SUCCESS;
}

EFI_STATUS MemoryFile::OnGetPosition(uint64_t& Answer) {
  Answer = Position;
  return EFI_SUCCESS;
}

EFI_STATUS MemoryFile::OnSetPosition(uint64_t Wanted) {
  if (Wanted > Data.size()) return EFI_INVALID_PARAMETER;
  Position = Wanted;
  return EFI_SUCCESS;
}

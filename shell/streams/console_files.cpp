// The four files that never close.
#include "shell/streams/console_files.h"

#include <array>

#include "shell/console/line_editor.h"
#include "shell/lib/files/files.h"
#include "shell/state.h"
#include "shell/streams/pseudo_file.h"

namespace {

// The text ends with the bytes or at a terminator. It goes out in pieces from the stack, so that the console works
// even when memory has run out.
EFI_STATUS WriteToConsole(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console, ByteView Data) {
  constexpr size_t PieceLength = 255;
  std::array<char16_t, PieceLength + 1> Piece;
  while (Data.size() >= sizeof(char16_t)) {
    size_t Length = CopyBytes(WritableBytesAt(Piece.data(), PieceLength * sizeof(char16_t)), Data) / sizeof(char16_t);
    Piece[Length] = 0;
    TRY(Console->OutputString(Console, Piece.data()));
    if (StringView{Piece.data(), Length}.contains(u'\0')) break;
    Data = Data.subspan(Length * sizeof(char16_t));
  }
  return EFI_SUCCESS;
}

class StandardInput final : public PseudoFile {
  EFI_STATUS OnRead(ByteSpan Buffer, size_t& Size) override {
    constexpr size_t LeastSize = 2 * sizeof(char16_t);
    if (Buffer.size() < LeastSize) {
      Size = LeastSize;
      return EFI_BUFFER_TOO_SMALL;
    }
    auto Read = ReadEditedLine(Buffer.size() / sizeof(char16_t) - 1);
    EFI_STATUS Status = Read.Status();
    String Line = OrEmpty(std::move(Read));
    CopyBytes(Buffer, BytesAt(Line.CStr(), Line.StoredSize()));
    Size = BytesOf(Line).size();
    return Status;
  }
};

class StandardOutput final : public PseudoFile {
  EFI_STATUS OnWrite(ByteView Data) override {
    if (ShellState.StartOptions.OptNoConsoleOut) return EFI_UNSUPPORTED;
    if (ReadAt<char16_t>(Data).value_or(0) == ByteOrderMark) Data = Data.subspan(sizeof ByteOrderMark);
    return WriteToConsole(SystemTable->ConOut, Data);
  }
};

class StandardError final : public PseudoFile {
  EFI_STATUS OnWrite(ByteView Data) override {
    return SystemTable->StdErr ? WriteToConsole(SystemTable->StdErr, Data) : EFI_UNSUPPORTED;
  }
};

class NullDevice final : public PseudoFile {
  EFI_STATUS OnRead(ByteSpan, size_t& Size) override {
    Size = 0;
    return EFI_SUCCESS;
  }
  EFI_STATUS OnWrite(ByteView) override { return EFI_SUCCESS; }
};

constinit StandardInput Input;
constinit StandardOutput Output;
constinit StandardError Error;
constinit NullDevice Null;

}  // namespace

constinit EFI_FILE_PROTOCOL* const StdInConsoleFile = &Input;
constinit EFI_FILE_PROTOCOL* const StdOutConsoleFile = &Output;
constinit EFI_FILE_PROTOCOL* const StdErrConsoleFile = &Error;
constinit EFI_FILE_PROTOCOL* const NullDeviceFile = &Null;

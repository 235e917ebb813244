// The base of the Shell's own files, which stand for the console, a variable, a pipe or a conversion.
#pragma once

#include "platform/base/bytes.h"
#include "platform/base/protocol.h"
#include "platform/uefi/file.h"

// Checks the arguments of the protocol's members and calls the virtual functions. Unless those are overridden, the
// file can be closed, deleted and flushed, which does nothing, and supports nothing else.
class PseudoFile : public EFI_FILE_PROTOCOL {
 public:
  constexpr PseudoFile() : EFI_FILE_PROTOCOL(Members()) {}
  PseudoFile(const PseudoFile&) = delete;
  constexpr virtual ~PseudoFile() = default;

 protected:
  virtual EFI_STATUS OnOpen(EFI_FILE_PROTOCOL**, const char16_t*, uint64_t, uint64_t) { return EFI_NOT_FOUND; }
  virtual EFI_STATUS OnClose() { return EFI_SUCCESS; }
  virtual EFI_STATUS OnDelete() { return EFI_SUCCESS; }
  virtual EFI_STATUS OnRead(ByteSpan, size_t& /*Size*/) { return EFI_UNSUPPORTED; }
  virtual EFI_STATUS OnWrite(ByteView) { return EFI_UNSUPPORTED; }
  virtual EFI_STATUS OnGetPosition(uint64_t&) { return EFI_UNSUPPORTED; }
  virtual EFI_STATUS OnSetPosition(uint64_t) { return EFI_UNSUPPORTED; }
  virtual EFI_STATUS OnGetInfo(const EFI_GUID*, size_t*, void*) { return EFI_UNSUPPORTED; }
  virtual EFI_STATUS OnSetInfo(const EFI_GUID*, size_t, const void*) { return EFI_UNSUPPORTED; }
  virtual EFI_STATUS OnFlush() { return EFI_SUCCESS; }

  // For a file in the pool, as the last thing that its OnClose or OnDelete does.
  void Destroy() { Owned<PseudoFile>{this}.Reset(); }

 private:
  static constexpr EFI_FILE_PROTOCOL Members() {
    return {
        .Revision = EFI_FILE_PROTOCOL_REVISION,
        .Open = Thunk<&PseudoFile::OnOpen>,
        .Close = Thunk<&PseudoFile::OnClose>,
        .Delete = Thunk<&PseudoFile::OnDelete>,
        .Read = Thunk<&PseudoFile::CheckedRead>,
        .Write = Thunk<&PseudoFile::CheckedWrite>,
        .GetPosition = Thunk<&PseudoFile::CheckedGetPosition>,
        .SetPosition = Thunk<&PseudoFile::OnSetPosition>,
        .GetInfo = Thunk<&PseudoFile::OnGetInfo>,
        .SetInfo = Thunk<&PseudoFile::OnSetInfo>,
        .Flush = Thunk<&PseudoFile::OnFlush>,
    };
  }

  EFI_STATUS CheckedRead(size_t* Size, void* Buffer) {
    return Size && (Buffer || !*Size) ? OnRead(WritableBytesAt(Buffer, *Size), *Size) : EFI_INVALID_PARAMETER;
  }
  EFI_STATUS CheckedWrite(size_t* Size, const void* Buffer) {
    return Size && (Buffer || !*Size) ? OnWrite(BytesAt(Buffer, *Size)) : EFI_INVALID_PARAMETER;
  }
  EFI_STATUS CheckedGetPosition(uint64_t* Position) {
    return Position ? OnGetPosition(*Position) : EFI_INVALID_PARAMETER;
  }
};

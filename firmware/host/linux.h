// Linux's descriptors and errors, in the firmware's terms.
#pragma once

#include <cerrno>
#include <string_view>

#include "platform/base/bytes.h"

// Closes its descriptor.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int Adopted) : Number(Adopted) {}
  Descriptor(Descriptor&& Other) : Number(std::exchange(Other.Number, -1)) {}
  ~Descriptor();

  Descriptor& operator=(Descriptor&& Other) {
    std::swap(Number, Other.Number);
    return *this;
  }

  int Get() const { return Number; }
  explicit operator bool() const { return Number >= 0; }

 private:
  int Number = -1;
};

// The status that a file system gives for an error of Linux.
EFI_STATUS StatusOfError(int Error = errno);

// For a call that returns a negative number and sets errno.
inline Result<> CheckCall(int64_t Returned) { return Returned < 0 ? StatusOfError() : EFI_SUCCESS; }

// How many bytes came; fewer than were asked for only at the end of the file.
Result<size_t> ReadFrom(int File, uint64_t Offset, ByteSpan Buffer);

// Written says how far it got, also when it fails.
Result<> WriteTo(int File, uint64_t Offset, ByteView Data, size_t& Written);

// To a stream, waiting while it is full. Says whether all of it went.
bool WriteAll(int Stream, std::string_view Text);

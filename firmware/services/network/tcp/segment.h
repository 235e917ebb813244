// TCP segments and their sequence numbers.
#pragma once

#include <optional>

#include "platform/base/internet.h"

// A place in a stream. The numbers wrap round, so they compare by their distance (RFC 9293, 3.4).
struct SEQUENCE {
  uint32_t Value = 0;

  SEQUENCE operator+(size_t Count) const { return {static_cast<uint32_t>(Value + Count)}; }
  void operator+=(size_t Count) { *this = *this + Count; }
  uint32_t operator-(SEQUENCE Earlier) const { return Value - Earlier.Value; }
  bool operator==(const SEQUENCE&) const = default;
  auto operator<=>(SEQUENCE Other) const { return static_cast<int32_t>(*this - Other) <=> 0; }
};

struct TCP_SEGMENT {
  static Result<TCP_SEGMENT> Parse(ByteView Packet);

  bool Has(TCP_HEADER::FLAG Flag) const { return Header.Flags & Flag; }
  SEQUENCE Start() const { return {Header.Sequence}; }
  SEQUENCE End() const { return Start() + Has(TCP_HEADER::Syn) + Data.size() + Has(TCP_HEADER::Fin); }
  SEQUENCE Acknowledged() const { return {Header.Acknowledgment}; }

  // The value of an option, if it is there with the size of a T.
  template <class T>
  std::optional<T> Option(TCP_HEADER::OPTION Kind) const {
    ByteView Value = OrEmpty(FindOption(Kind));
    if (Value.size() != sizeof(T)) return {};
    return *ReadAt<T>(Value);
  }

  TCP_HEADER Header;
  ByteView Options;
  ByteView Data;

 private:
  Result<ByteView> FindOption(TCP_HEADER::OPTION Kind) const;
};

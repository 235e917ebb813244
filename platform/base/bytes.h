// Raw bytes: views, big-endian fields, and the reader and writer that know where their bytes end.
#pragma once

#include <bit>

#include "platform/base/string.h"

using Bytes = Vector<uint8_t>;
using ByteView = std::span<const uint8_t>;
using ByteSpan = std::span<uint8_t>;

template <class T>
concept PlainData = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !requires(T Range) { Range.data(); };

inline ByteView BytesAt(const void* Start, size_t Size) { return {static_cast<const uint8_t*>(Start), Size}; }
inline ByteSpan WritableBytesAt(void* Start, size_t Size) { return {static_cast<uint8_t*>(Start), Size}; }

// The bytes of a number, record or array; or those of the items of a span, vector or text (without its terminator).
template <class T>
ByteView BytesOf(const T& Value) {
  if constexpr (PlainData<T>) {
    return BytesAt(&Value, sizeof Value);
  } else {
    return BytesAt(Value.data(), Value.size() * sizeof *Value.data());
  }
}

template <class T>
ByteSpan WritableBytesOf(T& Value) {
  if constexpr (PlainData<T>) {
    return WritableBytesAt(&Value, sizeof Value);
  } else {
    return WritableBytesAt(Value.data(), Value.size() * sizeof *Value.data());
  }
}

bool EqualBytes(ByteView Left, ByteView Right);

// Copies as much as fits, and says how much that was. The two may overlap.
size_t CopyBytes(ByteSpan To, ByteView From);

// Zeroes a secret, in a way that the compiler does not drop.
void Wipe(ByteSpan Secret);

// A field in network byte order, at any alignment.
template <class T>
class [[gnu::packed]] BigEndian {
 public:
  constexpr BigEndian() = default;
  constexpr BigEndian(T Value) : Stored(std::byteswap(Value)) {}
  constexpr operator T() const { return std::byteswap(T{Stored}); }

 private:
  T Stored = 0;
};
static_assert(std::endian::native == std::endian::little);

// Reads from the front of some bytes. A read past their end is EFI_BAD_BUFFER_SIZE and consumes nothing.
class ByteReader {
 public:
  constexpr explicit ByteReader(ByteView Data) : Data(Data) {}

  constexpr size_t Offset() const { return Position; }
  constexpr size_t Remaining() const { return Data.size() - Position; }
  constexpr bool AtEnd() const { return Remaining() == 0; }
  constexpr ByteView Rest() const { return Data.subspan(Position); }

  constexpr Result<ByteView> Take(size_t Size) {
    if (Size > Remaining()) return EFI_BAD_BUFFER_SIZE;
    Position += Size;
    return Data.subspan(Position - Size, Size);
  }

  constexpr Result<> Skip(size_t Size) { return Take(Size).Status(); }

  template <class T>
    requires std::is_trivially_copyable_v<T>
  Result<T> Peek() const {
    if (sizeof(T) > Remaining()) return EFI_BAD_BUFFER_SIZE;
    T Value;
    __builtin_memcpy(static_cast<void*>(&Value), Data.data() + Position, sizeof Value);
    return Value;
  }

  template <class T>
  Result<T> Read() {
    auto Value = Peek<T>();
    if (Value) Position += sizeof(T);
    return Value;
  }

  // A terminated text; the terminator must be there, and is consumed. UCS-2 is copied, as it may lie unaligned.
  Result<String> ReadText();
  Result<AsciiView> ReadAsciiText();

 private:
  ByteView Data;
  size_t Position = 0;
};

// The T that stands at an offset, if all of it is there.
template <class T>
Result<T> ReadAt(ByteView Data, size_t Offset = 0) {
  ByteReader Reader{Data};
  TRY(Reader.Skip(Offset));
  return Reader.Read<T>();
}

// The Size bytes at an offset, if all of them are there.
Result<ByteView> SliceAt(ByteView Data, size_t Offset, size_t Size);

// Bytes as UCS-2 text: up to the first NUL, or all whole characters.
Result<String> TextFromBytes(ByteView Data);

// Writes into a buffer of fixed size. A write past its end is EFI_BUFFER_TOO_SMALL and writes nothing.
class ByteWriter {
 public:
  constexpr explicit ByteWriter(ByteSpan Buffer) : Buffer(Buffer) {}

  constexpr size_t Offset() const { return Position; }
  constexpr size_t Remaining() const { return Buffer.size() - Position; }
  constexpr ByteSpan Written() const { return Buffer.first(Position); }

  Result<> WriteBytes(ByteView Data);
  Result<> Write(const PlainData auto& Value) { return WriteBytes(BytesOf(Value)); }

 private:
  ByteSpan Buffer;
  size_t Position = 0;
};

// Writing into bytes that grow. AppendText writes the terminator too.
Result<> AppendValue(Bytes& Data, const PlainData auto& Value) { return Data.AppendAll(BytesOf(Value)); }
Result<> AppendText(Bytes& Data, StringView Text);

// Answers a caller who gave a buffer and its size: sets the size, and copies or says EFI_BUFFER_TOO_SMALL.
EFI_STATUS CopyToCaller(ByteView Data, size_t* BufferSize, void* Buffer);

// The other side of that exchange: calls Query(size_t* SizeInBytes, T* Buffer) until the buffer is large enough.
template <class T = uint8_t>
Result<Vector<T>> FetchSized(auto Query) {
  constexpr int MaxAttempts = 4;  // what is asked for may grow between two calls
  Vector<T> Buffer;
  for (int Attempt = 0; Attempt < MaxAttempts; ++Attempt) {
    size_t Size = Buffer.size() * sizeof(T);
    EFI_STATUS Status = Query(&Size, Buffer.data());
    if (Status != EFI_BUFFER_TOO_SMALL) {
      TRY(Status);
      Buffer.Truncate(Size / sizeof(T));
      return Buffer;
    }
    TRY(Buffer.Resize(Size / sizeof(T) + (Size % sizeof(T) != 0)));
  }
  return EFI_BUFFER_TOO_SMALL;
}

// The same for a terminated text.
template <class Char = char16_t>
Result<BasicString<Char>> FetchSizedText(auto Query) {
  auto Units = TRY(FetchSized<Char>(Query));
  if (Units.empty() || Units.back() != 0) TRY(Units.Append(0));
  return BasicString<Char>::Adopt(Units.Release());
}

template <class T>
constexpr T AlignUp(T Value, std::type_identity_t<T> Alignment) {
  return (Value + Alignment - 1) / Alignment * Alignment;
}

#include "platform/base/bytes.h"

bool EqualBytes(ByteView Left, ByteView Right) {
  return Left.size() == Right.size() && (Left.empty() || __builtin_memcmp(Left.data(), Right.data(), Left.size()) == 0);
}

size_t CopyBytes(ByteSpan To, ByteView From) {
  size_t Size = From.size() < To.size() ? From.size() : To.size();
  if (Size) __builtin_memmove(To.data(), From.data(), Size);
  return Size;
}

void Wipe(ByteSpan Secret) {
  for (volatile uint8_t& Byte : Secret) Byte = 0;
}

namespace {

// In bytes, without a terminator or a half character.
size_t SizeOfText(ByteView Data) {
  size_t Size = 0;
  while (Size + 1 < Data.size() && (Data[Size] || Data[Size + 1])) Size += sizeof(char16_t);
  return Size;
}

}  // namespace

Result<String> TextFromBytes(ByteView Data) {
  String Text;
  if (size_t Size = SizeOfText(Data)) TRY(Text.Resize(Size / sizeof(char16_t)));
  CopyBytes(WritableBytesOf(Text), Data);
  return Text;
}

Result<String> ByteReader::ReadText() { return TextFromBytes(TRY(Take(SizeOfText(Rest()) + sizeof(char16_t)))); }

Result<AsciiView> ByteReader::ReadAsciiText() {
  AsciiView Text = TextInField({reinterpret_cast<const char*>(Rest().data()), Remaining()});
  TRY(Skip(Text.size() + 1));
  return Text;
}

Result<ByteView> SliceAt(ByteView Data, size_t Offset, size_t Size) {
  ByteReader Reader{Data};
  TRY(Reader.Skip(Offset));
  return Reader.Take(Size);
}

Result<> ByteWriter::WriteBytes(ByteView Data) {
  if (Data.size() > Remaining()) return EFI_BUFFER_TOO_SMALL;
  Position += CopyBytes(Buffer.subspan(Position), Data);
  return {};
}

Result<> AppendText(Bytes& Data, StringView Text) {
  TRY(Data.Reserve(Data.size() + (Text.size() + 1) * sizeof(char16_t)));
  TRY(Data.AppendAll(BytesOf(Text)));
  return AppendValue(Data, u'\0');
}

EFI_STATUS CopyToCaller(ByteView Data, size_t* BufferSize, void* Buffer) {
  if (!BufferSize) return EFI_INVALID_PARAMETER;
  if (std::exchange(*BufferSize, Data.size()) < Data.size()) return EFI_BUFFER_TOO_SMALL;
  if (!Buffer && !Data.empty()) return EFI_INVALID_PARAMETER;
  CopyBytes(WritableBytesAt(Buffer, Data.size()), Data);
  return EFI_SUCCESS;
}

// The layout of the variable: a header, a record for each item, and the items' data packed down from the end.
#include "network/ipv4/config/variable.h"

#include "network/common/packet.h"
#include "platform/base/variable.h"

namespace {

struct IP4_CONFIG2_STORED_VARIABLE {
  uint16_t Checksum;
  uint16_t RecordCount;
};
static_assert(sizeof(IP4_CONFIG2_STORED_VARIABLE) == 4);

struct IP4_CONFIG2_STORED_ITEM {
  uint16_t Offset;  // from the start of the variable
  uint16_t Reserved;
  uint32_t DataSize;
  uint32_t DataType;
};
static_assert(sizeof(IP4_CONFIG2_STORED_ITEM) == 12);

constexpr const EFI_GUID& Vendor = EFI_IP4_CONFIG2_PROTOCOL::Guid;
constexpr uint32_t Attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

Result<PerDataType<ByteView>> ParseVariable(ByteView Variable) {
  if (!IsChecksumIntact(Variable)) return EFI_CRC_ERROR;
  PerDataType<ByteView> Items;
  ByteReader Reader{Variable};
  for (size_t Count = TRY(Reader.Read<IP4_CONFIG2_STORED_VARIABLE>()).RecordCount; Count != 0; --Count) {
    auto Record = TRY(Reader.Read<IP4_CONFIG2_STORED_ITEM>());
    if (Record.DataType >= Items.size()) return EFI_VOLUME_CORRUPTED;
    Items[Record.DataType] = TRY(SliceAt(Variable, Record.Offset, Record.DataSize));
  }
  return Items;
}

}  // namespace

Result<PerDataType<Bytes>> ReadIp4ConfigVariable(StringView MacText) {
  auto Variable = TRY(ReadVariable(MacText, Vendor));
  auto Items = ParseVariable(Variable);
  if (!Items) {
    Ignore(DeleteVariable(MacText, Vendor));
    return EFI_NOT_FOUND;
  }
  PerDataType<Bytes> Copies;
  for (size_t Type = 0; Type < Copies.size(); ++Type) Copies[Type] = TRY(Bytes::From((*Items)[Type]));
  return Copies;
}

Result<> WriteIp4ConfigVariable(StringView MacText, const PerDataType<ByteView>& Items) {
  IP4_CONFIG2_STORED_VARIABLE Header{};
  size_t Size = sizeof Header;
  for (ByteView Data : Items) {
    if (Data.empty()) continue;
    ++Header.RecordCount;
    Size += sizeof(IP4_CONFIG2_STORED_ITEM) + Data.size();
  }
  if (Size > UINT16_MAX) return EFI_BAD_BUFFER_SIZE;  // a record's offset would not reach

  auto Variable = TRY(Bytes::OfSize(Size));
  ByteWriter Records{Variable};
  TRY(Records.Write(Header));
  size_t Offset = Size;
  for (uint32_t Type = 0; Type < Items.size(); ++Type) {
    if (Items[Type].empty()) continue;
    Offset -= Items[Type].size();
    CopyBytes(ByteSpan{Variable}.subspan(Offset), Items[Type]);
    auto DataSize = static_cast<uint32_t>(Items[Type].size());
    TRY(Records.Write(IP4_CONFIG2_STORED_ITEM{static_cast<uint16_t>(Offset), 0, DataSize, Type}));
  }
  Header.Checksum = InternetChecksum(Variable);
  CopyBytes(Variable, BytesOf(Header));
  return WriteVariable(MacText, Vendor, Attributes, Variable);
}

// Writes and checks the records of a variable file.
#include "shell/debug/variables/variable_file.h"

#include "platform/base/firmware.h"

namespace {

Result<uint32_t> ChecksumOf(ByteView Data) {
  uint32_t Checksum = 0;
  TRY(BootServices->CalculateCrc32(Data.data(), Data.size(), &Checksum));
  return Checksum;
}

// The two sizes are never added up, so they cannot overflow.
Result<VARIABLE_RECORD> ReadRecord(ByteReader& Reader) {
  ByteView Start = Reader.Rest();
  auto NameSize = TRY(Reader.Read<uint32_t>());
  auto DataSize = TRY(Reader.Read<uint32_t>());
  ByteReader NameField{TRY(Reader.Take(NameSize))};
  auto Vendor = TRY(Reader.Read<EFI_GUID>());
  auto Attributes = TRY(Reader.Read<uint32_t>());
  auto Data = TRY(Reader.Take(DataSize));
  auto Checksum = TRY(ChecksumOf(Start.first(Start.size() - Reader.Remaining())));
  if (TRY(Reader.Read<uint32_t>()) != Checksum) return EFI_CRC_ERROR;
  return VARIABLE_RECORD{TRY(NameField.ReadText()), Vendor, Attributes, TRY(Bytes::From(Data))};
}

}  // namespace

Result<Bytes> EncodeVariableRecord(const VARIABLE_RECORD& Variable) {
  Bytes Record;
  TRY(AppendValue(Record, static_cast<uint32_t>(Variable.Name.StoredSize())));
  TRY(AppendValue(Record, static_cast<uint32_t>(Variable.Data.size())));
  TRY(AppendText(Record, Variable.Name));
  TRY(AppendValue(Record, Variable.Vendor));
  TRY(AppendValue(Record, Variable.Attributes));
  TRY(Record.AppendAll(Variable.Data));
  TRY(AppendValue(Record, TRY(ChecksumOf(Record))));
  return Record;
}

Result<Vector<VARIABLE_RECORD>> ParseVariableFile(ByteView Content) {
  Vector<VARIABLE_RECORD> Variables;
  for (ByteReader Reader{Content}; !Reader.AtEnd();) {
    auto Variable = ReadRecord(Reader);
    if (!Variable) return Variable.error() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_VOLUME_CORRUPTED;
    TRY(Variables.Append(std::move(*Variable)));
  }
  return Variables;
}

#include "platform/base/smbios.h"

AsciiView SMBIOS_RECORD::StringOf(size_t Number) const {
  AsciiView Rest{reinterpret_cast<const char*>(Strings.data()), Strings.size()};
  AsciiView Text;
  while (Number-- > 0) Text = TakeField(Rest, '\0');
  return Text;
}

std::optional<SMBIOS_RECORD> TakeSmbiosRecord(ByteView& Rest) {
  auto Header = ReadAt<EFI_SMBIOS_TABLE_HEADER>(Rest);
  if (!Header || Header->Length < sizeof *Header) return std::nullopt;
  for (size_t End = Header->Length + 2; End <= Rest.size(); ++End) {
    if (Rest[End - 2] != 0 || Rest[End - 1] != 0) continue;
    SMBIOS_RECORD Record{*Header, Rest.first(Header->Length), Rest.first(End).subspan(Header->Length)};
    Rest = Rest.subspan(End);
    return Record;
  }
  return std::nullopt;
}

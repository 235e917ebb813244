// Reading and writing the string blocks of a package (UEFI 2.10, 33.3.6).
#include "firmware/services/hii/string_package.h"

#include "platform/base/hii_reader.h"

namespace {

constexpr size_t MaxStringId = UINT16_MAX;
constexpr size_t LanguageOffset = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language);
constexpr EFI_STRING_ID LanguageNameId = 1;

// The eight kinds of text block differ in three bits of their type.
constexpr uint8_t BlockHasFont = 0x01;
constexpr uint8_t BlockHasCount = 0x02;
constexpr uint8_t BlockIsUcs2 = 0x04;

// Takes a UCS-2 text with its terminator. Start-up passes every message through here, hence four characters a step.
Result<ByteView> TakeUcs2(ByteReader& Blocks) {
  constexpr uint64_t LowBits = 0x0001'0001'0001'0001;
  constexpr uint64_t HighBits = 0x8000'8000'8000'8000;
  ByteView Rest = Blocks.Rest();
  size_t Size = 0;
  for (uint64_t Four; Size + sizeof Four <= Rest.size(); Size += sizeof Four) {
    __builtin_memcpy(&Four, Rest.data() + Size, sizeof Four);
    if ((Four - LowBits) & ~Four & HighBits) break;
  }
  while (Size + 1 < Rest.size() && (Rest[Size] | Rest[Size + 1]) != 0) Size += sizeof(char16_t);
  return Blocks.Take(Size + sizeof(char16_t));
}

// An extended block states its whole length behind its two type bytes.
template <class Length>
Result<> SkipExtendedBlock(ByteReader& Blocks) {
  constexpr size_t HeaderSize = 2 + sizeof(Length);
  TRY(Blocks.Skip(1));
  size_t Size = TRY(Blocks.Read<Length>());
  return Size < HeaderSize ? EFI_INVALID_PARAMETER : Blocks.Skip(Size - HeaderSize);
}

}  // namespace

Result<StringPackage> StringPackage::Parse(ByteView Package) {
  auto Fixed = ReadAt<EFI_HII_STRING_PACKAGE_HDR>(Package);
  if (!Fixed || Fixed->StringInfoOffset < sizeof *Fixed || Fixed->StringInfoOffset > Package.size())
    return EFI_INVALID_PARAMETER;

  StringPackage Parsed;
  Parsed.Original = TRY(Bytes::From(Package));
  Parsed.Header = BytesOf(Parsed.Original).first(Fixed->StringInfoOffset);
  Parsed.Languages = OrEmpty(ByteReader{Parsed.Header.subspan(LanguageOffset)}.ReadAsciiText());
  if (Parsed.Languages.empty()) return EFI_INVALID_PARAMETER;

  auto Indexed = Parsed.IndexBlocks(ByteReader{BytesOf(Parsed.Original).subspan(Parsed.Header.size())});
  if (!Indexed) return Indexed.Status() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_INVALID_PARAMETER;
  return Parsed;
}

Result<StringPackage> StringPackage::Create(AsciiView Language, StringView LanguageName) {
  EFI_HII_STRING_PACKAGE_HDR Fixed{};
  Fixed.Header.Type = EFI_HII_PACKAGE_STRINGS;
  Fixed.HdrSize = Fixed.StringInfoOffset = sizeof Fixed + Language.size();
  Fixed.LanguageName = LanguageNameId;

  // The zeros that stay are the language's terminator and the end block.
  auto Package = TRY(Bytes::OfSize(Fixed.HdrSize + 1));
  CopyBytes(Package, BytesOf(Fixed));
  CopyBytes(ByteSpan{Package}.subspan(LanguageOffset), BytesOf(Language));
  auto Created = TRY(Parse(Package));
  TRY(Created.Set(LanguageNameId, LanguageName));
  return Created;
}

AsciiView StringPackage::SecondaryLanguages() const {
  AsciiView Rest = Languages;
  TakeField(Rest, ';');
  return Rest;
}

Result<> StringPackage::Set(size_t Id, StringView Text) {
  if (Id > MaxStringId) return EFI_OUT_OF_RESOURCES;
  Bytes Replacement;
  TRY(Replacement.Reserve((Text.size() + 1) * sizeof(char16_t)));
  TRY(AppendText(Replacement, Text));
  if (Id > LastId()) TRY(Strings.Resize(Id));

  STRING& Entry = Strings[Id - 1];
  Wipe(Entry.Replacement);  // a password reaches its form's owner as a string
  Entry.Replacement = std::move(Replacement);
  Entry.Text = Entry.Replacement;
  return {};
}

Result<> StringPackage::Export(Bytes& List) const {
  static constexpr uint8_t SkipOne[] = {EFI_HII_SIBT_SKIP1, 1};
  size_t Start = List.size();
  TRY(List.AppendAll(Header));
  for (const STRING& Entry : Strings) {
    if (!Entry.Text.empty()) TRY(List.Append(EFI_HII_SIBT_STRING_UCS2));
    TRY(List.AppendAll(Entry.Text.empty() ? ByteView{SkipOne} : Entry.Text));
  }
  TRY(List.Append(EFI_HII_SIBT_END));

  size_t Size = List.size() - Start;
  if (Size > MaxHiiPackageSize) return EFI_OUT_OF_RESOURCES;
  EFI_HII_PACKAGE_HEADER Written{static_cast<uint32_t>(Size), EFI_HII_PACKAGE_STRINGS};
  CopyBytes(ByteSpan{List}.subspan(Start), BytesOf(Written));
  return {};
}

Result<> StringPackage::IndexBlocks(ByteReader Blocks) {
  while (LastId() <= MaxStringId) {
    switch (uint8_t Type = TRY(Blocks.Read<uint8_t>())) {
      case EFI_HII_SIBT_END: return {};
      case EFI_HII_SIBT_DUPLICATE: TRY(IndexDuplicate(TRY(Blocks.Read<EFI_STRING_ID>()))); break;
      case EFI_HII_SIBT_SKIP1: TRY(SkipIds(TRY(Blocks.Read<uint8_t>()))); break;
      case EFI_HII_SIBT_SKIP2: TRY(SkipIds(TRY(Blocks.Read<uint16_t>()))); break;
      case EFI_HII_SIBT_EXT1: TRY(SkipExtendedBlock<uint8_t>(Blocks)); break;
      case EFI_HII_SIBT_EXT2: TRY(SkipExtendedBlock<uint16_t>(Blocks)); break;
      case EFI_HII_SIBT_EXT4: TRY(SkipExtendedBlock<uint32_t>(Blocks)); break;
      default: TRY(IndexTexts(Blocks, Type));
    }
  }
  return EFI_INVALID_PARAMETER;
}

Result<> StringPackage::IndexTexts(ByteReader& Blocks, uint8_t BlockType) {
  if (BlockType < EFI_HII_SIBT_STRING_SCSU || BlockType > EFI_HII_SIBT_STRINGS_UCS2_FONT) return EFI_INVALID_PARAMETER;
  if (BlockType & BlockHasFont) TRY(Blocks.Skip(1));
  for (size_t Count = BlockType & BlockHasCount ? TRY(Blocks.Read<uint16_t>()) : 1; Count > 0; --Count) {
    if (BlockType & BlockIsUcs2) {
      TRY(Strings.Append({TRY(TakeUcs2(Blocks)), {}}));
    } else {
      // In its initial state, the only one known here, SCSU is Latin-1.
      TRY(Set(LastId() + 1, TRY(Widen(TRY(Blocks.ReadAsciiText())))));
    }
  }
  return {};
}

Result<> StringPackage::IndexDuplicate(size_t Id) {
  if (Get(Id).empty()) return EFI_INVALID_PARAMETER;
  return Set(LastId() + 1, TRY(TextFromBytes(Get(Id))));
}

Result<> StringPackage::SkipIds(size_t Count) { return Strings.Resize(LastId() + Count); }

// Walks package lists, their packages, and the opcodes, string blocks and paths in those (UEFI 2.10, 33.3).
#include "shell/commands/drivers/maintenance/package_check.h"

#include "platform/base/device_path.h"
#include "platform/base/hii_reader.h"

namespace {

constexpr EFI_STATUS Damaged = EFI_VOLUME_CORRUPTED;

// The types of the blocks that hold text differ in these bits.
constexpr uint8_t HasFont = 1, HasCount = 2, IsUcs2 = 4;

Result<> SkipTexts(ByteReader& Blocks, uint8_t Type) {
  if (Type & HasFont) TRY(Blocks.Skip(sizeof(uint8_t)));
  for (size_t Count = Type & HasCount ? TRY(Blocks.Read<uint16_t>()) : 1; Count > 0;) {
    char16_t Unit = Type & IsUcs2 ? TRY(Blocks.Read<char16_t>()) : TRY(Blocks.Read<uint8_t>());
    if (Unit == 0) --Count;
  }
  return {};
}

// Behind its type such a block has a second one, and then the length of the whole.
template <class Length>
Result<> SkipExtended(ByteReader& Blocks) {
  constexpr size_t HeaderSize = 2 + sizeof(Length);
  TRY(Blocks.Skip(sizeof(uint8_t)));
  size_t Size = TRY(Blocks.Read<Length>());
  return Size < HeaderSize ? Damaged : Blocks.Skip(Size - HeaderSize);
}

Result<> SkipStringBlock(ByteReader& Blocks, uint8_t Type) {
  if (Type >= EFI_HII_SIBT_STRING_SCSU && Type <= EFI_HII_SIBT_STRINGS_UCS2_FONT) return SkipTexts(Blocks, Type);
  switch (Type) {
    case EFI_HII_SIBT_DUPLICATE:
    case EFI_HII_SIBT_SKIP2: return Blocks.Skip(sizeof(uint16_t));
    case EFI_HII_SIBT_SKIP1: return Blocks.Skip(sizeof(uint8_t));
    case EFI_HII_SIBT_EXT1: return SkipExtended<uint8_t>(Blocks);
    case EFI_HII_SIBT_EXT2: return SkipExtended<uint16_t>(Blocks);
    case EFI_HII_SIBT_EXT4: return SkipExtended<uint32_t>(Blocks);
    default: return Damaged;
  }
}

Result<> CheckStrings(ByteView Package) {
  auto Header = TRY(ReadAt<EFI_HII_STRING_PACKAGE_HDR>(Package));
  ByteReader Front{TRY(SliceAt(Package, 0, Header.HdrSize))};
  TRY(Front.Skip(offsetof(EFI_HII_STRING_PACKAGE_HDR, Language)));
  if (TRY(Front.ReadAsciiText()).empty() || Header.StringInfoOffset < Header.HdrSize) return Damaged;

  ByteReader Blocks{Package};
  TRY(Blocks.Skip(Header.StringInfoOffset));
  for (;;) {
    uint8_t Type = TRY(Blocks.Read<uint8_t>());
    if (Type == EFI_HII_SIBT_END) return {};
    TRY(SkipStringBlock(Blocks, Type));
  }
}

Result<> CheckForms(ByteView Rest) {
  size_t OpenScopes = 0;
  while (auto Opcode = TakeOpcode(Rest)) {
    if (Opcode->Header.OpCode == EFI_IFR_END_OP && OpenScopes-- == 0) return Damaged;
    if (Opcode->Header.Scope()) ++OpenScopes;
  }
  return Rest.empty() && OpenScopes == 0 ? EFI_SUCCESS : Damaged;
}

Result<> CheckPackage(const HII_PACKAGE& Package) {
  switch (Package.Type) {
    case EFI_HII_PACKAGE_FORMS: return CheckForms(Package.Body());
    case EFI_HII_PACKAGE_STRINGS: return CheckStrings(Package.Whole);
    case EFI_HII_PACKAGE_DEVICE_PATH: return DevicePathView::Parse(Package.Body()).Status();
    case EFI_HII_PACKAGE_TYPE_GUID: return ReadAt<EFI_GUID>(Package.Body()).Status();
    default: return {};
  }
}

Result<ByteView> TakeCheckedList(ByteReader& Lists) {
  ByteView List = TRY(Lists.Take(TRY(Lists.Peek<EFI_HII_PACKAGE_LIST_HEADER>()).PackageLength));
  for (ByteView Rest = PackagesOf(List); auto Package = TakePackage(Rest);) {
    if (Package->Type == EFI_HII_PACKAGE_END && Rest.empty()) return List;
    if (Package->Type == EFI_HII_PACKAGE_END) break;
    TRY(CheckPackage(*Package));
  }
  return Damaged;
}

}  // namespace

Result<Vector<ByteView>> SplitCheckedPackageLists(ByteView Data) {
  Vector<ByteView> Lists;
  ByteReader Reader{Data};
  do {
    auto List = TakeCheckedList(Reader);
    if (!List) return Damaged;
    TRY(Lists.Append(*List));
  } while (!Reader.AtEnd());
  return Lists;
}

// Loading the two parts, and the look-ups and walks that span them.
#include "pcd/database.h"

namespace {

// No 24-bit offset and 16-bit size reach further.
constexpr size_t LargestPart = (size_t{1} << 24) + UINT16_MAX;

// The part without its SKU records, and with its uninitialised area.
Result<Bytes> ExpandSection(ByteView Section) {
  auto Header = TRY(ReadAt<PCD_DATABASE_IMAGE>(Section));
  ByteView Initialized = TRY(SliceAt(Section, 0, Header.DatabaseLength));
  if (Header.UninitializedSize > LargestPart) return EFI_BAD_BUFFER_SIZE;
  auto Memory = TRY(Bytes::OfSize(Initialized.size() + Header.UninitializedSize));
  CopyBytes(Memory, Initialized);
  return Memory;
}

EFI_PCD_TYPE GetTokenPcdType(PCD_TOKEN_WORD Word) {
  switch (Word.DatumSize()) {
    case sizeof(uint8_t): return Word.IsBoolean() ? EFI_PCD_TYPE_BOOL : EFI_PCD_TYPE_8;
    case sizeof(uint16_t): return EFI_PCD_TYPE_16;
    case sizeof(uint32_t): return EFI_PCD_TYPE_32;
    case sizeof(uint64_t): return EFI_PCD_TYPE_64;
    default: return EFI_PCD_TYPE_PTR;
  }
}

// Behind a space's last number in this part, Number becomes 0, which is where the next part's walk begins.
Result<> FindNextExtendedToken(const DatabasePart& Part, const EFI_GUID& Space, size_t& Number) {
  size_t Start = 0;
  if (Number != 0) {
    auto Current = Part.FindExtended(Space, Number);
    if (!Current) return EFI_NOT_FOUND;
    Start = *Current + 1;
  }
  auto Next = Part.FindExtended(Space, std::nullopt, Start);
  Number = Next ? Part.ExtendedEntry(*Next).ExtendedToken : 0;
  return Next ? EFI_SUCCESS : EFI_NOT_FOUND;
}

}  // namespace

Result<PcdDatabase> PcdDatabase::Load(DATABASE_SOURCES Sources) {
  PcdDatabase Database;
  Database.DxeSection = std::move(Sources.DxeSection);
  if (auto Loaded = Database.LoadParts(Sources); !Loaded)
    return Loaded.Status() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_VOLUME_CORRUPTED;
  return Database;
}

Result<> PcdDatabase::LoadParts(const DATABASE_SOURCES& Sources) {
  DxeMemory = TRY(ExpandSection(DxeSection));
  Dxe = TRY(DatabasePart::Load(DxeMemory, DxeSection));
  TRY(Dxe.ListsSku(0));  // walks the whole table
  if (Sources.PeiPart.data()) Pei = TRY(DatabasePart::Load(Sources.PeiPart, Sources.PeiSkuImage));

  // The earlier phase has applied its own deltas. A SKU need not differ in both parts.
  CurrentSkuId = Pei.InitialSku() != 0 ? Pei.InitialSku() : Dxe.InitialSku();
  if (Pei.InitialSku() != 0) Ignore(Dxe.ApplySkuRecord(CurrentSkuId));

  TRY(CollectTokenSpaceGuids(Pei));
  return CollectTokenSpaceGuids(Dxe);
}

Result<> PcdDatabase::CollectTokenSpaceGuids(const DatabasePart& Part) {
  for (size_t Index = 0; Index < Part.ExtendedCount(); ++Index) {
    auto Entry = Part.ExtendedEntry(Index);
    TRY(PlaceOf(Entry.LocalToken));
    EFI_GUID Space = TRY(Part.Guid(Entry.GuidIndex));
    if (!TokenSpaces.Contains(Space)) TRY(TokenSpaces.Append(Space));
  }
  return {};
}

Result<PcdDatabase::PLACE> PcdDatabase::PlaceOf(size_t LocalToken) const {
  if (LocalToken == 0 || LocalToken > TokenCount()) return EFI_NOT_FOUND;
  if (LocalToken <= Pei.TokenCount()) return PLACE{&Pei, LocalToken - 1};
  return PLACE{&Dxe, LocalToken - Pei.TokenCount() - 1};
}

bool PcdDatabase::IsPlain(size_t LocalToken) const {
  auto Place = PlaceOf(LocalToken);
  return Place && Place->Index < Place->Part->PlainCount();
}

Result<TOKEN> PcdDatabase::GetLocalTokenEntry(size_t LocalToken) const {
  auto [Part, Index] = TRY(PlaceOf(LocalToken));
  return Part->Token(Index);
}

std::optional<PCD_EXTENDED_MAP_ENTRY> PcdDatabase::FindExtended(const EFI_GUID& Space,
                                                                std::optional<size_t> Number) const {
  for (auto* Part : {&Pei, &Dxe})
    if (auto Index = Part->FindExtended(Space, Number)) return Part->ExtendedEntry(*Index);
  return std::nullopt;
}

size_t PcdDatabase::FindLocalTokenNumber(const EFI_GUID* Space, size_t ExtendedToken) const {
  auto Entry = Space ? FindExtended(*Space, ExtendedToken) : std::nullopt;
  return Entry ? Entry->LocalToken : 0;
}

Result<char*> PcdDatabase::BuildTokenName(size_t LocalToken, bool SpaceOnly) const {
  auto [Part, Index] = TRY(PlaceOf(LocalToken));
  if (!Part->HasNames()) return nullptr;
  auto [Space, Token] = TRY(Part->Name(Index));
  auto Name = TRY(AsciiString::From(Space));
  if (!SpaceOnly) {
    TRY(Name.Append("."));
    TRY(Name.Append(Token));
  }
  return Name.Release();
}

Result<EFI_PCD_INFO> PcdDatabase::GetInfo(const EFI_GUID* Space, size_t Number) const {
  size_t LocalToken = Number;
  if (Space) {
    auto Entry = FindExtended(*Space, Number ? std::optional{Number} : std::nullopt);
    if (!Entry) return EFI_NOT_FOUND;
    LocalToken = Entry->LocalToken;
    if (Number == 0) return EFI_PCD_INFO{.PcdName = TRY(BuildTokenName(LocalToken, true))};
  } else if (Number == 0) {
    return EFI_PCD_INFO{};
  } else if (!IsPlain(Number)) {
    return EFI_NOT_FOUND;
  }
  TOKEN Token = TRY(GetLocalTokenEntry(LocalToken));
  return EFI_PCD_INFO{GetTokenPcdType(Token.Word), Token.Size, TRY(BuildTokenName(LocalToken, false))};
}

Result<> PcdDatabase::NextPlainToken(size_t& Number) const {
  if (Number != 0 && !IsPlain(Number)) return EFI_NOT_FOUND;
  Number = Number == Pei.PlainCount() ? Pei.TokenCount() + 1 : Number + 1;
  if (IsPlain(Number)) return {};
  Number = 0;
  return EFI_NOT_FOUND;
}

Result<> PcdDatabase::GetNextToken(const EFI_GUID* Space, size_t& Number) const {
  if (!Space) return NextPlainToken(Number);
  if (FindNextExtendedToken(Pei, *Space, Number)) return {};
  return FindNextExtendedToken(Dxe, *Space, Number);
}

Result<> PcdDatabase::GetNextTokenSpace(const EFI_GUID*& Space) const {
  const EFI_GUID* Next = TokenSpaces.begin();
  if (Space) {
    auto* Current = TokenSpaces.FindIf([Space](const EFI_GUID& Known) { return Known == *Space; });
    if (!Current) return EFI_NOT_FOUND;
    Next = Current + 1;
  }
  Space = Next == TokenSpaces.end() ? nullptr : Next;
  return Space ? EFI_SUCCESS : EFI_NOT_FOUND;
}

Result<> PcdDatabase::ApplySkuDeltas(uint64_t SkuId) {
  // The earlier phase knows a SKU by 16 bits.
  if (Pei.HasSkuImage()) TRY(Pei.ApplySkuRecord(static_cast<uint16_t>(SkuId)));
  return Dxe.ApplySkuRecord(SkuId);
}

void PcdDatabase::SetSku(uint64_t SkuId) {
  if (CurrentSkuId != 0 || SkuId == 0) return;
  if (OrEmpty(Dxe.ListsSku(SkuId)) && ApplySkuDeltas(SkuId)) CurrentSkuId = SkuId;
}

#include "firmware/services/platform/database_builder.h"

namespace {

// Values stand right behind the header, and the tables behind them.
class PartBuilder {
 public:
  explicit PartBuilder(const PART_DECLARATION& Part) : Part(Part) {}

  Result<Bytes> Build() {
    PCD_DATABASE_IMAGE Header{.Signature = PCD_DATABASE_SIGNATURE_GUID, .CurrentSkuId = Part.CurrentSkuId};
    TRY(Image.Resize(sizeof Header));
    for (auto& Token : Part.Tokens) TRY(AddToken(Token));
    Vector<uint64_t> SkuIds;
    for (auto& Sku : Part.Skus)
      if (!SkuIds.Contains(Sku.SkuId)) TRY(SkuIds.Append(Sku.SkuId));
    Vector<uint64_t> SkuTable;
    TRY(SkuTable.Append(SkuIds.size()));
    TRY(SkuTable.AppendAll(SkuIds));

    Header.TokenTableStart = TRY(Place(BytesOf(Words)));
    Header.ExtendedMapStart = TRY(Place(BytesOf(ExtendedMap)));
    Header.GuidTableStart = TRY(Place(BytesOf(Guids)));
    Header.SizeTableStart = TRY(Place(BytesOf(Sizes)));
    Header.SkuTableStart = TRY(Place(BytesOf(SkuTable)));
    if (!Part.Tokens.empty() && !Part.Tokens.front().Name.empty()) Header.NameTableStart = TRY(Place(BytesOf(Names)));
    Header.StringTableStart = TRY(Place(Strings));
    Header.DatabaseLength = Image.size();
    Header.TokenCount = Words.size();
    Header.ExtendedTokenCount = ExtendedMap.size();
    Header.GuidCount = Guids.size();
    CopyBytes(Image, BytesOf(Header));

    for (uint64_t SkuId : SkuIds) TRY(AddSkuRecord(SkuId));
    return std::move(Image);
  }

 private:
  // Appends data at a multiple of 8, with zeros up to Room, and gives its offset.
  static Result<uint32_t> PlaceIn(Bytes& Area, ByteView Data, size_t Room) {
    size_t Offset = AlignUp(Area.size(), PCD_SKU_DELTA_RECORD::Alignment);
    TRY(Area.Resize(Offset + Room));
    CopyBytes(ByteSpan{Area}.subspan(Offset), Data);
    return Offset;
  }

  Result<uint32_t> Place(ByteView Data) { return PlaceIn(Image, Data, Data.size()); }
  Result<uint32_t> PlaceText(auto Text) { return PlaceIn(Strings, BytesOf(Text), (Text.size() + 1) * sizeof Text[0]); }

  Result<uint16_t> IndexOfGuid(const EFI_GUID& Guid) {
    if (!Guids.Contains(Guid)) TRY(Guids.Append(Guid));
    return Guids.FindIf([&](auto& Known) { return Known == Guid; }) - Guids.begin();
  }

  // The value, or what leads to it.
  Result<uint32_t> PlaceValue(const TOKEN_DECLARATION& Token) {
    ByteView Value = Token.DatumSize ? BytesOf(Token.Number) : BytesOf(Token.Data);
    size_t Room = Token.DatumSize ? Token.DatumSize : Token.MaximumSize;
    switch (Token.Storage) {
      case PCD_STORAGE::Vpd: return Place(BytesOf(static_cast<uint32_t>(Token.Number)));
      case PCD_STORAGE::String:
      case PCD_STORAGE::HiiString: return Place(BytesOf(TRY(PlaceIn(Strings, Value, Room))));
      default: return PlaceIn(Image, Value, Room);
    }
  }

  Result<uint32_t> PlaceVariable(const TOKEN_DECLARATION::VARIABLE& Variable, uint32_t DefaultOffset) {
    return Place(BytesOf(PCD_HII_ENTRY{.NameOffset = TRY(PlaceText(Variable.Name)),
                                       .DefaultOffset = DefaultOffset,
                                       .GuidIndex = TRY(IndexOfGuid(Variable.Vendor)),
                                       .VariableOffset = Variable.Offset,
                                       .Attributes = Variable.Attributes,
                                       .Properties = Variable.Locked ? PCD_HII_LOCK_VARIABLE : uint16_t{}}));
  }

  Result<> AddToken(const TOKEN_DECLARATION& Token) {
    uint32_t Offset = TRY(PlaceValue(Token));
    TRY(ValueOffsets.Append(Offset));
    if (!Token.Variable.Name.empty()) Offset = TRY(PlaceVariable(Token.Variable, Offset));
    if (Offset & ~PCD_TOKEN_WORD::OffsetMask) return EFI_BAD_BUFFER_SIZE;
    TRY(Words.Append({Offset | (Token.IsBoolean ? PCD_TOKEN_WORD::BooleanFlag : 0) |
                      uint32_t{Token.DatumSize} << PCD_TOKEN_WORD::DatumSizeShift |
                      uint32_t{std::to_underlying(Token.Storage)} << PCD_TOKEN_WORD::StorageShift}));

    if (!Token.DatumSize) TRY(Sizes.Append({Token.MaximumSize, static_cast<uint16_t>(Token.Data.size())}));
    if (Token.Space) {
      auto LocalToken = static_cast<uint16_t>(Part.TokensBefore + Words.size());
      TRY(ExtendedMap.Append({Token.ExtendedToken, LocalToken, TRY(IndexOfGuid(*Token.Space))}));
    }
    AsciiView Name = Token.Name;
    AsciiView Space = TakeField(Name, '.');
    return Names.Append({TRY(PlaceText(Space)), TRY(PlaceText(Name))});
  }

  // A delta for each byte of each value that the SKU changes.
  Result<> AddSkuRecord(uint64_t SkuId) {
    size_t Start = TRY(Place(BytesOf(PCD_SKU_DELTA_RECORD{.SkuId = SkuId})));
    for (auto& Sku : Part.Skus) {
      if (Sku.SkuId != SkuId) continue;
      uint32_t Offset = ValueOffsets[Sku.TokenIndex];
      for (uint8_t Byte : BytesOf(Sku.Number).first(Part.Tokens[Sku.TokenIndex].DatumSize))
        TRY(AppendValue(Image, PCD_SKU_DELTA{Offset++, Byte}));
    }
    uint32_t Length = Image.size() - Start;
    CopyBytes(ByteSpan{Image}.subspan(Start + offsetof(PCD_SKU_DELTA_RECORD, RecordLength)), BytesOf(Length));
    return {};
  }

  const PART_DECLARATION& Part;
  Bytes Image;
  Bytes Strings;
  Vector<uint32_t> ValueOffsets;
  Vector<PCD_TOKEN_WORD> Words;
  Vector<PCD_EXTENDED_MAP_ENTRY> ExtendedMap;
  Vector<EFI_GUID> Guids;
  Vector<PCD_SIZE_SLOT> Sizes;
  Vector<PCD_NAME_ENTRY> Names;
};

}  // namespace

Result<Bytes> BuildDatabasePart(const PART_DECLARATION& Part) { return PartBuilder{Part}.Build(); }

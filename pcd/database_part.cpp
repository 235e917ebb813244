// Following the offsets in one part's tables.
#include "pcd/database_part.h"

Result<DatabasePart> DatabasePart::Load(ByteSpan Memory, ByteView SkuImage) {
  DatabasePart Part;
  Part.Header = TRY(ReadAt<PCD_DATABASE_IMAGE>(Memory));
  Part.Memory = Memory;
  Part.SkuImage = SkuImage;
  if (Part.Header.DatabaseLength < sizeof Part.Header || Part.Header.DatabaseLength > Memory.size() ||
      Part.ExtendedCount() > Part.TokenCount())
    return EFI_BAD_BUFFER_SIZE;
  TRY(Part.SizeSlots.Resize(Part.TokenCount()));
  TRY(Part.CountSizeTableSlotsBefore());
  TRY(Part.CheckTables());
  return Part;
}

Result<> DatabasePart::CountSizeTableSlotsBefore() {
  uint16_t Pointers = 0;
  for (size_t Index = 0; Index < TokenCount(); ++Index) {
    SizeSlots[Index] = Pointers;
    Pointers += TRY(TableEntry<PCD_TOKEN_WORD>(Header.TokenTableStart, Index)).IsPointer();
  }
  return {};
}

// Calls Visit(Record, Deltas) for each record, until it gives an error.
Result<> DatabasePart::VisitSkuRecords(auto Visit) const {
  size_t End = Header.DatabaseLength;
  while (true) {
    size_t Start = AlignUp(End, PCD_SKU_DELTA_RECORD::Alignment);
    if (Start >= SkuImage.size()) return {};
    auto Record = TRY(ReadAt<PCD_SKU_DELTA_RECORD>(SkuImage, Start));
    ByteReader Deltas{TRY(SliceAt(SkuImage, Start, Record.RecordLength))};
    TRY(Deltas.Skip(sizeof Record));
    TRY(Visit(Record, Deltas));
    End = Start + Record.RecordLength;
  }
}

Result<> DatabasePart::CheckTables() const {
  for (size_t Index = 0; Index < TokenCount(); ++Index) {
    TRY(Token(Index));
    if (HasNames()) TRY(Name(Index));
  }
  if (Header.GuidCount) TRY(Guid(Header.GuidCount - 1));
  for (size_t Index = 0; Index < ExtendedCount(); ++Index)
    TRY(Guid(TRY(TableEntry<PCD_EXTENDED_MAP_ENTRY>(Header.ExtendedMapStart, Index)).GuidIndex));
  return VisitSkuRecords([this](const PCD_SKU_DELTA_RECORD&, ByteReader Deltas) -> Result<> {
    while (!Deltas.AtEnd()) TRY(BytesIn(TRY(Deltas.Read<PCD_SKU_DELTA>()).Offset, 1));
    return {};
  });
}

Result<ByteSpan> DatabasePart::BytesIn(size_t Offset, size_t Size) const {
  TRY(SliceAt(Memory, Offset, Size));
  return Memory.subspan(Offset, Size);
}

Result<ByteReader> DatabasePart::StringAt(size_t Offset) const {
  ByteReader Reader{Memory.first(Header.DatabaseLength)};
  TRY(Reader.Skip(Header.StringTableStart + Offset));
  return Reader;
}

Result<VARIABLE_BINDING> DatabasePart::Binding(size_t EntryOffset) const {
  auto Entry = TRY(ReadAt<PCD_HII_ENTRY>(Memory, EntryOffset));
  ByteReader Reader = TRY(StringAt(Entry.NameOffset));
  ByteView Rest = Reader.Rest();
  size_t NameSize = 0;
  while (TRY(Reader.Read<char16_t>()) != 0) NameSize += sizeof(char16_t);
  return VARIABLE_BINDING{Rest.first(NameSize), TRY(Guid(Entry.GuidIndex)), Entry};
}

Result<ByteSpan> DatabasePart::RoomOf(const TOKEN& Token, size_t Size) const {
  size_t Offset = Token.Variable ? Token.Variable->Entry.DefaultOffset : Token.Word.ValueOffset();
  switch (Token.Word.Storage()) {
    case PCD_STORAGE::InPlace:
    case PCD_STORAGE::Hii: return BytesIn(Offset, Size);
    case PCD_STORAGE::String:
    case PCD_STORAGE::HiiString:
      return BytesIn(size_t{Header.StringTableStart} + TRY(ReadAt<uint32_t>(Memory, Offset)), Size);
    case PCD_STORAGE::Vpd: {
      uintptr_t Address = TRY(ReadAt<uint32_t>(Memory, Offset));
      return WritableBytesAt(reinterpret_cast<void*>(Address), Address ? Size : 0);
    }
  }
  return EFI_UNSUPPORTED;
}

Result<TOKEN> DatabasePart::Token(size_t Index) const {
  TOKEN Token{TRY(TableEntry<PCD_TOKEN_WORD>(Header.TokenTableStart, Index))};
  PCD_STORAGE Storage = Token.Word.Storage();
  size_t MaximumSize = Token.Size = Token.Word.DatumSize();
  if (Token.Word.IsPointer()) {
    auto Slot = TRY(TableEntry<PCD_SIZE_SLOT>(Header.SizeTableStart, SizeSlots[Index]));
    size_t SlotOffset = Header.SizeTableStart + SizeSlots[Index] * sizeof Slot;
    Token.SizeCell = Memory.subspan(SlotOffset + offsetof(PCD_SIZE_SLOT, CurrentSize), sizeof Slot.CurrentSize);
    MaximumSize = Slot.MaximumSize;
    Token.Size = Storage == PCD_STORAGE::Vpd ? Slot.MaximumSize : Slot.CurrentSize;
    if (Token.Size > MaximumSize) return EFI_BAD_BUFFER_SIZE;
  } else if (!std::has_single_bit(Token.Size)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  if (Storage == PCD_STORAGE::Hii || Storage == PCD_STORAGE::HiiString)
    Token.Variable = TRY(Binding(Token.Word.ValueOffset()));
  Token.Room = TRY(RoomOf(Token, MaximumSize));
  return Token;
}

Result<TOKEN_NAME> DatabasePart::Name(size_t Index) const {
  auto Entry = TRY(TableEntry<PCD_NAME_ENTRY>(Header.NameTableStart, Index));
  return TOKEN_NAME{TRY(TRY(StringAt(Entry.SpaceNameOffset)).ReadAsciiText()),
                    TRY(TRY(StringAt(Entry.TokenNameOffset)).ReadAsciiText())};
}

Result<EFI_GUID> DatabasePart::Guid(size_t Index) const {
  if (Index >= Header.GuidCount) return EFI_BAD_BUFFER_SIZE;
  return TableEntry<EFI_GUID>(Header.GuidTableStart, Index);
}

PCD_EXTENDED_MAP_ENTRY DatabasePart::ExtendedEntry(size_t Index) const {
  return OrEmpty(TableEntry<PCD_EXTENDED_MAP_ENTRY>(Header.ExtendedMapStart, Index));
}

std::optional<size_t> DatabasePart::FindExtended(const EFI_GUID& Space, std::optional<size_t> Number,
                                                 size_t Start) const {
  size_t GuidIndex = 0;
  while (GuidIndex < Header.GuidCount && OrEmpty(Guid(GuidIndex)) != Space) ++GuidIndex;
  if (GuidIndex == Header.GuidCount) return std::nullopt;
  for (size_t Index = Start; Index < ExtendedCount(); ++Index) {
    auto Entry = ExtendedEntry(Index);
    if (Entry.GuidIndex == GuidIndex && (!Number || Entry.ExtendedToken == *Number)) return Index;
  }
  return std::nullopt;
}

Result<bool> DatabasePart::ListsSku(uint64_t SkuId) const {
  if (Header.SkuTableStart == 0) return false;
  bool Listed = false;
  for (uint64_t Left = TRY(TableEntry<uint64_t>(Header.SkuTableStart, 0)), Index = 1; Left; --Left, ++Index)
    Listed |= TRY(TableEntry<uint64_t>(Header.SkuTableStart, Index)) == SkuId;
  return Listed;
}

Result<> DatabasePart::ApplySkuRecord(uint64_t SkuId) {
  std::optional<ByteReader> Found;
  TRY(VisitSkuRecords([&](const PCD_SKU_DELTA_RECORD& Record, ByteReader Deltas) {
    if (!Found && Record.SkuId == SkuId && Record.BaseSkuId == 0) Found = Deltas;
    return EFI_SUCCESS;
  }));
  if (!Found) return EFI_NOT_FOUND;
  while (auto Delta = Found->Read<PCD_SKU_DELTA>()) TRY(BytesIn(Delta->Offset, 1)).front() = Delta->Value;
  return CountSizeTableSlotsBefore();
}

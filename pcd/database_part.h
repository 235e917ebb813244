// One part of the database. A SKU's deltas may change any of its bytes, so each look-up checks the offsets that it
// follows; loading makes every look-up once, and refuses a part in which one fails.
#pragma once

#include "platform/base/bytes.h"
#include "platform/uefi/pcd_database.h"

// Where a variable keeps a token's value.
struct VARIABLE_BINDING {
  ByteView Name;  // UCS-2 at any alignment, without its terminator
  EFI_GUID Vendor;
  PCD_HII_ENTRY Entry;
};

struct TOKEN {
  PCD_TOKEN_WORD Word;
  ByteSpan Room;      // the value (of a variable's token, the default) at its largest
  size_t Size;        // how much of the room is in use
  ByteSpan SizeCell;  // where a pointer token's size is kept
  std::optional<VARIABLE_BINDING> Variable;
};

struct TOKEN_NAME {
  AsciiView Space;
  AsciiView Token;
};

class DatabasePart {
 public:
  // A part without tokens.
  constexpr DatabasePart() = default;

  // Memory is the part that is served and changed; SkuImage is a copy of it followed by its SKU records, or nothing.
  static Result<DatabasePart> Load(ByteSpan Memory, ByteView SkuImage);

  size_t TokenCount() const { return Header.TokenCount; }
  size_t ExtendedCount() const { return Header.ExtendedTokenCount; }
  size_t PlainCount() const { return TokenCount() - ExtendedCount(); }
  uint64_t InitialSku() const { return Header.CurrentSkuId; }
  bool HasNames() const { return Header.NameTableStart != 0; }
  bool HasSkuImage() const { return !SkuImage.empty(); }

  // Each by its index in this part.
  Result<TOKEN> Token(size_t Index) const;
  Result<TOKEN_NAME> Name(size_t Index) const;
  Result<EFI_GUID> Guid(size_t Index) const;
  PCD_EXTENDED_MAP_ENTRY ExtendedEntry(size_t Index) const;

  // The index of the first entry of a token space in the extended map, from Start on; with a number, of that token.
  std::optional<size_t> FindExtended(const EFI_GUID& Space, std::optional<size_t> Number, size_t Start = 0) const;

  Result<bool> ListsSku(uint64_t SkuId) const;

  // EFI_NOT_FOUND if there is no record for the SKU.
  Result<> ApplySkuRecord(uint64_t SkuId);

 private:
  template <class T>
  Result<T> TableEntry(size_t TableStart, size_t Index) const {
    return ReadAt<T>(Memory.first(Header.DatabaseLength), TableStart + Index * sizeof(T));
  }

  Result<ByteSpan> BytesIn(size_t Offset, size_t Size) const;
  Result<ByteReader> StringAt(size_t Offset) const;
  Result<VARIABLE_BINDING> Binding(size_t EntryOffset) const;
  Result<ByteSpan> RoomOf(const TOKEN& Token, size_t Size) const;
  Result<> VisitSkuRecords(auto Visit) const;
  Result<> CountSizeTableSlotsBefore();
  Result<> CheckTables() const;

  PCD_DATABASE_IMAGE Header{};
  ByteSpan Memory;
  ByteView SkuImage;
  Vector<uint16_t> SizeSlots;  // for each token, how many pointer tokens stand before it
};

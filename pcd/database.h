// The two parts as one database: local token numbers run from 1 through the PEI part and on through the DXE part.
#pragma once

#include "pcd/database_part.h"
#include "platform/uefi/pcd.h"

// The bytes that a firmware hands over.
struct DATABASE_SOURCES {
  Bytes DxeSection;
  ByteSpan PeiPart;  // empty without one
  ByteView PeiSkuImage;
};

class PcdDatabase {
 public:
  constexpr PcdDatabase() = default;

  // A damaged database is EFI_VOLUME_CORRUPTED.
  static Result<PcdDatabase> Load(DATABASE_SOURCES Sources);

  size_t TokenCount() const { return Pei.TokenCount() + Dxe.TokenCount(); }

  // Whether a token has only its local number, and no number in a token space.
  bool IsPlain(size_t LocalToken) const;

  // An unknown number is EFI_NOT_FOUND.
  Result<TOKEN> GetLocalTokenEntry(size_t LocalToken) const;

  // 0 for an unknown pair, and without a space.
  size_t FindLocalTokenNumber(const EFI_GUID* Space, size_t ExtendedToken) const;

  // Without a space, these take local numbers.
  Result<EFI_PCD_INFO> GetInfo(const EFI_GUID* Space, size_t Number) const;
  Result<> GetNextToken(const EFI_GUID* Space, size_t& Number) const;

  Result<> GetNextTokenSpace(const EFI_GUID*& Space) const;

  uint64_t Sku() const { return CurrentSkuId; }
  void SetSku(uint64_t SkuId);

 private:
  struct PLACE {
    const DatabasePart* Part;
    size_t Index;
  };

  Result<> LoadParts(const DATABASE_SOURCES& Sources);
  Result<> CollectTokenSpaceGuids(const DatabasePart& Part);
  Result<PLACE> PlaceOf(size_t LocalToken) const;
  std::optional<PCD_EXTENDED_MAP_ENTRY> FindExtended(const EFI_GUID& Space, std::optional<size_t> Number) const;
  Result<char*> BuildTokenName(size_t LocalToken, bool SpaceOnly) const;
  Result<> NextPlainToken(size_t& Number) const;
  Result<> ApplySkuDeltas(uint64_t SkuId);

  Bytes DxeSection;  // its tail holds the SKU records
  Bytes DxeMemory;
  DatabasePart Pei;
  DatabasePart Dxe;
  Vector<EFI_GUID> TokenSpaces;
  uint64_t CurrentSkuId = 0;
};

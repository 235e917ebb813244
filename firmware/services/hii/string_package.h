// The strings of one language in the HII database, indexed by their ids. Fonts are not kept.
#pragma once

#include "platform/base/bytes.h"

class StringPackage {
 public:
  // From a package's bytes; a malformed one is EFI_INVALID_PARAMETER.
  static Result<StringPackage> Parse(ByteView Package);
  static Result<StringPackage> Create(AsciiView Language, StringView LanguageName);

  AsciiView Language() const { return Languages.substr(0, Languages.find(';')); }
  AsciiView SecondaryLanguages() const;

  size_t LastId() const { return Strings.size(); }

  // The UCS-2 text with its terminator, at any alignment; no bytes if there is no such string.
  ByteView Get(size_t Id) const { return Id - 1 < Strings.size() ? Strings[Id - 1].Text : ByteView{}; }
  Result<> Set(size_t Id, StringView Text);

  // Appends the strings as they are now, as a package.
  Result<> Export(Bytes& List) const;

 private:
  struct STRING {
    ByteView Text;  // in Original, or else in Replacement
    Bytes Replacement;
  };

  Result<> IndexBlocks(ByteReader Blocks);
  Result<> IndexTexts(ByteReader& Blocks, uint8_t BlockType);
  Result<> IndexDuplicate(size_t Id);
  Result<> SkipIds(size_t Count);

  Bytes Original;       // the package as it was registered
  ByteView Header;      // in Original
  AsciiView Languages;  // in Original
  Vector<STRING> Strings;
};

#include "platform/base/language.h"

#include "platform/base/variable.h"

namespace {

AsciiView FindTagStartingWith(AsciiView Supported, AsciiView Range) {
  AsciiView Longer;
  while (!Supported.empty()) {
    AsciiView Tag = TakeField(Supported, ';');
    if (!EqualIgnoringAsciiCase(Tag.substr(0, Range.size()), Range)) continue;
    if (Tag.size() == Range.size()) return Tag;
    if (Tag[Range.size()] == '-' && Longer.empty()) Longer = Tag;
  }
  return Longer;
}

}  // namespace

AsciiView GetBestLanguage(AsciiView Supported, std::initializer_list<AsciiView> Wishes) {
  for (AsciiView Wish : Wishes) {
    for (AsciiView Range = TakeField(Wish, ';'); !Range.empty();) {
      if (AsciiView Tag = FindTagStartingWith(Supported, Range); !Tag.empty()) return Tag;
      size_t LastDash = Range.rfind('-');
      Range = Range.substr(0, LastDash == NotFound ? 0 : LastDash);
    }
  }
  return {};
}

AsciiView GetBestIso639Language(AsciiView Supported, std::initializer_list<AsciiView> Wishes) {
  constexpr size_t CodeLength = 3;
  for (AsciiView Wish : Wishes) {
    for (size_t Start = 0; Start + CodeLength <= Supported.size(); Start += CodeLength) {
      AsciiView Code = Supported.substr(Start, CodeLength);
      if (EqualIgnoringAsciiCase(Code, Wish.substr(0, CodeLength))) return Code;
    }
  }
  return {};
}

bool ListsLanguage(AsciiView Supported, AsciiView Language) {
  return !Language.empty() && FindTagStartingWith(Supported, Language).size() == Language.size();
}

Result<AsciiString> ReadPlatformLanguage() {
  auto Language = ReadAsciiVariable(u"PlatformLang");
  if (Language.Status() == EFI_NOT_FOUND) return AsciiString{};
  return Language;
}

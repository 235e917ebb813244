// Comparing, matching and converting names.
#include "firmware/host/collation.h"

#include "firmware/host/text.h"
#include "platform/uefi/collation.h"

namespace {

using PROTOCOL = EFI_UNICODE_COLLATION_PROTOCOL;

ptrdiff_t Compare(PROTOCOL*, const char16_t* First, const char16_t* Second) {
  for (;; ++First, ++Second) {
    ptrdiff_t Difference = *First == *Second ? 0 : UpperCaseOf(*First) - UpperCaseOf(*Second);
    if (Difference != 0 || *First == 0) return Difference;
  }
}

// A set is characters and ranges, such as "a-cx".
bool IsInSet(StringView Set, char16_t Upper) {
  while (!Set.empty()) {
    size_t Length = Set.size() >= 3 && Set[1] == u'-' ? 3 : 1;
    if (Upper >= UpperCaseOf(Set[0]) && Upper <= UpperCaseOf(Set[Length - 1])) return true;
    Set.remove_prefix(Length);
  }
  return false;
}

// How much of the pattern's start stands for this one character; 0 if it does not match.
size_t MatchCharacter(StringView Pattern, char16_t Character) {
  if (Pattern.empty()) return 0;
  if (Pattern[0] != u'[') return Pattern[0] == u'?' || UpperCaseOf(Pattern[0]) == UpperCaseOf(Character);
  size_t End = Pattern.find(u']');
  return End != NotFound && IsInSet(Pattern.substr(1, End - 1), UpperCaseOf(Character)) ? End + 1 : 0;
}

// Only the last '*' ever needs to take more, so no pattern takes exponential time.
bool Match(PROTOCOL*, const char16_t* Text, const char16_t* WholePattern) {
  StringView Pattern = WholePattern;
  StringView AfterStar;
  const char16_t* StarEnd = nullptr;
  while (*Text) {
    if (Pattern.starts_with(u'*')) {
      Pattern = AfterStar = Pattern.substr(1);
      StarEnd = Text;
    } else if (size_t Length = MatchCharacter(Pattern, *Text)) {
      Pattern.remove_prefix(Length);
      ++Text;
    } else if (StarEnd) {
      Pattern = AfterStar;
      Text = ++StarEnd;
    } else {
      return false;
    }
  }
  return Pattern.find_first_not_of(u'*') == NotFound;
}

template <char16_t (*Convert)(char16_t)>
void ConvertCase(PROTOCOL*, char16_t* Text) {
  for (; *Text; ++Text) *Text = Convert(*Text);
}

void FatToText(PROTOCOL*, size_t FatSize, const char* Fat, char16_t* Text) {
  for (; FatSize > 0 && *Fat; --FatSize) *Text++ = static_cast<uint8_t>(*Fat++);
  *Text = 0;
}

// Says whether a character had to be replaced.
bool TextToFat(PROTOCOL*, const char16_t* Text, size_t FatSize, char* Fat) {
  constexpr StringView Allowed = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$%'-_@~`!(){}^#&";
  bool Replaced = false;
  for (; *Text && FatSize > 0; ++Text) {
    if (*Text == u'.' || *Text == u' ') continue;
    bool Fits = Allowed.contains(ToUpper(*Text));
    Replaced |= !Fits;
    *Fat++ = Fits ? static_cast<char>(ToUpper(*Text)) : '_';
    --FatSize;
  }
  return Replaced;
}

constinit PROTOCOL English{Compare,   Match, ConvertCase<LowerCaseOf>, ConvertCase<UpperCaseOf>, FatToText,
                           TextToFat, "en"};

}  // namespace

Collation::Collation() { Published.Publish<PROTOCOL>(&English); }

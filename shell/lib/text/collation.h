// Comparing the names of commands, options, mappings and files: without regard to case, in the platform's language.
#pragma once

#include "platform/base/string.h"

// Chooses the collation that suits "PlatformLang". Where none does, any other serves, and this is EFI_UNSUPPORTED.
Result<> SelectPlatformCollation();

// Whether the firmware has any collation at all. Without one, only A to Z have a case and no pattern has wildcards.
bool HasCollation();

// Below, at or above zero, as Left sorts before, with or behind Right.
int CompareStringsIgnoringCase(StringView Left, StringView Right);

inline bool IsSameTextIgnoringCase(StringView Left, StringView Right) {
  return Left.size() == Right.size() && CompareStringsIgnoringCase(Left, Right) == 0;
}

inline bool StartsWithIgnoringCase(StringView Text, StringView Start) {
  return IsSameTextIgnoringCase(Text.substr(0, Start.size()), Start);
}

inline bool EndsWithIgnoringCase(StringView Text, StringView End) {
  return Text.size() >= End.size() && IsSameTextIgnoringCase(Text.substr(Text.size() - End.size()), End);
}

// The wildcards are '*', '?' and "[...]".
constexpr bool HasWildcards(StringView Pattern) { return Pattern.find_first_of(u"*?[") != NotFound; }
Result<bool> MatchesPattern(StringView Text, StringView Pattern);

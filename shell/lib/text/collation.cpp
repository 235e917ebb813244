// Chooses among the firmware's collations, and asks the chosen one.
#include "shell/lib/text/collation.h"

#include "platform/base/language.h"
#include "platform/base/protocol.h"
#include "platform/uefi/collation.h"

namespace {

// The protocol's first edition differs from the second only in how it names languages (EFI 1.10, 11.7).
constexpr EFI_GUID FirstEditionCollationGuid = "1D85CD7F-F43D-11D2-9A0C-0090273FC14D"_guid;
constexpr char16_t LastAsciiCharacter = 0x7F;

constinit EFI_UNICODE_COLLATION_PROTOCOL* Collation = nullptr;

Result<EFI_UNICODE_COLLATION_PROTOCOL*> FindPlatformCollation() {
  auto Language = TRY(ReadPlatformLanguage());
  auto Handles = TRY(HandlesWith(EFI_UNICODE_COLLATION_PROTOCOL::Guid));
  for (EFI_HANDLE Handle : Handles) {
    auto* Candidate = TRY(HandleProtocol<EFI_UNICODE_COLLATION_PROTOCOL>(Handle));
    if (!GetBestLanguage(ViewOf(Candidate->SupportedLanguages), {Language}).empty()) return Candidate;
  }
  return EFI_UNSUPPORTED;
}

// Nearly all names are ASCII, and a script compares several for each line: only other characters are worth a call.
int CompareCharacters(char16_t Left, char16_t Right) {
  if (!Collation || (Left | Right) <= LastAsciiCharacter) return ToUpper(Left) - ToUpper(Right);
  const char16_t First[] = {Left, 0}, Second[] = {Right, 0};
  ptrdiff_t Order = Collation->StriColl(Collation, First, Second);
  return (Order > 0) - (Order < 0);
}

}  // namespace

Result<> SelectPlatformCollation() {
  Collation = OrEmpty(FindPlatformCollation());
  if (Collation) return {};
  Collation = OrEmpty(LocateProtocol<EFI_UNICODE_COLLATION_PROTOCOL>());
  if (!Collation)
    Collation = static_cast<EFI_UNICODE_COLLATION_PROTOCOL*>(OrEmpty(LocateProtocol(FirstEditionCollationGuid)));
  return EFI_UNSUPPORTED;
}

bool HasCollation() { return Collation != nullptr; }

int CompareStringsIgnoringCase(StringView Left, StringView Right) {
  for (size_t Index = 0; Index < Left.size() && Index < Right.size(); ++Index) {
    if (Left[Index] == Right[Index]) continue;
    if (int Order = CompareCharacters(Left[Index], Right[Index])) return Order;
  }
  return (Left.size() > Right.size()) - (Left.size() < Right.size());
}

Result<bool> MatchesPattern(StringView Text, StringView Pattern) {
  if (Pattern == u"*") return true;
  if (!Collation || !HasWildcards(Pattern)) return IsSameTextIgnoringCase(Text, Pattern);
  TerminatedText TerminatedName, TerminatedPattern;
  TRY(TerminatedName.Assign(Text));
  TRY(TerminatedPattern.Assign(Pattern));
  return Collation->MetaiMatch(Collation, TerminatedName.CStr(), TerminatedPattern.CStr());
}

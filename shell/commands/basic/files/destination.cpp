// Finds out what a destination names.
#include "shell/commands/basic/files/destination.h"

#include "shell/lib/files/mappings.h"
#include "shell/lib/files/path.h"
#include "shell/lib/tolerate.h"

namespace {

Result<String> DestinationText(std::span<const StringView> Operands) {
  if (Operands.size() > 1) return NormalizedPath(TRY(CopyStringWithoutQuotes(Operands.back())));
  auto Current = QueryCurrentDirectory();
  if (Current.Status() == EFI_NOT_FOUND) return Refuse(Text::NoCurrentDirectory);
  return Current;
}

}  // namespace

// A separator at the end asks for a directory, even where there is none: no file is to be made under its name.
Result<String> DESTINATION::PathFor(const LISTED_FILE& Source) const {
  bool Inside = IsDirectory() || (Typed.View().ends_with(u'\\') && !Source.IsDirectory());
  return Inside ? JoinPath(Path, Source.FileName()) : String::From(TrimEnd(Path, u"\\"));
}

std::span<const StringView> SourcePatternsOf(const ParameterPackage& Arguments) {
  auto Operands = Arguments.Operands();
  return Operands.size() == 1 ? Operands : Operands.first(Operands.size() - 1);
}

Result<DESTINATION> ResolveDestination(const ParameterPackage& Arguments) {
  DESTINATION Destination{.Typed = TRY(DestinationText(Arguments.Operands()))};
  auto Path = ResolveTypedPath(Destination.Typed);
  if (Path.Status() == EFI_NOT_FOUND) return Destination;
  Destination.Path = TRY(Path);

  auto Matches = TRY(Tolerate(FindFilesMatchingPattern(Destination.Path)));
  if (Matches.empty()) {
    // As a pattern, a short name does not find its own file.
    Destination.Existing = TRY(Tolerate(LookUpFile(Destination.Path)));
    return Destination;
  }
  if (Matches.size() > 1) return Refuse(Text::DestinationAmbiguous, Destination.Typed);
  Destination.Path = std::move(Matches.front().FullName);
  Destination.Existing = std::move(Matches.front().Info);
  return Destination;
}

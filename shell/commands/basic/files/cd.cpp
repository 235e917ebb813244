// cd: shows or changes the current directory, on the current mapping.
#include "shell/commands/basic/files/entries.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/files/path.h"
#include "shell/lib/text/collation.h"

namespace {

Result<String> ResolveDirectory(StringView Typed, StringView Current) {
  auto Path = TRY(CopyStringWithoutQuotes(Typed));
  StringView Mapping = MappingNameOf(Path);
  if (!Mapping.empty() && !IsSameTextIgnoringCase(Mapping, MappingNameOf(Current)))
    return Fail(SHELL_NOT_FOUND, Text::NoMappingFound);
  // Here "fs0:dir" lies below the current directory.
  StringView Rest = Path.View().substr(Mapping.size());
  bool FromRoot = Rest.starts_with(u'\\') || Rest.starts_with(u'/');
  return FromRoot ? ResolveTypedPath(Path) : NormalizedPath(TRY(JoinPath(Current, Rest)));
}

Result<> ChangeDirectory(std::optional<StringView> Typed) {
  auto Current = QueryCurrentDirectory();
  if (Current.Status() == EFI_NOT_FOUND) return Fail(SHELL_NOT_FOUND, Text::NoCurrentDirectory);
  TRY(Current.Status());
  if (!Typed) {
    PrintFormatted(u"%s\r\n", *Current);
    return {};
  }

  auto Path = TRY(ResolveDirectory(*Typed, *Current));
  EFI_STATUS Status = CheckPathIsDirectory(Path).Status();
  if (Status == EFI_OUT_OF_RESOURCES) return Status;
  if (Failed(Status)) return Fail(SHELL_NOT_FOUND, Text::NotADirectory, Path);
  if (!SetCurrentDirectory(MappingNameOf(Path), PathOnVolume(Path)))
    return Fail(SHELL_NOT_FOUND, Text::DirectoryNotFound, Path);
  return {};
}

Result<SHELL_STATUS> CommandCd(const ParameterPackage& Arguments) {
  return ConcludeCommand(ChangeDirectory(Arguments.GetPositionalParameter(1)));
}

}  // namespace

extern const COMMAND CdCommand{.Name = u"cd", .Handler = CommandCd, .Manual = Text::CdManual, .MaxOperands = 1};

// cp: copies files, and whole trees, to a file or into a directory.
#include "shell/commands/basic/files/copy.h"
#include "shell/commands/basic/files/destination.h"
#include "shell/commands/basic/files/identity.h"
#include "shell/lib/files/path.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-r"}, {u"-q"}};

// All that can be refused before anything is copied.
Result<> CheckSources(const FileList& Sources, const DESTINATION& Destination, bool Recursive) {
  if (Destination.IsReadOnly()) return Fail(SHELL_ACCESS_DENIED, Text::CpReadOnly);
  if (Sources.size() > 1 && !Destination.IsDirectory()) return Refuse(Text::NotADirectory, Destination.Name());
  if (Sources.FindIf([](const LISTED_FILE& Source) { return Source.IsDirectory(); })) {
    if (!Recursive) return Refuse(Text::CpNeedsRecursion);
    if (!Destination.IsDirectory()) return Refuse(Text::NotADirectory, Destination.Name());
  }
  return Destination.Path.empty() ? Refuse(Text::DirectoryNotFound, Destination.Name()) : EFI_SUCCESS;
}

Result<> CheckAncestorDirectories(StringView Path) {
  StripLastPathItem(Path);
  return CheckPathIsDirectory(Path);
}

Result<> CheckTarget(const LISTED_FILE& Source, StringView Target) {
  EFI_STATUS Above = CheckAncestorDirectories(Target).Status();
  if (Above == EFI_OUT_OF_RESOURCES) return Above;
  if (Failed(Above)) return Fail(SHELL_DEVICE_ERROR, Text::CpNoSuchPath, Target);
  if (Source.IsDirectory() && TRY(IsAtOrBelow(Source.FullName, Target))) return Refuse(Text::CpIntoParent);
  if (TRY(IsAtOrBelow(Target, Source.FullName))) return Refuse(Text::CopyOntoItself);
  return {};
}

Result<> CopyFilesToDestination(const ParameterPackage& Arguments) {
  auto Destination = TRY(ResolveDestination(Arguments));
  auto Sources = TRY(CollectNamedFiles(SourcePatternsOf(Arguments)));
  TRY(CheckSources(Sources, Destination, Arguments.IsOptionPresent(u"-r")));

  OverwriteQuestion Overwrite{ShellProtocol->BatchIsActive() || Arguments.IsOptionPresent(u"-q")};
  for (const LISTED_FILE& Source : Sources) {
    auto Target = TRY(Destination.PathFor(Source));
    TRY(CheckTarget(Source, Target));
    TRY(CopyOneItem(Source, Target, Overwrite));
  }
  PrintHiiMessage(Text::TransferDone);
  return {};
}

Result<SHELL_STATUS> CommandCp(const ParameterPackage& Arguments) {
  return ConcludeCommand(CopyFilesToDestination(Arguments));
}

}  // namespace

extern const COMMAND CpCommand{
    .Name = u"cp",
    .Handler = CommandCp,
    .Manual = Text::CpManual,
    .Options = Options,
    .MinOperands = 1,
};

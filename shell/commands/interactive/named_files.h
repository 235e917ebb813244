// The walk over the files that a command's operands name, which touch and type share.
#pragma once

#include "shell/commands/interactive/set.h"
#include "shell/lib/files/file_list.h"
#include "shell/lib/text/collation.h"

// Calls `Result<> Visit(const LISTED_FILE&, StringView Pattern)` for each file that a pattern matches; Visit reports
// its own failures. After a failure that pattern's files are finished, and later patterns are only checked. A pattern
// that matches nothing is reported with NoMatch, and ends the walk.
Result<SHELL_STATUS> VisitNamedFiles(std::span<const StringView> Patterns, uint64_t Mode, MESSAGE NoMatch, auto Visit) {
  EFI_STATUS Status = EFI_SUCCESS;
  for (StringView Pattern : Patterns) {
    auto Files = OpenFilesMatchingPattern(Pattern, Mode);
    if (IsExecutionBreakRequested()) return SHELL_ABORTED;
    if (Files.Status() == EFI_OUT_OF_RESOURCES) return SHELL_OUT_OF_RESOURCES;
    if (!Files) return Fail(SHELL_NOT_FOUND, NoMatch, Pattern);
    if (Failed(Status)) continue;
    for (const LISTED_FILE& Entry : *Files) {
      if (auto Visited = Visit(Entry, Pattern); !Visited) Status = Visited.Status();
      if (IsExecutionBreakRequested()) return SHELL_ABORTED;
    }
  }
  return ToShellStatus(Status);
}

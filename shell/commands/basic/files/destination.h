// The last operand of cp and mv, and the path that it gives each source.
#pragma once

#include "shell/commands/basic/files/entries.h"

struct DESTINATION {
  String Typed;       // normalised
  String Path;        // no text for a relative one where there is no current directory
  FileInfo Existing;  // empty where nothing has that name

  bool IsDirectory() const { return Existing && Existing.IsDirectory(); }
  bool IsReadOnly() const { return Existing && (Existing->Attribute & EFI_FILE_READ_ONLY); }

  // As the messages about it show it.
  StringView Name() const { return Existing ? Path : Typed; }

  Result<String> PathFor(const LISTED_FILE& Source) const;
};

// All operands but the last; or the only one, whose destination is then the current directory.
std::span<const StringView> SourcePatternsOf(const ParameterPackage& Arguments);

// The destination may be a pattern. One with several matches is reported, as is the lack of any destination.
Result<DESTINATION> ResolveDestination(const ParameterPackage& Arguments);

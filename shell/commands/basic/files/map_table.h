// The table that map prints: each device that has a name, with its other names and its device path.
#pragma once

#include "shell/commands/basic/set.h"

// A device is shown if it has the name asked for, or, where none is, a name of a kind asked for; or if it has the type.
struct MAP_QUERY {
  bool Verbose = false;
  bool Consistent = false;
  bool Normal = false;  // "FS0:", "BLK0:" and their like
  bool StandardFormat = false;
  std::optional<StringView> Name{};  // a pattern, with or without its ':'
  std::optional<StringView> Type{};
  bool Header = true;
};

// Finding nothing is reported, but is no failure.
Result<> PrintMappingTable(const MAP_QUERY& Query);

// The first item of a list like "FS0:;HD0b:" that matches a pattern; no text where none does.
Result<StringView> MatchInSemicolonList(StringView List, StringView Pattern);

// With a ':' at its end.
Result<String> CompleteMapName(StringView Name);

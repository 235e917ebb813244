// What the commands that steer a script share: finding the line at the other end of a block, and their complaints.
#pragma once

#include "shell/commands/scripting/set.h"
#include "shell/lib/script.h"

using WordList = std::span<const StringView>;

enum class DIRECTION : ptrdiff_t { Previous = -1, Next = 1 };

// A walk through a script's lines that passes over nested blocks. Its keywords are named as the walk meets them: going
// back, "endif" opens a block and "if" closes it.
struct BLOCK_SEARCH {
  DIRECTION Direction;
  StringView Open;
  StringView Close;
};

inline constexpr BLOCK_SEARCH DownThroughLoops{DIRECTION::Next, u"for", u"endfor"};
inline constexpr BLOCK_SEARCH UpThroughLoops{DIRECTION::Previous, u"endfor", u"for"};

// The nearest line beyond Start that begins with one of the targets and lies in no nested block.
std::optional<size_t> FindScriptLine(const RUNNING_SCRIPT& Script, size_t Start, const BLOCK_SEARCH& Search,
                                     std::initializer_list<StringView> Targets);

// The line that closes the block in which the current line stands.
inline std::optional<size_t> FindMatchingScriptLine(const RUNNING_SCRIPT& Script, const BLOCK_SEARCH& Search) {
  return FindScriptLine(Script, Script.CurrentLine, Search, {Search.Close});
}

// Refuses a command outside a script, under the given name or else its own.
Result<> RequireScriptAs(StringView Name);
inline Result<> RequireScript() { return RequireScriptAs(RunningCommandName()); }

size_t CurrentLineNumber();

// Reports that the statement on the current line lacks its counterpart, and gives the error that ends the command.
[[nodiscard]] EFI_STATUS FailUnmatched(SHELL_STATUS Status, StringView Missing, StringView Statement);

// Printing to the running command's standard output. Formats are those of platform/base/format.h, and the formatted
// text may hold colour codes, which keep the background and hold until the print ends:
//
//   %H white   %E yellow   %B light blue   %V light green   %N as when the print began   ^% a percent sign
//
// A command need not look at a print's status: output that is lost, as on a full volume, fails the command.
#pragma once

#include "platform/base/format.h"
#include "shell/lib/hii_package.h"

// A print is cut to this many characters.
inline constexpr size_t MaxPrintLength = 7999;

// As it is, whatever its length and its percent signs.
EFI_STATUS WriteToStandardOutput(StringView Text);

EFI_STATUS PrintWithColorCodes(ANY_TEXT Pattern, FormatArguments Arguments);
EFI_STATUS PrintWithColorCodes(MESSAGE Message, FormatArguments Arguments);

EFI_STATUS PrintFormatted(ANY_TEXT Pattern, const auto&... Values) {
  return PrintWithColorCodes(Pattern, PackArguments(Values...));
}

EFI_STATUS PrintHiiMessage(MESSAGE Message, const auto&... Values) {
  return PrintWithColorCodes(Message, PackArguments(Values...));
}

// For a print at a given place on the console.
void MoveCursor(size_t Column, size_t Row);
void MoveCursorToLineStart();

// Prints sections ("NAME,SYNOPSIS"; none for all) of a manual page; as a summary, on one line behind the name.
Result<> ShowCommandHelp(StringView Command, StringView Sections, bool Summary);

// Why output was lost since the last call, or EFI_SUCCESS.
EFI_STATUS TakeLostOutputStatus();

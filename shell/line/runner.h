// The one road by which the Shell runs a line of text, be it typed, read from a script, given as a start option or
// to Execute, or one side of a pipe.
#pragma once

#include "platform/base/string.h"

class MemoryFile;

// The pipes that a line stands between.
struct PIPE_ENDS {
  MemoryFile* InFile = nullptr;
  MemoryFile* OutFile = nullptr;
};

// Reports its own errors. ExitCode, when given, receives what the command, image or script ended with, and is left
// alone by a line that runs nothing.
EFI_STATUS ExecuteOneCommandLine(StringView CommandLine, EFI_STATUS* ExitCode = nullptr, PIPE_ENDS Pipes = {});

// Sets "lasterror".
void RecordLastErrorStatus(uint64_t Value);

// Reports a line's status if it is an error, with the line's number when it is a script's, and passes it on.
EFI_STATUS ReportLineError(EFI_STATUS Status);

// True from the line that nests too deeply until the outermost line ends: every script in between must stop.
bool IsNestingExhausted();

enum class COMMAND_KIND { Internal, Script, File, Mapping, NotFound };

struct COMMAND_WORD {
  String Name;
  COMMAND_KIND Kind = COMMAND_KIND::NotFound;
  String Path;  // of a script or an image
};

// The first word of an expanded line, and what it names.
Result<COMMAND_WORD> ClassifyCommandWord(StringView Line);

// Prints that the word names nothing, and records that in "lasterror" and ExitCode.
void ReportUnknownCommand(StringView Name, EFI_STATUS* ExitCode);

// Pointing the standard streams, and the system table's consoles, at files, variables and pipes while a command runs.
#pragma once

#include "shell/console/system_consoles.h"
#include "shell/lib/files/files.h"
#include "shell/line/redirection_syntax.h"
#include "shell/line/runner.h"
#include "shell/streams/memory_file.h"
#include "shell/streams/text_streams.h"

// At its end it closes what it opened and puts everything back, also after a failure half way.
class Redirections {
 public:
  Redirections();
  Redirections(const Redirections&) = delete;
  ~Redirections();

  // Gives the line without its redirections, or prints why it cannot.
  Result<StringView> ApplyRedirections(StringView Line, PIPE_ENDS Pipes);

 private:
  Result<> Apply(const REDIRECTED_LINE& Line, PIPE_ENDS Pipes);
  Result<> RedirectError(const REDIRECTION& Target);
  Result<> RedirectOutput(const REDIRECTION& Target);
  Result<> RedirectInput(const REDIRECTION& Source);
  Result<> SendOutputTo(EFI_FILE_PROTOCOL* Target);
  Result<> TakeKeysFrom(EFI_FILE_PROTOCOL* Source, size_t CharacterSize = sizeof(char16_t));

  // Each group uses the one above it, and so goes first.
  EFI_SHELL_PARAMETERS_PROTOCOL Saved;

  ShellFile InputFile;
  ShellFile OutputFile;
  ShellFile ErrorFile;

  Owned<FileTextInput> InputConsole;
  Owned<FileTextOutput> OutputConsole;
  Owned<FileTextOutput> ErrorConsole;

  ConInReplacement ConIn;
  ConOutReplacement ConOut;
  StdErrReplacement StdErr;
};

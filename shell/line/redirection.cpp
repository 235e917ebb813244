// Checks the targets of a line, opens them, and makes them the streams and consoles.
#include "shell/line/redirection.h"

#include "shell/core_messages.h"
#include "shell/lib/environment.h"
#include "shell/lib/text/print.h"
#include "shell/lib/tolerate.h"
#include "shell/state.h"
#include "shell/streams/ascii_file.h"
#include "shell/streams/console_files.h"
#include "shell/streams/variable_file.h"

namespace {

// Text must not be appended to a file that holds the other encoding.
Result<> CheckEncoding(const REDIRECTION& Target) {
  auto Existing = TRY(Tolerate(OpenFileByPathText(Target.FileName)));
  if (!Existing || TestDirectoryHandle(Existing)) return {};  // opening it for writing will tell
  char16_t First = 0;
  if (TRY(Existing.Read(WritableBytesOf(First))) == 0) return {};
  return (First == ByteOrderMark) == Target.Ascii ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
}

Result<> CheckOutputTarget(const REDIRECTION& Target) {
  if (!Target.VariableName.empty() && !TRY(IsShellVariableVolatile(Target.VariableName))) return EFI_INVALID_PARAMETER;
  if (!Target.FileName.empty() && Target.Append) return CheckEncoding(Target);
  return {};
}

Result<> CheckCombination(const REDIRECTED_LINE& Line, PIPE_ENDS Pipes) {
  if ((Pipes.InFile && Line.Input.IsSet()) || (Pipes.OutFile && Line.Output.IsSet())) return EFI_INVALID_PARAMETER;
  // It reconnects the consoles, which must be the real ones for that.
  bool OutputReplaced = Line.Output.IsSet() || Line.Error.IsSet() || Pipes.OutFile;
  if (OutputReplaced && Line.Command.contains(u"connect -r")) return EFI_INVALID_PARAMETER;
  TRY(CheckOutputTarget(Line.Error));
  return CheckOutputTarget(Line.Output);
}

Result<ShellFile> WrapIfAscii(ShellFile Opened, const REDIRECTION& Target) {
  if (!Target.Ascii) return Opened;
  return CreateAsciiFileWrapper(std::move(Opened));
}

// An old file goes unless it is appended to. A directory is never taken for one.
Result<> MakeWayFor(const REDIRECTION& Target) {
  auto Old = OpenFileByPathText(Target.FileName, OpenToWrite);
  if (Old.Status() == EFI_NOT_FOUND) return {};
  TRY(Old.Status());
  if (Old->Get() == NullDeviceFile) return {};
  if (TRY(Old->Info()).IsDirectory()) return EFI_ACCESS_DENIED;
  return Target.Append ? Result<>{} : Old->Delete();
}

Result<ShellFile> OpenOutputFile(const REDIRECTION& Target) {
  TRY(MakeWayFor(Target));
  auto Opened = TRY(OpenFileByPathText(Target.FileName, OpenToCreate));
  if (Opened.Get() == NullDeviceFile) return Opened;
  uint64_t Size = Target.Append ? TRY(Opened.Info())->FileSize : 0;
  if (Size > 0) {
    TRY(Opened.SetPosition(Size));
  } else if (!Target.Ascii) {
    TRY(Opened.Write(BytesOf(ByteOrderMark)));
  }
  return WrapIfAscii(std::move(Opened), Target);
}

Result<ShellFile> OpenOutput(const REDIRECTION& Target) {
  if (Target.VariableName.empty()) return OpenOutputFile(Target);
  auto Variable = TRY(CreateVariableFile(Target.VariableName));
  if (!Target.Append) {
    auto Deleted = StoreShellVariable(Target.VariableName, {}, /*Volatile=*/true);
    if (Deleted.Status() != EFI_NOT_FOUND) TRY(Deleted);
  }
  return Variable;
}

}  // namespace

Redirections::Redirections() : Saved(ShellState.OwnParameters) {}

Redirections::~Redirections() {
  auto& Parameters = ShellState.OwnParameters;
  Parameters.StdIn = Saved.StdIn;
  Parameters.StdOut = Saved.StdOut;
  Parameters.StdErr = Saved.StdErr;
}

Result<StringView> Redirections::ApplyRedirections(StringView Line, PIPE_ENDS Pipes) {
  auto Parsed = ParseRedirections(Line);
  Result<> Applied = Parsed ? Apply(*Parsed, Pipes) : Parsed.Status();
  if (Applied) return Trim(Parsed->Command);
  PrintHiiMessage(Parsed.Status() == EFI_NOT_FOUND ? CoreText::RedundantRedirection : CoreText::RedirectionFailed);
  return Applied.Status();
}

Result<> Redirections::Apply(const REDIRECTED_LINE& Line, PIPE_ENDS Pipes) {
  TRY(CheckCombination(Line, Pipes));
  // An image that prints through ConOut feeds the pipe too.
  if (Pipes.OutFile) TRY(SendOutputTo(Pipes.OutFile));
  if (Pipes.InFile) {
    ShellState.OwnParameters.StdIn = Pipes.InFile;
    TRY(TakeKeysFrom(Pipes.InFile, Pipes.InFile->IsUnicode() ? sizeof(char16_t) : sizeof(char)));
  }
  // Input first: a source that is missing must not cost the old content of an output file.
  if (Line.Input.IsSet()) TRY(RedirectInput(Line.Input));
  if (Line.Error.IsSet()) TRY(RedirectError(Line.Error));
  if (Line.Output.IsSet()) TRY(RedirectOutput(Line.Output));
  return {};
}

Result<> Redirections::RedirectError(const REDIRECTION& Target) {
  ErrorFile = TRY(OpenOutput(Target));
  ErrorConsole =
      TRY(CreateFileTextOutput(ErrorFile.Get(), SystemTable->StdErr ? SystemTable->StdErr : SystemTable->ConOut));
  ShellState.OwnParameters.StdErr = ErrorFile.Get();
  StdErr.Replace(ErrorConsole.Get(), ErrorConsole->Handle());
  return {};
}

Result<> Redirections::RedirectOutput(const REDIRECTION& Target) {
  OutputFile = TRY(OpenOutput(Target));
  return SendOutputTo(OutputFile.Get());
}

Result<> Redirections::SendOutputTo(EFI_FILE_PROTOCOL* Target) {
  OutputConsole = TRY(CreateFileTextOutput(Target, SystemTable->ConOut));
  ShellState.OwnParameters.StdOut = Target;
  ConOut.Replace(OutputConsole.Get(), OutputConsole->Handle());
  return {};
}

Result<> Redirections::RedirectInput(const REDIRECTION& Source) {
  if (Source.VariableName.empty()) {
    InputFile = TRY(WrapIfAscii(TRY(OpenFileByPathText(Source.FileName)), Source));
  } else {
    auto Variable = ReadStoredShellVariable(Source.VariableName);
    if (Variable.Status() == EFI_NOT_FOUND) return EFI_INVALID_PARAMETER;
    TRY(Variable.Status());
    InputFile = TRY(CreateVariableFile(Source.VariableName));
  }
  ShellState.OwnParameters.StdIn = InputFile.Get();
  return TakeKeysFrom(InputFile.Get());
}

Result<> Redirections::TakeKeysFrom(EFI_FILE_PROTOCOL* Source, size_t CharacterSize) {
  InputConsole = TRY(CreateFileTextInput(Source, CharacterSize));
  ConIn.Replace(InputConsole.Get(), InputConsole->Handle());
  return {};
}

// Classifies the first word of a line, and hands the line to a command, a script or an image.
#include "shell/line/runner.h"

#include "shell/core_messages.h"
#include "shell/lib/environment.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/files/path.h"
#include "shell/lib/registry.h"
#include "shell/lib/script.h"
#include "shell/lib/text/collation.h"
#include "shell/line/arguments.h"
#include "shell/line/expansion.h"
#include "shell/line/pipes.h"
#include "shell/line/redirection.h"
#include "shell/line/script_runner.h"
#include "shell/protocol/execute.h"
#include "shell/state.h"

namespace {

// Each script, and each side of a pipe, is one level more. A firmware need not give an image over 128 KiB of stack.
constexpr size_t MaxNesting = 64;

constinit size_t Nesting = 0;
constinit bool NestingExhausted = false;

constexpr StringView ScriptExtension = u".NSH";
constexpr StringView CommandExtensions[] = {u"", ScriptExtension, u".EFI"};
constexpr StringView ScriptKeywords[] = {u"for", u"endfor", u"if", u"else", u"endif", u"goto"};

bool IsScriptKeyword(StringView Name) {
  for (StringView Keyword : ScriptKeywords)
    if (IsSameTextIgnoringCase(Name, Keyword)) return true;
  return false;
}

Result<String> FindCommandFileWithExtensions(StringView Name) {
  for (StringView Extension : CommandExtensions) {
    auto Path = FindFileInSearchPath(TRY(Concatenate({Name, Extension})));
    if (Path || Path.Status() == EFI_OUT_OF_RESOURCES) return Path;
  }
  return EFI_NOT_FOUND;
}

void RecordResult(EFI_STATUS Code, EFI_STATUS* ExitCode, bool SetsLastError = true) {
  if (ExitCode) *ExitCode = Code;
  if (SetsLastError) RecordLastErrorStatus(static_cast<uint32_t>(Code));
}

Result<SHELL_STATUS> CallHandler(StringView Name, EFI_STATUS* ExitCode) {
  if (auto* Registered = FindInternalCommand(Name)) {
    SHELL_STATUS Outcome = RunCommand(*Registered->Command, *Registered->Set);
    RecordResult(ToEfiStatus(Outcome), ExitCode, Registered->Command->SetsLastError);
    // Nothing else would tell that such a command did not do its work.
    if (Outcome == SHELL_OUT_OF_RESOURCES && !Registered->Command->SetsLastError) return EFI_OUT_OF_RESOURCES;
    return Outcome;
  }
  auto* Dynamic = LookUpDynamicCommand(Name);
  if (!Dynamic) return EFI_NOT_FOUND;
  SHELL_STATUS Outcome = Dynamic->Handler(Dynamic, SystemTable, ShellParameters, ShellProtocol);
  RecordResult(ToEfiStatus(Outcome), ExitCode);
  return Outcome;
}

Result<Vector<String>> SplitInternalCommandLine(StringView Line) {
  if (!Line.contains(u'#')) return SplitCommandLine(Line, /*StripQuotes=*/true);
  auto Copy = TRY(String::From(Line));
  RemoveEscapesOf(Copy, u'#');
  return SplitCommandLine(Copy, /*StripQuotes=*/true);
}

// A command's failure is told by "lasterror". The line fails only where a script cannot go on behind it.
Result<> RunInternalCommand(StringView Name, StringView Line, EFI_STATUS* ExitCode) {
  ArgumentScope Arguments{ShellState.OwnParameters};
  TRY(Arguments.Set(TRY(SplitInternalCommandLine(Line))));
  SHELL_STATUS Outcome = TRY(CallHandler(Name, ExitCode));
  if (Outcome == SHELL_SUCCESS || GetExitLatch().ExitRequested) return {};
  bool EndsScript = IsScriptKeyword(Name) || (GetActiveScript() && Outcome == SHELL_ABORTED);
  return EndsScript ? EFI_ABORTED : EFI_SUCCESS;
}

Result<> RunImage(StringView Path, StringView Line, EFI_STATUS* ExitCode) {
  EFI_STATUS ImageStatus = EFI_SUCCESS;
  auto Launched = ExecuteImageByDevicePath(ThisImage, TRY(ToDevicePath(Path)), Line, nullptr, &ImageStatus);
  RepublishCurrentDirectory();
  RecordResult(Launched ? ImageStatus : Launched.Status(), ExitCode);
  return Launched;
}

Result<> Dispatch(const COMMAND_WORD& Word, StringView Line, EFI_STATUS* ExitCode) {
  if (Word.Kind == COMMAND_KIND::Internal) return RunInternalCommand(Word.Name, Line, ExitCode);
  if (Word.Kind == COMMAND_KIND::Script) return RunScriptByName(Word.Path, Line, ExitCode);
  return RunImage(Word.Path, Line, ExitCode);
}

// The report comes while the streams are still redirected.
EFI_STATUS RunRedirected(const COMMAND_WORD& Word, StringView Line, EFI_STATUS* ExitCode, PIPE_ENDS Pipes) {
  Redirections Streams;
  auto Command = Streams.ApplyRedirections(Line, Pipes);
  return ReportLineError(Command ? Dispatch(Word, *Command, ExitCode).Status() : Command.Status());
}

EFI_STATUS ChangeMapping(StringView Name) {
  EFI_STATUS Status = SetCurrentDirectory(Name).Status();
  if (Failed(Status)) PrintHiiMessage(CoreText::InvalidMapping, Name);
  return Status;
}

// The command may have removed it, or the user the medium.
Result<> DropVanishedDirectory() {
  auto Directory = TRY(QueryCurrentDirectory());
  TRY(Directory.Append(u'\\'));
  EFI_STATUS Status = OpenFileByPathText(Directory).Status();
  if (Failed(Status) && Status != EFI_OUT_OF_RESOURCES) ClearCurrentMapping();
  return {};
}

EFI_STATUS RunExpandedLine(StringView Line, EFI_STATUS* ExitCode, PIPE_ENDS Pipes) {
  if (HasUnquotedPipe(Line)) return RunPipeLine(Line, Pipes.InFile, ExitCode);
  auto Word = ClassifyCommandWord(Line);
  if (!Word) return ReportLineError(Word.Status());
  Finally CheckDirectory{DropVanishedDirectory};
  if (Word->Kind == COMMAND_KIND::Mapping) return ChangeMapping(Word->Name);
  if (Word->Kind != COMMAND_KIND::NotFound) return RunRedirected(*Word, Line, ExitCode, Pipes);
  ReportUnknownCommand(Word->Name, ExitCode);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ExecuteOneCommandLine(StringView CommandLine, EFI_STATUS* ExitCode, PIPE_ENDS Pipes) {
  StringView Text = Trim(CutComment(CommandLine));
  if (Text.empty()) return EFI_SUCCESS;
  NestingExhausted |= Nesting == MaxNesting;
  if (NestingExhausted) return EFI_OUT_OF_RESOURCES;

  ++Nesting;
  auto Line = ExpandCommandLine(Text);
  EFI_STATUS Status = Line ? RunExpandedLine(*Line, ExitCode, Pipes) : ReportLineError(Line.Status());
  // The outermost line reports it, as the output of those within may lead into a pipe.
  if (--Nesting == 0 && std::exchange(NestingExhausted, false))
    RecordResult(ReportLineError(EFI_OUT_OF_RESOURCES), ExitCode);
  return Status;
}

void RecordLastErrorStatus(uint64_t Value) {
  std::array<char16_t, 20> Text;
  Ignore(StoreShellVariable(u"lasterror", FormatInto(Text, "0x%Lx", Value), /*Volatile=*/true));
}

EFI_STATUS ReportLineError(EFI_STATUS Status) {
  if (!Failed(Status)) return Status;
  auto* Script = GetActiveScript();
  EFI_STATUS Printed =
      Script && Script->CurrentLine < Script->Lines.size()
          ? PrintHiiMessage(CoreText::ScriptError, Status, Script->Lines[Script->CurrentLine].LineNumber)
          : PrintHiiMessage(CoreText::CommandError, Status);
  // Fetching a message takes memory, and the bare status takes none.
  if (Failed(Printed) && Status == EFI_OUT_OF_RESOURCES) PrintFormatted("%r\r\n", Status);
  return Status;
}

bool IsNestingExhausted() { return NestingExhausted; }

Result<COMMAND_WORD> ClassifyCommandWord(StringView Line) {
  auto Name = TakeNextArgument(Line, /*StripQuotes=*/true);
  if (!Name && Name.Status() != EFI_OUT_OF_RESOURCES) return COMMAND_WORD{.Name = TRY(String::From(Line))};
  COMMAND_WORD Word{.Name = TRY(Name)};
  StringView Text = Word.Name;
  if (IsCommandRegistered(Text)) {
    Word.Kind = COMMAND_KIND::Internal;
  } else if (Text.ends_with(u':')) {
    if (!Text.contains(u' ') && MappingNameOf(Text) == Text) Word.Kind = COMMAND_KIND::Mapping;
  } else if (auto Path = FindCommandFileWithExtensions(Text); Path.Status() != EFI_NOT_FOUND) {
    Word.Path = TRY(Path);
    bool IsScript = Word.Path.size() > ScriptExtension.size() && EndsWithIgnoringCase(Word.Path, ScriptExtension);
    Word.Kind = IsScript ? COMMAND_KIND::Script : COMMAND_KIND::File;
  }
  return Word;
}

void ReportUnknownCommand(StringView Name, EFI_STATUS* ExitCode) {
  PrintHiiMessage(CoreText::NotRecognized, Name);
  RecordResult(EFI_NOT_FOUND, ExitCode);
}

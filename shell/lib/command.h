// What a built-in command is, and the start that all of them share. A command is one file in its set's folder, with its
// messages and its manual page beside it, and one row in the set's set.cpp:
//
//   #include "shell/commands/basic/set.h"
//
//   namespace {
//   constexpr COMMAND_OPTION Options[] = {{u"-q"}, {u"-n", OPTION_VALUE}};
//
//   Result<SHELL_STATUS> CommandLook(const ParameterPackage& Arguments) {
//     StringView Name = Arguments.Operands()[0];
//     if (!CheckPathIsFile(Name)) return Fail(SHELL_NOT_FOUND, Text::FileNotFound, Name);
//     PrintHiiMessage(Text::LookFound, TRY(MakeAbsolutePath(Name)));
//     return SHELL_SUCCESS;
//   }
//   }  // namespace
//
//   extern const COMMAND LookCommand{.Name = u"look", .Handler = CommandLook, .Manual = Text::LookManual,
//                                    .Options = Options, .MinOperands = 1, .MaxOperands = 1};
#pragma once

#include "shell/lib/binding.h"
#include "shell/lib/parameters.h"
#include "shell/lib/text/print.h"

enum class PARSING : uint8_t {
  Options,
  OptionsAndNegativeNumbers,  // "-5" and "+5" are values
  None,                       // every word is positional, just as it was typed
};

struct COMMAND {
  StringView Name;

  // An error, such as one that TRY passes on, ends the command with the like-named SHELL_STATUS and prints nothing.
  // A handler never has to answer "-?": a line that holds it has become a call of help.
  Result<SHELL_STATUS> (*Handler)(const ParameterPackage& Arguments);
  MESSAGE Manual;

  // A flag that is not listed, or a count of operands outside the bounds, is refused with the set's message.
  std::span<const COMMAND_OPTION> Options;
  size_t MinOperands = 0;
  size_t MaxOperands = SIZE_MAX;
  PARSING Parsing = PARSING::Options;

  // A check that comes before the arguments are looked at; its error ends the command.
  Result<> (*Precondition)() = nullptr;
  bool SetsLastError = true;
};

struct COMMAND_ALIAS {
  StringView Alias;
  StringView CommandText;
};

// Commands that share a package of messages.
struct COMMAND_SET {
  EFI_GUID PackageListGuid;
  MESSAGE_SET* Messages;
  StringView ManFileName = u"ShellCommands";
  uint32_t MinimumSupportLevel = 0;
  std::span<const COMMAND* const> Commands;
  std::span<const COMMAND_ALIAS> Aliases;

  // The sets word these differently.
  MESSAGE UnknownFlag;
  MESSAGE TooFewArguments;
  MESSAGE TooManyArguments;
};

constexpr SHELL_STATUS ToShellStatus(EFI_STATUS Status) {
  return SHELL_STATUS{std::to_underlying(Status) & ~EFI_ERROR_BIT};
}

constexpr EFI_STATUS ToEfiStatus(SHELL_STATUS Status) {
  return Status == SHELL_SUCCESS ? EFI_SUCCESS : EFI_STATUS{std::to_underlying(Status) | EFI_ERROR_BIT};
}

// Parses the words in ShellParameters and calls the handler.
SHELL_STATUS RunCommand(const COMMAND& Command, const COMMAND_SET& Set);

// As its set spells it, not as it was typed.
StringView RunningCommandName();

// Whether the user pressed Ctrl-C or quit at a page break. Once a command was told so, it is told so until it ends;
// outside a command a break is reported once.
bool IsExecutionBreakRequested();

// Prints a message whose first argument is the running command's name: `Report(Text::FileNotFound, Name)`.
void Report(MESSAGE Message, const auto&... Values) { PrintHiiMessage(Message, RunningCommandName(), Values...); }

// Reports, and gives the error that ends the command with a status. Any function that returns a Result can return it.
[[nodiscard]] EFI_STATUS Fail(SHELL_STATUS Status, MESSAGE Message, const auto&... Values) {
  Report(Message, Values...);
  return ToEfiStatus(Status);
}

// The same with SHELL_INVALID_PARAMETER.
[[nodiscard]] EFI_STATUS Refuse(MESSAGE Message, const auto&... Values) {
  return Fail(SHELL_INVALID_PARAMETER, Message, Values...);
}

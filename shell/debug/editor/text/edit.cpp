// edit: the full-screen text editor.
#include "shell/debug/editor/files.h"
#include "shell/debug/editor/text/text_editor.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/files/path.h"

namespace {

// Where there is none, the first file system that "path" names serves.
void EnsureCurrentDirectory() {
  // Any other outcome, a different error included, leaves the current directory as it is.
  if (QueryCurrentDirectory().Status() != EFI_NOT_FOUND) return;
  for (StringView Rest = ViewOf(ShellProtocol->GetEnv(u"path")); !Rest.empty();) {
    // With "fs0:\tools;fs1:\" the mapping of the first field is tried, and that of the second only
    // if the first cannot be set.
    StringView Mapping = MappingNameOf(TakeField(Rest, u';'));
    if (!Mapping.empty() && SetCurrentDirectory(Mapping)) return;
  }
}

Result<String> ChooseFileName(std::span<const StringView> Operands) {
  // An operand that is no valid file name is treated like a missing one: a new name is made.
  if (!Operands.empty() && CheckEditorFileName(Operands[0])) return String::From(Operands[0]);
  auto Name = MakeNewFileName(u"txt");
  if (!Name) PrintHiiMessage(Text::EditFileBufferFailed);
  return Name;
}

Result<SHELL_STATUS> CommandEdit(const ParameterPackage& Arguments) {
  EnsureCurrentDirectory();
  StatusBar Status;
  // Optional, so that it can end before the function does, while Status lives on with the message
  // of a failure.
  std::optional<TextEditor> Session{std::in_place, Status};
  auto Name = ChooseFileName(Arguments.Operands());
  Result<> Outcome = Name ? Session->Open(Text::EditStatusBarFailed) : Name.error();
  if (!Outcome) {
    PrintHiiMessage(Text::EditInitializationFailed);
    return Outcome.error();
  }

  Outcome = Session->LoadTextEditorFile(*Name, /*Quiet=*/false);
  if (Outcome) Outcome = Session->Run();
  // Must come before the report, which would be wiped when the editor's screen clears the console.
  Session.reset();
  if (Outcome) return SHELL_SUCCESS;
  ReportEditorFailure(Outcome.error(), Status, Text::EditFailed, Text::EditUnknownError);
  return Outcome.error();
}

}  // namespace

extern const COMMAND EditCommand{.Name = u"edit", .Handler = CommandEdit, .Manual = Text::EditManual, .MaxOperands = 1};

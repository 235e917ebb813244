// What edit and hexedit have in common: the key loop, the menu and its help page, questions, and saving a file.
#pragma once

#include "shell/debug/editor/bars.h"
#include "shell/debug/editor/input.h"
#include "shell/debug/set.h"
#include "shell/lib/control_keys.h"
#include "shell/lib/files/replace_file.h"

class Editor;

// A menu's rows stand in the order of their function keys.
struct MENU_BAR_ITEM {
  template <class Derived>
  constexpr MENU_BAR_ITEM(char16_t ControlLetter, MESSAGE Name, Result<> (Derived::*Handler)())
      : ControlLetter(ControlLetter), Name(Name), Handler(static_cast<Result<> (Editor::*)()>(Handler)) {}

  char16_t ControlLetter;  // none for a row that repeats another, which the help page leaves out
  MESSAGE Name;
  Result<> (Editor::*Handler)();
};

// A command or a key that fails leaves the buffer as it was, and the editor open.
class Editor {
 public:
  // Takes the screen over, until the editor is destroyed.
  Result<> Open(MESSAGE StatusBarFailure);

  // Ends when the user exits, and fails only when there are no more keys.
  Result<> Run();

 protected:
  // The status bar outlives the editor, for its last message to be printed on the cleared screen.
  Editor(StatusBar& Status, std::span<const MENU_BAR_ITEM> Menu, MESSAGE SaveQuestion)
      : Status(Status), Menu(Menu), SaveQuestion(SaveQuestion) {}
  ~Editor() = default;

  virtual void Draw() = 0;  // both bars, and the text rows, which are blank
  virtual SCREEN_PLACE CursorPlace() const = 0;
  virtual Result<> HandleKey(EFI_INPUT_KEY Key) = 0;  // one that the menu does not know
  virtual void HandleMouse() = 0;
  virtual void AfterKey() {}
  virtual Result<> SaveInPlace() = 0;
  virtual Result<> WriteContent(FileReplacement& Target) = 0;

  // A notice for the user that is no failure.
  Result<> Tell(MESSAGE Message);

  // Escape makes each of these fail with Cancelled.
  Result<String> Ask(MESSAGE Prompt, size_t MaxLength);
  Result<String> AskUntilAnswered(MESSAGE Prompt, size_t MaxLength);
  Result<char16_t> AskChoice(MESSAGE Prompt, StringView Letters);
  Result<> AskYesOrCancel(MESSAGE Prompt);

  // Before a modified buffer is given up.
  Result<> OfferToSave();
  Result<> ExitEditor();

  // No text for the current name. Where another file has the name, the user has agreed to lose it.
  Result<String> AskNameToSave(StringView CurrentName, MESSAGE ReadOnlyRefusal);

  // Stores what WriteContent gives. A failure leaves the old file, and the buffer modified.
  Result<> SaveFile(StringView Name, size_t LineCount);

  EditorScreen Screen;
  StatusBar& Status;
  Mouse Pointer;
  bool Modified = false;

 private:
  void Redraw();
  Result<> RunKey(EFI_INPUT_KEY Key);
  Result<> RunFunctionKeyCommand(size_t Index);
  void ExplainFailure(EFI_STATUS Error);
  Result<> ShowHelp();
  Result<> DrawHelp();
  Result<> ReplaceContent(StringView Name);

  ControlKeyClaim ControlKeys;
  std::span<const MENU_BAR_ITEM> Menu;
  MESSAGE SaveQuestion;
  String SaveQuestionText;  // fetched at the start, so that an editor without memory can still be left
  bool Exiting = false;
};

// After the editor has gone: prints why it could not go on.
void ReportEditorFailure(EFI_STATUS Error, const StatusBar& Status, MESSAGE WithMessage, MESSAGE Unknown);

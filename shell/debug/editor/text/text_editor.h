// The text editor: its keys and screen are in keys.cpp, its files and the commands of its menu in commands.cpp.
#pragma once

#include "shell/debug/editor/editor.h"
#include "shell/debug/editor/text/text_buffer.h"

class TextEditor final : public Editor {
 public:
  explicit TextEditor(StatusBar& Status);

  // A name that no file has gives an empty buffer. A failure leaves the buffer that there was.
  Result<> LoadTextEditorFile(StringView Name, bool Quiet);

 private:
  static const MENU_BAR_ITEM MenuItems[];

  void Draw() override;
  SCREEN_PLACE CursorPlace() const override;
  Result<> HandleKey(EFI_INPUT_KEY Key) override;
  void HandleMouse() override;
  Result<> SaveInPlace() override { return StoreTextEditorFile(FileName); }
  Result<> WriteContent(FileReplacement& Target) override { return Buffer.Encode(Target); }

  TEXT_POSITION Cursor() const { return {Rows.Position, Columns.Position}; }
  size_t LineLength() const { return Buffer.LengthOf(Rows.Position); }
  size_t LastLine() const { return Buffer.NumLines() - 1; }
  bool IsAtLineEnd() const { return Columns.Position == LineLength(); }

  // To the last line, or to the line's end, where the place lies beyond them.
  void MoveTextCursor(TEXT_POSITION Place);
  void MoveTextCursorRight();
  void MoveTextCursorLeft();
  void DrawTextLine(size_t Row);

  Result<> CheckWritable();
  Result<> HandleCharacter(char16_t Character);
  Result<> ReplaceAtCursor(size_t Length, StringView Text);
  Result<> DeleteAtCursor();

  Result<TextBuffer> ReadTextFile(const File& Opened, bool& IsReadOnly);
  Result<TextBuffer> StartNewFile(StringView Name);
  Result<> StoreTextEditorFile(StringView Name);
  Result<> FindTextFromCursor(StringView Wanted, size_t Offset);
  Result<> AskToFindNext();

  Result<> GoToTextLineCommand();
  Result<> SaveTextFileCommand();
  Result<> SearchTextCommand();
  Result<> ReplaceTextCommand();
  Result<> CutEditorLine();
  Result<> PasteTextLineCommand();
  Result<> OpenTextFileCommand();
  Result<> SwitchTextFileType();

  TextBuffer Buffer;
  String FileName;
  bool ReadOnly = false;
  bool ModeInsert = true;
  VIEW_AXIS Rows;
  VIEW_AXIS Columns;
  std::optional<CUT_LINE> CutBuffer;
};

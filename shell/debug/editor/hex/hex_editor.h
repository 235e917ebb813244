// The hex editor: its keys, mouse and screen are in keys.cpp, its images and the commands of its menu in commands.cpp.
#pragma once

#include "shell/debug/editor/editor.h"
#include "shell/debug/editor/hex/image.h"

class HexEditor final : public Editor {
 public:
  HexEditor(StatusBar& Status, EFI_CPU_IO2_PROTOCOL* CpuIo);

  // A failure leaves the image that there was.
  Result<> LoadHexBufferImage(const IMAGE_SOURCE& Source, bool Quiet);

 private:
  static constexpr size_t BytesPerLine = 16;
  static const MENU_BAR_ITEM MenuItems[];

  enum class NIBBLE : uint8_t { High, Low };
  enum class DRAG : uint8_t { None, Pressed, Selecting };

  void Draw() override;
  SCREEN_PLACE CursorPlace() const override;
  Result<> HandleKey(EFI_INPUT_KEY Key) override;
  void HandleMouse() override;
  void AfterKey() override;
  Result<> SaveInPlace() override;
  Result<> WriteContent(FileReplacement& Target) override;

  // The last line always has room, for the place behind the last byte where typing appends.
  size_t Size() const { return Image.Content.size(); }
  size_t NumLines() const { return Size() / BytesPerLine + 1; }
  bool IsAtEnd() const { return Cursor == Size(); }
  bool HasSelection() const { return SelectStart && SelectEnd; }

  // To the place behind the last byte, where the offset lies beyond it.
  void MoveHexCursor(size_t Offset, NIBBLE Half = NIBBLE::High);
  void MoveUp(size_t LineCount);
  void MoveDown(size_t LineCount);
  void MoveCursorToPointer();
  void EndSelectionAtCursor();
  void DrawHexLine(size_t Line);

  Result<> HandleCharacter(char16_t Character);
  Result<> TypeDigit(uint8_t Digit);
  void RemoveHexBytes(size_t Start, size_t Length);

  Result<> SaveHexFile(StringView Name);
  Result<> LoadOrReload(const IMAGE_SOURCE& Source);
  void Reload() { Ignore(LoadHexBufferImage(Image.Source(), /*Quiet=*/true)); }
  Result<uint64_t> AskNumber(MESSAGE Prompt, size_t MaxLength, uint64_t Least);

  Result<> GoToHexOffsetCommand();
  Result<> SaveHexBufferCommand();
  Result<> SelectBlockStartCommand();
  Result<> SelectBlockEndCommand();
  Result<> CutHexBytesCommand();
  Result<> PasteHexBytesCommand();
  Result<> OpenHexFileCommand();
  Result<> OpenHexDiskCommand();
  Result<> OpenHexMemoryCommand();

  EFI_CPU_IO2_PROTOCOL* CpuIo;
  HEX_BUFFER_IMAGE Image;
  size_t Cursor = 0;
  NIBBLE Nibble = NIBBLE::High;
  VIEW_AXIS Lines;
  std::optional<size_t> SelectStart;  // the offsets of the first and the last byte, in this order where both are set
  std::optional<size_t> SelectEnd;
  Bytes Clipboard;
  DRAG Drag = DRAG::None;
  size_t PressedByte = 0;
  bool WarnedOfLength = false;
};

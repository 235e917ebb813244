// Consoles over files: what a redirected command finds in the system table. Neither owns its file.
#pragma once

#include "platform/base/event.h"
#include "platform/base/protocol.h"
#include "platform/uefi/console.h"
#include "platform/uefi/file.h"

// Writes the text into a file, and ignores all that concerns colours and the cursor.
class FileTextOutput : public EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
 public:
  FileTextOutput(EFI_FILE_PROTOCOL* Target, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* OriginalTextOut);

  Result<> Install();
  EFI_HANDLE Handle() const { return Installed.Handle(); }

 private:
  EFI_STATUS WriteText(const char16_t* Text);
  EFI_STATUS QueryOriginalMode(size_t Number, size_t* Columns, size_t* Rows);

  EFI_FILE_PROTOCOL* Target;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* OriginalTextOut;
  EFI_SIMPLE_TEXT_OUTPUT_MODE OwnMode;
  InstalledProtocol Installed;
};

// Hands out a file's characters as keys, without its byte-order mark. It always counts as ready, and answers
// EFI_NOT_READY at the end of the file.
class FileTextInput : public EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
 public:
  FileTextInput(EFI_FILE_PROTOCOL* Source, size_t CharacterSize);

  // Whether a console is one of these, for whose keys it is no use to wait.
  static bool Is(const EFI_SIMPLE_TEXT_INPUT_PROTOCOL* Console);

  Result<> Install();
  EFI_HANDLE Handle() const { return Installed.Handle(); }

 private:
  static EFI_STATUS ReadKey(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key);
  Result<char16_t> ReadCharacter();

  EFI_FILE_PROTOCOL* Source;
  size_t CharacterSize;
  bool AtStart = true;
  Event Ready;
  InstalledProtocol Installed;
};

// Each is installed on a handle of its own until it is destroyed. The original console answers for the screen's size.
Result<Owned<FileTextOutput>> CreateFileTextOutput(EFI_FILE_PROTOCOL* Target,
                                                   EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* OriginalTextOut);
Result<Owned<FileTextInput>> CreateFileTextInput(EFI_FILE_PROTOCOL* Source, size_t CharacterSize = sizeof(char16_t));

// Text output into a file, and keys out of one.
#include "shell/streams/text_streams.h"

#include "shell/lib/files/files.h"

// Presents a file as a UEFI console: strings go to Target as bytes, and a key is one character
// read from Source. Both classes derive from their protocol's table, so the object itself is what
// gets installed. The constructor fills in the table and Install then publishes it on a new
// handle, so the object must already be at its final address.
FileTextOutput::FileTextOutput(EFI_FILE_PROTOCOL* Target, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* OriginalTextOut)
    : EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL{.Reset = Always<EFI_SUCCESS>,
                                      .OutputString = Thunk<&FileTextOutput::WriteText>,
                                      .TestString = Always<EFI_SUCCESS>,
                                      .QueryMode = Thunk<&FileTextOutput::QueryOriginalMode>,
                                      .SetMode = Always<EFI_UNSUPPORTED>,
                                      .SetAttribute = Always<EFI_SUCCESS>,
                                      .ClearScreen = Always<EFI_SUCCESS>,
                                      .SetCursorPosition = Always<EFI_SUCCESS>,
                                      .EnableCursor = Always<EFI_SUCCESS>,
                                      .Mode = &OwnMode},
      Target(Target),
      OriginalTextOut(OriginalTextOut),
      OwnMode(*OriginalTextOut->Mode) {}

Result<> FileTextOutput::Install() {
  Installed = TRY(InstalledProtocol::Install<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(nullptr, this));
  return {};
}

// The size is in bytes and leaves out the terminator: u"hi" writes 4. An empty string never
// reaches the file.
EFI_STATUS FileTextOutput::WriteText(const char16_t* Text) {
  size_t Size = BytesOf(ViewOf(Text)).size();
  return Size ? Target->Write(Target, &Size, Text) : EFI_SUCCESS;
}

EFI_STATUS FileTextOutput::QueryOriginalMode(size_t Number, size_t* Columns, size_t* Rows) {
  return OriginalTextOut->QueryMode(OriginalTextOut, Number, Columns, Rows);
}

FileTextInput::FileTextInput(EFI_FILE_PROTOCOL* Source, size_t CharacterSize)
    : EFI_SIMPLE_TEXT_INPUT_PROTOCOL{.Reset = Always<EFI_SUCCESS>, .ReadKeyStroke = ReadKey, .WaitForKey = nullptr},
      Source(Source),
      CharacterSize(CharacterSize) {}

Result<> FileTextInput::Install() {
  // Checking or waiting for the event calls this notification, which signals the event at once, so
  // a wait for a key ends even at the end of the file.
  auto SignalItself = [](EFI_EVENT Waited, void*) { BootServices->SignalEvent(Waited); };
  Ready = TRY(Event::Create(EVT_NOTIFY_WAIT, TPL_NOTIFY, SignalItself));
  // Set before the protocol is installed, since others can find the console from then on.
  WaitForKey = Ready.Get();
  Installed = TRY(InstalledProtocol::Install<EFI_SIMPLE_TEXT_INPUT_PROTOCOL>(nullptr, this));
  return {};
}

bool FileTextInput::Is(const EFI_SIMPLE_TEXT_INPUT_PROTOCOL* Console) { return Console->ReadKeyStroke == ReadKey; }

EFI_STATUS FileTextInput::ReadKey(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key) {
  if (!This || !Key) return EFI_INVALID_PARAMETER;
  auto& Input = *static_cast<FileTextInput*>(This);
  char16_t Character = TRY(Input.ReadCharacter());
  // The flag falls with the first character read, mark or not, so a later mark comes out as a key.
  // An empty source returns before this line and leaves the flag set.
  if (std::exchange(Input.AtStart, false) && Character == ByteOrderMark) Character = TRY(Input.ReadCharacter());
  *Key = {.ScanCode = SCAN_NULL, .UnicodeChar = Character};
  return EFI_SUCCESS;
}

Result<char16_t> FileTextInput::ReadCharacter() {
  // Starts at zero because a one-byte read fills just the low byte: 0x41 becomes u'A'.
  char16_t Character = 0;
  size_t Size = CharacterSize;
  TRY(Source->Read(Source, &Size, &Character));
  if (Size == 0) return EFI_NOT_READY;
  return Character;
}

Result<Owned<FileTextOutput>> CreateFileTextOutput(EFI_FILE_PROTOCOL* Target,
                                                   EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* OriginalTextOut) {
  auto Output = TRY(Make<FileTextOutput>(Target, OriginalTextOut));
  TRY(Output->Install());
  return Output;
}

Result<Owned<FileTextInput>> CreateFileTextInput(EFI_FILE_PROTOCOL* Source, size_t CharacterSize) {
  auto Input = TRY(Make<FileTextInput>(Source, CharacterSize));
  TRY(Input->Install());
  return Input;
}

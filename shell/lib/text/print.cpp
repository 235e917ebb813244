// The print worker. Text goes to standard output, but colours and the cursor to the console, so a file gets no codes.
#include "shell/lib/text/print.h"

#include <algorithm>

#include "platform/base/firmware.h"
#include "platform/uefi/console.h"
#include "shell/lib/binding.h"

namespace {

constexpr size_t UsualPrintLength = 255;
constexpr size_t BackgroundBits = 0x70;

struct COLOR_CODE {
  char16_t Letter;
  uint8_t Foreground;
};

constexpr COLOR_CODE ColorCodes[] = {
    {u'E', EFI_YELLOW}, {u'H', EFI_WHITE}, {u'B', EFI_LIGHTBLUE}, {u'V', EFI_LIGHTGREEN}};

constinit EFI_STATUS LostOutputStatus = EFI_SUCCESS;

EFI_STATUS NoteLoss(EFI_STATUS Status) { return LostOutputStatus = Status; }

// The console's refusals under "-noconsoleout" and behind a page break that was quit are what the user asked for. The
// second is a device error, as a failing disk's is; but only a file has a position.
bool IsLoss(EFI_STATUS WriteStatus) {
  if (WriteStatus != EFI_DEVICE_ERROR) return Failed(WriteStatus) && WriteStatus != EFI_UNSUPPORTED;
  uint64_t Position = 0;
  return ShellProtocol->GetFilePosition(ShellParameters->StdOut, &Position) != EFI_UNSUPPORTED;
}

std::optional<size_t> AttributeFor(char16_t Letter, size_t Normal) {
  if (Letter == u'N') return Normal;
  for (auto Code : ColorCodes)
    if (Code.Letter == Letter) return (Normal & BackgroundBits) | Code.Foreground;
  return std::nullopt;
}

// The stream may be that of another shell, which looks for a terminator and not at the size.
EFI_STATUS WritePiece(char16_t* Start, char16_t* End) {
  char16_t Covered = std::exchange(*End, u'\0');
  EFI_STATUS Status = WriteToStandardOutput({Start, End});
  *End = Covered;
  return Status;
}

// Takes a terminated text.
EFI_STATUS WriteInColor(char16_t* Text) {
  auto* Console = SystemTable->ConOut;
  const size_t Normal = Console->Mode->Attribute;
  bool Colored = false;
  Finally Restore{[&] {
    if (Colored) Console->SetAttribute(Console, Normal);
  }};

  char16_t* Unwritten = Text;
  char16_t* Cursor = Text;
  for (; *Cursor; ++Cursor) {
    if (*Cursor != u'%') continue;
    if (Cursor != Text && Cursor[-1] == u'^') {
      // The percent sign takes the place of its caret.
      TRY(WritePiece(std::exchange(Unwritten, Cursor), Cursor));
      if (Console->Mode->CursorColumn > 0) MoveCursor(Console->Mode->CursorColumn - 1, Console->Mode->CursorRow);
    } else if (auto Attribute = AttributeFor(Cursor[1], Normal)) {
      TRY(WritePiece(Unwritten, Cursor));
      Console->SetAttribute(Console, *Attribute);
      Colored = *Attribute != Normal;
      Unwritten = ++Cursor + 1;
    }
  }
  return WritePiece(Unwritten, Cursor);
}

}  // namespace

EFI_STATUS WriteToStandardOutput(StringView Text) {
  if (Text.empty()) return EFI_SUCCESS;
  if (!ShellProtocol || !ShellParameters) return EFI_UNSUPPORTED;
  size_t Size = BytesOf(Text).size();
  EFI_STATUS Status = ShellProtocol->WriteFile(ShellParameters->StdOut, &Size, Text.data());
  return IsLoss(Status) ? NoteLoss(Status) : Status;
}

EFI_STATUS PrintWithColorCodes(ANY_TEXT Pattern, FormatArguments Arguments) {
  char16_t Short[UsualPrintLength + 1];
  size_t Length = FormatListInto(Short, Pattern, Arguments);
  if (Length <= UsualPrintLength) return WriteInColor(Short);

  auto Long = Vector<char16_t>::OfSize(std::min(Length, MaxPrintLength) + 1);
  if (!Long) return NoteLoss(Long.error());
  FormatListInto(*Long, Pattern, Arguments);
  return WriteInColor(Long->data());
}

EFI_STATUS PrintWithColorCodes(MESSAGE Message, FormatArguments Arguments) {
  auto Pattern = TextOf(Message);
  if (Pattern) return PrintWithColorCodes(*Pattern, Arguments);
  NoteLoss(Pattern.error());
  return EFI_DEVICE_ERROR;
}

void MoveCursor(size_t Column, size_t Row) { SystemTable->ConOut->SetCursorPosition(SystemTable->ConOut, Column, Row); }

void MoveCursorToLineStart() { MoveCursor(0, SystemTable->ConOut->Mode->CursorRow); }

Result<> ShowCommandHelp(StringView Command, StringView Sections, bool Summary) {
  TerminatedText Name, Wanted;
  TRY(Name.Assign(Command));
  TRY(Wanted.Assign(Sections));
  char16_t* Block = nullptr;
  TRY(ShellProtocol->GetHelpText(Name.CStr(), Sections.empty() ? nullptr : Wanted.CStr(), &Block));
  auto Help = String::Adopt(Block);
  if (Help.empty()) return EFI_NOT_FOUND;

  StringView Body = TrimEnd(Help, u" \r\n");
  if (Summary) {
    PrintFormatted(u"%H%-14s%N- %s\r\n", Command, Body);
  } else {
    PrintFormatted(u"%N%s\r\n", Body);
  }
  return {};
}

EFI_STATUS TakeLostOutputStatus() { return std::exchange(LostOutputStatus, EFI_SUCCESS); }

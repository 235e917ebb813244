// Draws on a terminal, sending a move or a colour only when text needs it.
#include "firmware/host/console/terminal_display.h"

#include <algorithm>
#include <utility>

#include "firmware/host/linux.h"
#include "firmware/host/text.h"

namespace {

constexpr size_t BufferSize = 16 * 1024;

// The terminal's digit for each of UEFI's eight colours.
constexpr char ColourDigits[] = "04261537";

// Grey and white on black are left to the terminal's own colours, which suit its theme.
std::string SelectColours(size_t Attribute) {
  size_t Foreground = ForegroundOf(Attribute);
  size_t Background = BackgroundOf(Attribute);
  bool Bright = Foreground & EFI_BRIGHT;
  Foreground &= ~EFI_BRIGHT;
  if (Background == EFI_BLACK && Foreground == EFI_LIGHTGRAY) return Bright ? "\x1B[0;1m" : "\x1B[0m";
  std::string Sequence = std::string{Bright ? "\x1B[0;9" : "\x1B[0;3"} + ColourDigits[Foreground];
  if (Background != EFI_BLACK) Sequence += std::string{";4"} + ColourDigits[Background];
  return Sequence + 'm';
}

}  // namespace

TerminalDisplay::~TerminalDisplay() {
  if (!Cleared) return;
  Output += ResetSequence;
  if (CursorColumn != 0) Output += "\r\n";
  Send();
}

void TerminalDisplay::Write(const SCREEN_STATE& State, std::u16string_view Text) {
  Prepare(State);
  if (State.Column() >= Window.Columns) return;
  Text = Text.substr(0, Window.Columns - State.Column());
  MoveTo(State.Column(), State.Row());
  size_t Start = Output.size();
  AppendUtf8(Output, Text);
  std::replace(Output.begin() + static_cast<ptrdiff_t>(Start), Output.end(), '\t', ' ');

  // Terminals differ on the width of a glyph beyond ASCII, and on where the cursor is after the last column.
  *CursorColumn += Text.size();
  if (Output.size() - Start != Text.size() || CursorColumn == Window.Columns) CursorColumn.reset();
  if (Output.size() >= BufferSize) Send();
}

void TerminalDisplay::NextRow(const SCREEN_STATE& State, bool) {
  Prepare(State);
  if (CursorRow != State.Row()) MoveTo(0, State.Row());
  Output += "\r\n";
  CursorColumn = 0;
  if (!State.OnLastRow()) ++CursorRow;
}

// The first clear scrolls what the terminal showed into its scroll-back, where the lines that the machine wrote on
// standard error at its start stay to be read.
void TerminalDisplay::Clear(const SCREEN_STATE& State) {
  if (!std::exchange(Cleared, true)) Output.append(Window.Rows, '\n');
  UseAttribute(State.Mode.Attribute);
  Output += "\x1B[1;" + std::to_string(std::min(State.Size.Rows, Window.Rows)) + "r\x1B[H\x1B[2J";
  CursorColumn = CursorRow = 0;
}

void TerminalDisplay::Flush(const SCREEN_STATE& State, bool) {
  if (!Cleared) return;
  MoveTo(State.Column(), State.Row());
  ShowCursor(State.Mode.CursorVisible);
  Send();
}

void TerminalDisplay::Prepare(const SCREEN_STATE& State) {
  if (!Cleared) Clear(State);
  if (!State.Mode.CursorVisible) ShowCursor(false);
  UseAttribute(State.Mode.Attribute);
}

void TerminalDisplay::MoveTo(size_t Column, size_t Row) {
  if (CursorColumn == Column && CursorRow == Row) return;
  Output += "\x1B[" + std::to_string(Row + 1) + ';' + std::to_string(Column + 1) + 'H';
  CursorColumn = Column;
  CursorRow = Row;
}

void TerminalDisplay::UseAttribute(size_t Wanted) {
  if (Attribute != Wanted) Output += SelectColours(Wanted);
  Attribute = Wanted;
}

void TerminalDisplay::ShowCursor(bool Visible) {
  if (CursorVisible != Visible) Output += Visible ? "\x1B[?25h" : "\x1B[?25l";
  CursorVisible = Visible;
}

void TerminalDisplay::Send() {
  WriteAll(Descriptor, Output);
  Output.clear();
}

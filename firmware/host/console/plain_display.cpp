// Turns writes at a cursor into lines of text.
#include "firmware/host/console/plain_display.h"

#include <utility>

#include "firmware/host/linux.h"
#include "firmware/host/text.h"

namespace {
constexpr size_t BufferSize = 64 * 1024;
}

void PlainDisplay::Write(const SCREEN_STATE& State, std::u16string_view Text) {
  size_t RowStart = (ScrolledRows + State.Row()) * State.Size.Columns;
  size_t Cell = RowStart + State.Column();
  if (Cell < LineStart || RowStart > LineStart + Line.size()) {
    if (!Line.empty()) EndLine();
    LineStart = RowStart;
  }
  size_t Offset = Cell - LineStart;
  if (Offset > Line.size()) Line.resize(Offset, u' ');
  Line.replace(Offset, Text.size(), Text);
}

void PlainDisplay::NextRow(const SCREEN_STATE& State, bool RowIsFull) {
  // Who hides the cursor draws a page, and its rows do not run on into each other.
  if (!RowIsFull || !State.Mode.CursorVisible) {
    EndLine();
    // A line feed keeps the column, but text whose lines end in LF alone is not meant as a staircase.
    LineStart = (ScrolledRows + State.Row() + 1) * State.Size.Columns + State.Column();
  }
  if (State.OnLastRow()) ++ScrolledRows;
}

void PlainDisplay::Clear(const SCREEN_STATE&) {
  if (!Line.empty()) EndLine();
  ScrolledRows = LineStart = 0;
}

void PlainDisplay::Flush(const SCREEN_STATE&, bool AwaitingKey) {
  if (!Descriptor) return;
  if (AwaitingKey) GiveOutLine();
  Send();
}

std::string PlainDisplay::Take() {
  GiveOutLine();
  return std::exchange(Output, {});
}

// What has been given out cannot be taken back: a line that changed there is printed anew.
void PlainDisplay::GiveOutLine() {
  if (!Line.starts_with(GivenOut)) {
    Output += '\n';
    GivenOut.clear();
  }
  AppendUtf8(Output, std::u16string_view{Line}.substr(GivenOut.size()));
  GivenOut = Line;
}

void PlainDisplay::EndLine() {
  GiveOutLine();
  Output += '\n';
  Line.clear();
  GivenOut.clear();
  if (Descriptor && Output.size() >= BufferSize) Send();
}

void PlainDisplay::Send() {
  WriteAll(*Descriptor, Output);
  Output.clear();
}

// Waiting for keys, and turning the mouse's counts into cells.
#include "shell/debug/editor/input.h"

#include <algorithm>

#include "platform/base/protocol.h"

namespace {

// Waits for a key or for one other event, and moves the mouse's place over the screen's cells from
// the relative motion that the device reports. Each read scales the counts to cells, carries what
// is left over into the next read, and clamps the place to the text rows and the given columns.
// Only Mouse keeps state between calls.
constexpr size_t MaxFailedReads = 100;  // in a row, each after the keyboard said that it had a key
constexpr uint64_t MillimetresAcrossScreen = 50;

EFI_SIMPLE_POINTER_PROTOCOL* FindPointer() {
  auto OfConsole = HandleProtocol<EFI_SIMPLE_POINTER_PROTOCOL>(SystemTable->ConsoleInHandle);
  return OrEmpty(OfConsole ? OfConsole : LocateProtocol<EFI_SIMPLE_POINTER_PROTOCOL>());
}

// Motion that makes up no whole cell stays in Spare for the next time.
int64_t CellsMoved(int64_t& Spare, int32_t Counts, uint64_t CountsPerMillimetre, size_t Cells) {
  // A resolution of 0 would divide by zero below; the upper bound keeps the product with 50 within
  // 64 bits.
  if (CountsPerMillimetre == 0 || CountsPerMillimetre > INT32_MAX) return 0;
  const auto CountsAcross = static_cast<int64_t>(CountsPerMillimetre * MillimetresAcrossScreen);
  Spare += Counts * static_cast<int64_t>(Cells);
  // With 4 counts to the millimetre, 200 counts cross the screen. On 80 columns 7 counts make 560:
  // 2 cells, and 160 stays spare. One more count makes 240: 1 cell, and 40 stays.
  return std::exchange(Spare, Spare % CountsAcross) / CountsAcross;
}

size_t MoveWithin(size_t From, int64_t Distance, size_t First, size_t Last) {
  // Signed, so that motion past column or row 0 goes negative and is clamped, where a size_t would
  // wrap.
  return std::clamp<int64_t>(static_cast<int64_t>(From) + Distance, First, Last);
}

}  // namespace

Result<std::optional<EFI_INPUT_KEY>> WaitForKeyOr(EFI_EVENT Other) {
  auto* Keyboard = SystemTable->ConIn;
  const EFI_EVENT Events[] = {Keyboard->WaitForKey, Other};
  for (size_t Attempt = 0; Attempt < MaxFailedReads; ++Attempt) {
    size_t Index = 0;
    TRY(BootServices->WaitForEvent(Other ? 2 : 1, Events, &Index));
    // Index 0 is the keyboard.
    if (Index != 0) return std::optional<EFI_INPUT_KEY>{};
    if (EFI_INPUT_KEY Key{}; !Failed(Keyboard->ReadKeyStroke(Keyboard, &Key))) return Key;
  }
  return InputEnded;
}

Mouse::Mouse() : Device(FindPointer()) {}

std::optional<MOUSE_REPORT> Mouse::Read(const EditorScreen& Screen, size_t FirstColumn, size_t LastColumn) {
  EFI_SIMPLE_POINTER_STATE State{};
  // GetState also fails, with EFI_NOT_READY, when nothing has changed since the last call.
  if (!Device || Failed(Device->GetState(Device, &State))) return std::nullopt;
  int64_t Across = CellsMoved(SpareMotionX, State.RelativeMovementX, Device->Mode->ResolutionX, Screen.Columns());
  int64_t Down = CellsMoved(SpareMotionY, State.RelativeMovementY, Device->Mode->ResolutionY, Screen.LastRow() + 1);
  Place.Column = MoveWithin(Place.Column, Across, FirstColumn, LastColumn);
  Place.Row = MoveWithin(Place.Row, Down, EditorScreen::FirstTextRow, Screen.LastRow() - 1);
  return MOUSE_REPORT{State.RelativeMovementX != 0 || State.RelativeMovementY != 0, State.LeftButton};
}

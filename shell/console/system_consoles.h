// Putting other consoles into the system table for a while.
#pragma once

#include "platform/base/firmware.h"
#include "platform/base/result.h"
#include "platform/uefi/console.h"

// Replaces one console of the system table, with its handle, and puts the old one back at its end.
template <auto ConsoleSlot, auto HandleSlot>
class ConsoleReplacement {
  using Console = std::remove_reference_t<decltype(SystemTable->*ConsoleSlot)>;

 public:
  constexpr ConsoleReplacement() = default;
  ConsoleReplacement(const ConsoleReplacement&) = delete;
  ~ConsoleReplacement() {
    if (Replaced) Put(SavedConsole, SavedHandle);
  }

  // At most once.
  void Replace(Console Replacement, EFI_HANDLE Handle) {
    Replaced = true;
    SavedConsole = SystemTable->*ConsoleSlot;
    SavedHandle = SystemTable->*HandleSlot;
    Put(Replacement, Handle);
  }

 private:
  static void Put(Console Protocol, EFI_HANDLE Handle) {
    SystemTable->*ConsoleSlot = Protocol;
    SystemTable->*HandleSlot = Handle;
    UpdateTableHeaderCrc(SystemTable->Hdr);
  }

  bool Replaced = false;
  Console SavedConsole = nullptr;
  EFI_HANDLE SavedHandle = nullptr;
};

using ConInReplacement = ConsoleReplacement<&EFI_SYSTEM_TABLE::ConIn, &EFI_SYSTEM_TABLE::ConsoleInHandle>;
using ConOutReplacement = ConsoleReplacement<&EFI_SYSTEM_TABLE::ConOut, &EFI_SYSTEM_TABLE::ConsoleOutHandle>;
using StdErrReplacement = ConsoleReplacement<&EFI_SYSTEM_TABLE::StdErr, &EFI_SYSTEM_TABLE::StandardErrorHandle>;

struct CONSOLE_SIZE {
  size_t Columns;
  size_t Rows;
};

// Of a console's current mode.
Result<CONSOLE_SIZE> QueryScreenSize(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console);

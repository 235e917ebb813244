// Publishes the console.
#include "firmware/host/console/console.h"

namespace {
// Puts one keyboard and one screen behind a single handle and enters them in the system table for
// input, output and errors.
constexpr EFI_GUID ConsoleKind = "1C1008BB-2B48-4E44-9B51-C9F3C8FE4750"_guid;
}

Console::Console(SCREEN_SETUP Setup) : Output(std::move(Setup)), Published(ConsoleKind) {
  Published.Publish<EFI_SIMPLE_TEXT_INPUT_PROTOCOL>(&Keys);
  Published.Publish<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(&Keys);
  Published.Publish<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(&Output);
  SystemTable->ConsoleInHandle = SystemTable->ConsoleOutHandle = SystemTable->StandardErrorHandle = Handle();
  SystemTable->ConIn = &Keys;
  SystemTable->ConOut = SystemTable->StdErr = &Output;
  // The checksum covers the entries just changed, so it is recomputed last.
  Host::UpdateSystemTableCrc();
}

// mode: lists the console's text modes, or changes to one of them.
#include "platform/base/firmware.h"
#include "platform/uefi/console.h"
#include "shell/debug/set.h"
#include "shell/lib/text/numbers.h"

namespace {

// With no operands, the command prints each mode the console answers for; with two, it switches to
// the first mode of exactly that many columns and rows. Both walks ask SizeOfMode, which turns a
// failed query into no value. Listing skips such a gap, and selecting does too, as no value never
// equals a wanted size.
struct TEXT_SIZE {
  size_t Columns = 0;
  size_t Rows = 0;

  bool operator==(const TEXT_SIZE&) const = default;
};

// A console need not have every mode below its last.
std::optional<TEXT_SIZE> SizeOfMode(int32_t Mode) {
  TEXT_SIZE Size;
  if (Failed(SystemTable->ConOut->QueryMode(SystemTable->ConOut, Mode, &Size.Columns, &Size.Rows))) return std::nullopt;
  return Size;
}

void ListModes() {
  const auto& State = *SystemTable->ConOut->Mode;
  PrintHiiMessage(Text::ModeHeading);
  for (int32_t Mode = 0; Mode < State.MaxMode; ++Mode)
    if (auto Size = SizeOfMode(Mode))
      PrintHiiMessage(Text::ModeLine, Size->Columns, Size->Rows, Mode == State.Mode ? u'*' : u' ');
}

Result<size_t> ParseCount(StringView Word) {
  // GetNumberFromText gives a bare number with no sign of failure, so the word must be checked
  // first.
  if (!IsValidNumberText(Word)) return Refuse(Text::InvalidArgument, Word);
  return GetNumberFromText(Word);
}

bool SelectMode(TEXT_SIZE Wanted) {
  auto* Console = SystemTable->ConOut;
  for (int32_t Mode = 0; Mode < Console->Mode->MaxMode; ++Mode) {
    if (SizeOfMode(Mode) != Wanted) continue;
    if (!Failed(Console->SetMode(Console, Mode))) return true;
    Report(Text::ModeNotChanged);
    // A mode of the right size that the console refuses ends the search, and later modes are not
    // tried.
    break;
  }
  return false;
}

Result<SHELL_STATUS> CommandMode(const ParameterPackage& Arguments) {
  auto Words = Arguments.Operands();
  if (Words.empty()) {
    ListModes();
    return SHELL_SUCCESS;
  }
  if (Words.size() == 1) return Refuse(Text::TooFewArguments);
  auto Columns = ParseCount(Words[0]);
  auto Rows = ParseCount(Words[1]);
  // Both words are parsed before either result is tested.
  if (!Columns || !Rows || !SelectMode({*Columns, *Rows})) return Refuse(Text::ModeNoMatch);
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND ModeCommand{
    .Name = u"mode",
    .Handler = CommandMode,
    .Manual = Text::ModeManual,
    .MaxOperands = 2,
};

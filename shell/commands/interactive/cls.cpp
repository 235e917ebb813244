// cls: clears the screen, in new colours if any are given.
#include "platform/base/firmware.h"
#include "platform/uefi/console.h"
#include "shell/commands/interactive/set.h"
#include "shell/lib/text/numbers.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-sfo"}};

// One of the two colours in a text attribute.
struct COLOR_FIELD {
  size_t Shift;
  size_t MaxValue;
  size_t MaxDigits;

  size_t In(size_t Attribute) const { return Attribute >> Shift & MaxValue; }
};

constexpr COLOR_FIELD Background{.Shift = 4, .MaxValue = 7, .MaxDigits = 1};
constexpr COLOR_FIELD Foreground{.Shift = 0, .MaxValue = 15, .MaxDigits = 2};

size_t CurrentAttribute() { return SystemTable->ConOut->Mode->Attribute; }

// The colour, at its place in an attribute.
Result<size_t> ParseColor(const COLOR_FIELD& Field, StringView Word) {
  size_t Color = GetNumberFromText(Word);
  if (Word.empty() || Word.size() > Field.MaxDigits || !IsDigit(Word[0]) || Color > Field.MaxValue)
    return Refuse(Text::InvalidArgument, Word);
  return Color << Field.Shift;
}

Result<> SetColors(std::span<const StringView> Colors) {
  size_t Attribute = TRY(ParseColor(Background, Colors[0]));
  Attribute |= Colors.size() > 1 ? TRY(ParseColor(Foreground, Colors[1])) : Foreground.In(CurrentAttribute());
  SystemTable->ConOut->SetAttribute(SystemTable->ConOut, Attribute);
  return {};
}

void PrintColors() {
  size_t Attribute = CurrentAttribute();
  Report(Text::StandardFormatHeader);
  PrintHiiMessage(Text::ClsAttributeRecord, Attribute, Foreground.In(Attribute), Background.In(Attribute));
}

Result<SHELL_STATUS> CommandCls(const ParameterPackage& Arguments) {
  auto Colors = Arguments.Operands();
  if (Arguments.IsOptionPresent(u"-sfo")) {
    if (!Colors.empty()) return Refuse(Text::TooManyArguments);
    PrintColors();
  } else {
    if (!Colors.empty()) TRY(SetColors(Colors));
    SystemTable->ConOut->ClearScreen(SystemTable->ConOut);
  }
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND ClsCommand{
    .Name = u"cls",
    .Handler = CommandCls,
    .Manual = Text::ClsManual,
    .Options = Options,
    .MaxOperands = 2,
};

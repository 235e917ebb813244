// mm: reads or writes a unit of memory, I/O space or PCI configuration space; once, or unit after unit at a prompt.
#include "platform/base/protocol.h"
#include "shell/debug/arguments.h"
#include "shell/debug/memory/access.h"
#include "shell/debug/set.h"
#include "shell/lib/text/numbers.h"
#include "shell/lib/text/prompt.h"

namespace {

using enum ACCESS_KIND;

constexpr COMMAND_OPTION Options[] = {{u"-mmio"},           {u"-mem"}, {u"-io"}, {u"-pci"}, {u"-pcie"}, {u"-n"},
                                      {u"-w", OPTION_VALUE}};

constexpr uint64_t IoSpaceSize = 0x10000;

struct KIND_NAME {
  StringView Option;
  StringView Shown;
};

// By ACCESS_KIND.
constexpr KIND_NAME KindNames[] = {
    {u"-mem", u"MEM"}, {u"-mmio", u"MMIO"}, {u"-io", u"IO"}, {u"-pci", u"PCI"}, {u"-pcie", u"PCIE"}};

Result<ACCESS_KIND> ChooseKind(const ParameterPackage& Arguments) {
  std::optional<ACCESS_KIND> Chosen;
  for (auto Kind : {Memory, MappedIo, Io, Pci, PciExpress}) {
    if (!Arguments.IsOptionPresent(KindNames[std::to_underlying(Kind)].Option)) continue;
    if (Chosen) return Refuse(Text::TooManyArguments);
    Chosen = Kind;
  }
  return Chosen.value_or(Memory);
}

Result<size_t> ParseWidth(StringView Word) {
  size_t Width = GetNumberFromText(Word);
  if (!std::has_single_bit(Width) || Width > sizeof(uint64_t)) return Refuse(Text::BadFlagValue, Word, u"-w");
  return Width;
}

uint64_t LargestValue(const ACCESS_TARGET& Target) { return UINT64_MAX >> 8 * (sizeof(uint64_t) - Target.Width); }

bool IsBeyondIoSpace(const ACCESS_TARGET& Target) {
  return Target.Kind == Io && Target.Address > IoSpaceSize - Target.Width;
}

Result<ACCESS_TARGET> ParseTarget(const ParameterPackage& Arguments) {
  auto WidthWord = TRY(ValueOfOption(Arguments, u"-w"));
  ACCESS_KIND Kind = TRY(ChooseKind(Arguments));
  size_t Width = WidthWord ? TRY(ParseWidth(*WidthWord)) : 1;

  uint64_t Address = TRY(ParseHexOperand(Arguments.Operands()[0]));
  if (Address % Width != 0) return Refuse(Text::MmNotAligned, Address);
  ACCESS_TARGET Target{Kind, Address, Width};
  if (IsBeyondIoSpace(Target)) return Refuse(Text::MmIoOutOfRange);
  return Target;
}

Result<> FindProtocols(ACCESS_TARGET& Target) {
  if (Target.Kind == Memory) return {};
  auto Bridge = FindRootBridgeFor(Target.Kind, Target.Address);
  if (Bridge.Status() != EFI_NOT_FOUND) TRY(Bridge.Status());
  Target.Bridge = Bridge.value_or(nullptr);
  Target.Processor = OrEmpty(LocateProtocol<EFI_CPU_IO2_PROTOCOL>());
  if (Target.Bridge || !IsConfigurationSpace(Target.Kind)) return {};
  return Bridge ? Refuse(Text::MmNoSuchBus, Target.Address) : Fail(SHELL_NOT_FOUND, Text::NoRootBridge);
}

Result<> AccessOrReport(const ACCESS_TARGET& Target, ACCESS_DIRECTION Direction, uint64_t& Value) {
  auto Outcome = AccessMmTarget(Target, Direction, Value);
  if (!Outcome) return Fail(SHELL_DEVICE_ERROR, Text::MmAccessFailed, Target.Address, Outcome.error());
  return {};
}

// Leaves the line open. A script gets the value alone, which it can keep in a variable.
Result<> ShowUnit(const ACCESS_TARGET& Target) {
  uint64_t Value = 0;
  TRY(AccessOrReport(Target, ACCESS_DIRECTION::Read, Value));
  if (!ShellProtocol->BatchIsActive())
    PrintHiiMessage(Text::MmAddress, KindNames[std::to_underlying(Target.Kind)].Shown, Target.Address);
  PrintHiiMessage(Text::MmValue, 2 * Target.Width, Value);
  return {};
}

Result<> EditUnits(ACCESS_TARGET Target) {
  for (bool Done = false; !Done;) {
    if (IsBeyondIoSpace(Target)) {
      Report(Text::MmIoExhausted);
      break;
    }
    TRY(ShowUnit(Target));
    auto Answer = TRY(PromptUserForText(u" > "));
    StringView Rest = TrimStart(Answer, u" ");
    StringView Word = TakeField(Rest, u' ');
    Done = Word == u"q" || Word == u"Q" || Word == u".";
    if (!Done && !Word.empty()) {
      auto Value = ConvertHexNumber(Word);
      if (!Value || *Value > LargestValue(Target)) {
        Report(Text::MmBadInput);
        continue;
      }
      TRY(AccessOrReport(Target, ACCESS_DIRECTION::Write, *Value));
    }
    Target.Address += Target.Width;
    PrintFormatted(u"\r\n");
  }
  return {};
}

Result<SHELL_STATUS> CommandMm(const ParameterPackage& Arguments) {
  auto Target = TRY(ParseTarget(Arguments));
  TRY(FindProtocols(Target));
  if (auto Word = Arguments.GetPositionalParameter(2)) {
    uint64_t Value = TRY(ParseHexOperand(*Word, 0, LargestValue(Target)));
    TRY(AccessOrReport(Target, ACCESS_DIRECTION::Write, Value));
  } else if (Arguments.IsOptionPresent(u"-n") || ShellProtocol->BatchIsActive()) {
    TRY(ShowUnit(Target));
    PrintFormatted(u"\r\n");
  } else {
    TRY(EditUnits(Target));
  }
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND MmCommand{
    .Name = u"mm",
    .Handler = CommandMm,
    .Manual = Text::MmManual,
    .Options = Options,
    .MinOperands = 1,
    .MaxOperands = 2,
};

// bcfg: edits the boot and driver options. This file reads the line.
#include "shell/commands/bcfg/operation.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/text/numbers.h"

namespace {

using enum BCFG_TYPE;

constexpr COMMAND_OPTION Options[] = {{u"-v"}, {u"-opt", OPTION_VALUE_LIST}};

enum class WORD : uint8_t { None, NewPosition, Position, OtherPosition, File, Handle, Description };

struct SUB_COMMAND {
  StringView Name;
  BCFG_TYPE Type;
  WORD Words[3];
};

constexpr SUB_COMMAND SubCommands[] = {
    {u"dump", Dump, {}},
    {u"add", Add, {WORD::NewPosition, WORD::File, WORD::Description}},
    {u"addp", AddP, {WORD::NewPosition, WORD::File, WORD::Description}},
    {u"addh", AddH, {WORD::NewPosition, WORD::Handle, WORD::Description}},
    {u"rm", Rm, {WORD::Position}},
    {u"mv", Mv, {WORD::Position, WORD::OtherPosition}},
    {u"mod", Mod, {WORD::Position, WORD::Description}},
    {u"modf", ModF, {WORD::Position, WORD::File}},
    {u"modp", ModP, {WORD::Position, WORD::File}},
    {u"modh", ModH, {WORD::Position, WORD::Handle}},
};

const SUB_COMMAND* FindSubCommand(StringView Name) {
  for (const SUB_COMMAND& Row : SubCommands)
    if (IsSameTextIgnoringCase(Name, Row.Name)) return &Row;
  return nullptr;
}

size_t CountWords(const SUB_COMMAND& Row) {
  size_t Count = 0;
  for (WORD Kind : Row.Words) Count += Kind != WORD::None;
  return Count;
}

// The library reads "-5" and a bare "0x" as 0, which must not become the option that is removed.
Result<uint64_t> ReadNumber(StringView Word) {
  auto Number = ConvertTextToNumber(Word, {.ForceHex = true});
  if (!Number || Word.starts_with(u'-') || !IsHexDigitCharacter(Word.back()))
    return Refuse(Text::InvalidArgument, Word);
  return Number;
}

Result<> ReadWord(WORD Kind, StringView Word, BCFG_OPERATION& Operation) {
  size_t OrderCount = Operation.Order.size();
  switch (Kind) {
    case WORD::NewPosition: Operation.Number1 = TRY(ReadNumber(Word)); break;
    case WORD::Position:
      Operation.Number1 = TRY(ReadNumber(Word));
      if (Operation.Number1 >= OrderCount) return Refuse(Text::NumberTooLarge, OrderCount);
      break;
    case WORD::OtherPosition:
      Operation.Number2 = TRY(ReadNumber(Word));
      if (Operation.Number2 >= OrderCount || Operation.Number2 == Operation.Number1)
        return Refuse(Text::NumberTooLarge, OrderCount);
      break;
    case WORD::File: Operation.FileName = Word; break;
    case WORD::Handle: Operation.HandleIndex = TRY(ReadNumber(Word)); break;
    case WORD::Description: Operation.Description = Word; break;
    case WORD::None: break;
  }
  return {};
}

// Of several sub-commands the last one counts.
Result<> ReadSubCommands(const ParameterPackage& Arguments, BCFG_OPERATION& Operation) {
  for (auto Rest = Arguments.Operands().subspan(1); !Rest.empty();) {
    const SUB_COMMAND* Row = FindSubCommand(Rest[0]);
    if (Row && Row->Type == Dump) {
      if (Arguments.Operands().size() > 2) return Refuse(Text::TooManyArguments);
    } else if (Arguments.IsOptionPresent(u"-v")) {
      return Refuse(Text::InvalidArgument, u"-v (without dump)");
    }
    if (!Row) return Refuse(Text::InvalidArgument, Rest[0]);

    size_t Count = CountWords(*Row);
    if (Rest.size() <= Count) return Refuse(Text::TooFewArguments);
    Operation.Type = Row->Type;
    for (size_t Index = 0; Index < Count; ++Index) TRY(ReadWord(Row->Words[Index], Rest[1 + Index], Operation));
    Rest = Rest.subspan(1 + Count);
  }
  return {};
}

Result<LOAD_OPTION_KIND> ReadTarget(StringView Word) {
  if (IsSameTextIgnoringCase(Word, u"driver")) return LOAD_OPTION_KIND::Driver;
  if (IsSameTextIgnoringCase(Word, u"boot")) return LOAD_OPTION_KIND::Boot;
  return Refuse(Text::ChooseDriverOrBoot);
}

Result<BCFG_OPERATION> ReadOperation(const ParameterPackage& Arguments) {
  bool Attaches = Arguments.IsOptionPresent(u"-opt");
  auto Attachment = Arguments.GetOptionValue(u"-opt");
  if (Attaches && !Attachment) Report(Text::MissingFlagValue, u"-opt");
  if (Arguments.Operands().size() < (Attaches ? 1 : 2)) return Refuse(Text::TooFewArguments);
  BCFG_OPERATION Operation{.Target = TRY(ReadTarget(Arguments.Operands()[0]))};
  if (Attaches && !Attachment) return EFI_INVALID_PARAMETER;

  if (Attachment) {
    Operation.Type = Opt;
    Operation.OptData = *Attachment;
  }
  Operation.Order = TRY(ReadOptionOrder(Operation.Target));
  TRY(ReadSubCommands(Arguments, Operation));
  return Operation;
}

Result<> Perform(BCFG_OPERATION& Operation, bool Verbose) {
  switch (Operation.Type) {
    case Dump: return DumpLoadOptions(Operation, Verbose);
    case Add:
    case AddP:
    case AddH: return InsertLoadOption(Operation);
    case Rm: return RemoveLoadOption(Operation);
    case Mv: return MoveLoadOption(Operation);
    case Opt: return AttachToLoadOption(Operation);
    case Mod:
    case ModF:
    case ModP:
    case ModH: return ModifyLoadOption(Operation);
    case Nothing: break;
  }
  return {};
}

Result<SHELL_STATUS> CommandBcfg(const ParameterPackage& Arguments) {
  auto Operation = TRY(ReadOperation(Arguments));
  TRY(Perform(Operation, Arguments.IsOptionPresent(u"-v")));
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND BcfgCommand{
    .Name = u"bcfg",
    .Handler = CommandBcfg,
    .Manual = Text::BcfgManual,
    .Options = Options,
    .SetsLastError = false,
};

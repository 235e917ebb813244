// Lists, adds, removes, moves and modifies load options. A change of two variables that fails halfway is taken back.
#include "platform/base/device_path_text.h"
#include "shell/commands/bcfg/operation.h"
#include "shell/lib/text/hex_dump.h"

namespace {

// The highest number is never given to an option.
constexpr size_t OptionNumberLimit = 0xFFFF;

Result<> DumpLoadOption(const BCFG_OPERATION& Operation, size_t Position, bool Verbose) {
  auto Name = Operation.VariableAt(Position);
  auto Data = ReadVariable(Name);
  if (!Data) return Refuse(Text::CannotRead, Name.CStr());
  auto Option = TRY(DecodeListedOption(Operation, Position, *Data));
  auto Path = TRY(DevicePathToText(Option.FilePath, /*DisplayOnly=*/true));
  PrintHiiMessage(Text::OptionListing, Position, Name.CStr(), Option.Description, Path,
                  Option.OptionalData.empty() ? u'N' : u'Y');
  if (Verbose) PrintHexDump(/*Indent=*/2, /*Offset=*/0, Option.OptionalData);
  return {};
}

// Not only the order names options: so do "BootNext", a "Key####" and an operating system that keeps some outside it.
Result<uint16_t> ChooseOptionNumber(const BCFG_OPERATION& Operation) {
  size_t Free = TRY(FindUnusedOptionNumber(Operation.Target, Operation.Order, OptionNumberLimit));
  if (Free == OptionNumberLimit) return Refuse(Text::NoFreeNumber);
  return static_cast<uint16_t>(Free);
}

Result<> StoreOrder(const BCFG_OPERATION& Operation) {
  if (WriteOptionOrder(Operation.Target, Operation.Order)) return {};
  return Refuse(Text::CannotWrite, Operation.IsForBoot() ? u"BootOrder" : u"DriverOrder");
}

Result<> StoreOption(const LOAD_OPTION_ENTRY& Option, const OptionVariableName& Name) {
  return WriteLoadOption(Option) ? EFI_SUCCESS : Refuse(Text::CannotSet, Name.CStr());
}

}  // namespace

Result<LOAD_OPTION_ENTRY> DecodeListedOption(const BCFG_OPERATION& Operation, size_t Position, ByteView Data) {
  auto Option = DecodeLoadOption({Operation.Target, Operation.Order[Position]}, Data);
  if (Option.Status() != EFI_INVALID_PARAMETER) return Option;

  ByteReader Reader{Data};
  auto Attributes = Reader.Read<uint32_t>();
  auto ListLength = Reader.Read<uint16_t>();
  auto Description = Reader.ReadText();
  if (Description.Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
  if (!Attributes || !ListLength || *ListLength != 0 || !Description)
    return Refuse(Text::VariableCorrupt, Operation.VariableAt(Position).CStr());
  return InitializeLoadOption(Operation.Order[Position], Operation.Target, *Attributes, *Description, {},
                              Reader.Rest());
}

Result<> DumpLoadOptions(const BCFG_OPERATION& Operation, bool Verbose) {
  if (Operation.Order.empty()) PrintHiiMessage(Text::NoOptions);
  Result<> Outcome;
  for (size_t Position = 0; Position < Operation.Order.size(); ++Position) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    if (auto Dumped = DumpLoadOption(Operation, Position, Verbose); !Dumped) Outcome = Dumped;
  }
  return Outcome;
}

Result<> InsertLoadOption(BCFG_OPERATION& Operation) {
  auto Path = TRY(ResolveOptionPath(Operation));
  uint16_t Number = TRY(ChooseOptionNumber(Operation));
  PrintHiiMessage(Text::NewNumber, Number);
  OptionVariableName Name{Operation.Target, Number};
  auto Option = TRY(InitializeLoadOption(Number, Operation.Target, LOAD_OPTION_ACTIVE, Operation.Description, Path));
  size_t Position = Operation.Number1 < Operation.Order.size() ? Operation.Number1 : Operation.Order.size();
  TRY(Operation.Order.Insert(Position, Number));

  // The number had no variable, so a failed order takes back only what this wrote.
  TRY(StoreOption(Option, Name));
  Finally TakeBack{[&] { return DeleteVariable(Name, EFI_GLOBAL_VARIABLE); }};
  TRY(StoreOrder(Operation));
  TakeBack.Dismiss();
  PrintHiiMessage(Text::OptionAdded, Name.CStr(), Position);
  return {};
}

// The order goes first, so that at no moment it names an option that is gone.
Result<> RemoveLoadOption(BCFG_OPERATION& Operation) {
  auto FormerOrder = TRY(Vector<uint16_t>::From(Operation.Order));
  auto Name = Operation.VariableAt(Operation.Number1);
  uint16_t Number = Operation.Order.Take(Operation.Number1);
  TRY(StoreOrder(Operation));
  if (Operation.Order.Contains(Number)) return {};

  auto Deleted = DeleteVariable(Name, EFI_GLOBAL_VARIABLE);
  if (Deleted || Deleted.error() == EFI_NOT_FOUND) return {};
  Ignore(WriteOptionOrder(Operation.Target, FormerOrder));
  return Refuse(Text::CannotWrite, Name.CStr());
}

Result<> MoveLoadOption(BCFG_OPERATION& Operation) {
  TRY(Operation.Order.Insert(Operation.Number2, Operation.Order.Take(Operation.Number1)));
  return StoreOrder(Operation);
}

Result<> ModifyLoadOption(const BCFG_OPERATION& Operation) {
  bool Renames = Operation.Type == BCFG_TYPE::Mod;
  auto Path = Renames ? DevicePath{} : TRY(ResolveOptionPath(Operation));
  auto Name = Operation.VariableAt(Operation.Number1);
  auto Option = ReadLoadOption(Name);
  if (Option.Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
  if (!Option) {
    PrintHiiMessage(Text::NoOptions);
    return EFI_NOT_FOUND;
  }

  if (Renames) {
    Option->Description = TRY(String::From(Operation.Description));
  } else {
    Option->FilePath = std::move(Path);
  }
  return StoreOption(*Option, Name);
}

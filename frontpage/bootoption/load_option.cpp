// Reading, checking and writing load options.
#include "frontpage/bootoption/load_option.h"

#include <algorithm>

#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/uefi/variable_lock.h"

namespace {

using enum LOAD_OPTION_KIND;

struct KIND_NAMES {
  LOAD_OPTION_KIND Kind;
  StringView Prefix;
  StringView OrderVariable;
};

constexpr KIND_NAMES Kinds[] = {
    {Driver, u"Driver", u"DriverOrder"},
    {SysPrep, u"SysPrep", u"SysPrepOrder"},
    {Boot, u"Boot", u"BootOrder"},
    {PlatformRecovery, u"PlatformRecovery", {}},
};

constexpr size_t NumberDigits = 4;
constexpr size_t OptionNumberCount = 0x10000;

const KIND_NAMES& NamesOf(LOAD_OPTION_KIND Kind) { return Kinds[std::to_underlying(Kind)]; }

Result<StringView> OrderVariableOf(LOAD_OPTION_KIND Kind) {
  if (Kind >= PlatformRecovery) return EFI_INVALID_PARAMETER;
  return NamesOf(Kind).OrderVariable;
}

Result<OptionVariableName> VariableOf(LOAD_OPTION_KIND Kind, size_t Number) {
  if (Kind > PlatformRecovery || Number > UINT16_MAX) return EFI_INVALID_PARAMETER;
  return OptionVariableName{Kind, static_cast<uint16_t>(Number)};
}

Result<LOAD_OPTION_ENTRY> ReadFields(LOAD_OPTION_NAME Name, ByteReader Reader) {
  auto Attributes = TRY(Reader.Read<uint32_t>());
  auto ListLength = TRY(Reader.Read<uint16_t>());
  auto Description = TRY(Reader.ReadText());
  auto List = TRY(Reader.Take(ListLength));
  auto Path = TRY(DevicePathView::Parse(List));
  auto Option = TRY(InitializeLoadOption(Name.Number, Name.Kind, Attributes, Description, Path, Reader.Rest()));
  TRY(Option.FurtherPaths.AppendAll(List.subspan(Path.Whole().size())));
  return Option;
}

// An option outside the order is an option all the same: an operating system or a "Key####" may name it.
Result<bool> IsStored(StringView Name) {
  auto Stored = ReadVariable(Name);
  if (Stored.Status() == EFI_NOT_FOUND) return false;
  TRY(Stored);
  return true;
}

Result<> RemoveFromOrder(LOAD_OPTION_KIND Kind, uint16_t Number) {
  auto Order = TRY(ReadOptionOrder(Kind));
  auto* Place = Order.FindIf([&](uint16_t Listed) { return Listed == Number; });
  if (!Place) return {};
  Order.Erase(Place - Order.data());
  return WriteOptionOrder(Kind, Order);
}

}  // namespace

Result<LOAD_OPTION_NAME> ParseLoadOptionName(StringView Name) {
  for (const KIND_NAMES& Names : Kinds) {
    if (Name.size() != Names.Prefix.size() + NumberDigits || !Name.starts_with(Names.Prefix)) continue;
    StringView Digits = Name.substr(Names.Prefix.size());
    if (Digits.find_first_not_of(u"0123456789ABCDEF") != NotFound) break;
    return LOAD_OPTION_NAME{Names.Kind, static_cast<uint16_t>(TRY(ParseUnsigned(Digits, 16)))};
  }
  return EFI_INVALID_PARAMETER;
}

OptionVariableName::OptionVariableName(LOAD_OPTION_KIND Kind, uint16_t Number) {
  FormatInto(Text, "%s%04x", NamesOf(Kind).Prefix, Number);
}

Result<LOAD_OPTION_ENTRY> InitializeLoadOption(size_t Number, LOAD_OPTION_KIND Kind, uint32_t Attributes,
                                               StringView Description, DevicePathView FilePath, ByteView OptionalData) {
  if (Kind > PlatformRecovery) return EFI_INVALID_PARAMETER;
  LOAD_OPTION_ENTRY Option{.OptionNumber = Number, .OptionType = Kind, .Attributes = Attributes};
  TRY(Option.Description.Append(Description));
  TRY(Option.FilePath.Append(FilePath));
  TRY(Option.OptionalData.AppendAll(OptionalData));
  return Option;
}

Result<LOAD_OPTION_ENTRY> DecodeLoadOption(LOAD_OPTION_NAME Name, ByteView Data) {
  auto Option = ReadFields(Name, ByteReader{Data});
  if (Option.Status() == EFI_BAD_BUFFER_SIZE) return EFI_INVALID_PARAMETER;
  return Option;
}

Result<Bytes> EncodeLoadOption(const LOAD_OPTION_ENTRY& Option) {
  size_t ListLength = Option.FilePath.Whole().size() + Option.FurtherPaths.size();
  if (ListLength > UINT16_MAX) return EFI_INVALID_PARAMETER;
  Bytes Data;
  TRY(AppendValue(Data, Option.Attributes));
  TRY(AppendValue(Data, static_cast<uint16_t>(ListLength)));
  TRY(AppendText(Data, Option.Description.CStr()));
  TRY(Data.AppendAll(Option.FilePath.Whole()));
  TRY(Data.AppendAll(Option.FurtherPaths));
  TRY(Data.AppendAll(Option.OptionalData));
  return Data;
}

Result<LOAD_OPTION_ENTRY> ReadLoadOption(StringView Name, const EFI_GUID& Vendor) {
  auto Parsed = TRY(ParseLoadOptionName(Name));
  auto Option = TRY(DecodeLoadOption(Parsed, TRY(ReadVariable(Name, Vendor))));
  Option.VendorGuid = Vendor;
  return Option;
}

Result<> WriteLoadOption(const LOAD_OPTION_ENTRY& Option) {
  auto Name = TRY(VariableOf(Option.OptionType, Option.OptionNumber));
  auto Data = TRY(EncodeLoadOption(Option));
  if (Option.OptionType != PlatformRecovery) return WriteVariable(Name, EFI_GLOBAL_VARIABLE, LastingVariable, Data);

  if (auto* Lock = OrEmpty(LocateProtocol<VARIABLE_LOCK_REQUEST_PROTOCOL>()))
    Lock->SubmitLockRequest(Lock, Name.CStr(), &EFI_GLOBAL_VARIABLE);
  return WriteVariable(Name, EFI_GLOBAL_VARIABLE, VolatileVariable, Data);
}

Result<Vector<uint16_t>> ReadOptionOrder(LOAD_OPTION_KIND Kind) {
  auto Stored = ReadVariable(TRY(OrderVariableOf(Kind)));
  if (Stored.Status() == EFI_NOT_FOUND) return Vector<uint16_t>{};
  auto Data = TRY(Stored);
  auto Order = TRY(Vector<uint16_t>::OfSize(Data.size() / sizeof(uint16_t)));
  CopyBytes(WritableBytesOf(Order), Data);
  return Order;
}

Result<> WriteOptionOrder(LOAD_OPTION_KIND Kind, std::span<const uint16_t> Order) {
  EFI_STATUS Status =
      WriteVariable(TRY(OrderVariableOf(Kind)), EFI_GLOBAL_VARIABLE, LastingVariable, BytesOf(Order)).Status();
  return Order.empty() && Status == EFI_NOT_FOUND ? EFI_SUCCESS : Status;
}

Result<> AddLoadOption(LOAD_OPTION_ENTRY& Option) {
  auto Order = TRY(ReadOptionOrder(Option.OptionType));
  if (Option.OptionNumber == UnassignedOptionNumber) Option.OptionNumber = TRY(FindFreeOptionNumber(Option.OptionType));
  auto Name = TRY(VariableOf(Option.OptionType, Option.OptionNumber));
  if (Order.Contains(Option.OptionNumber) || TRY(IsStored(Name))) return EFI_ALREADY_STARTED;
  TRY(Order.Append(Option.OptionNumber));

  // The order never names an option that is not there, and only what this call wrote is taken back.
  TRY(WriteLoadOption(Option));
  auto Listed = WriteOptionOrder(Option.OptionType, Order);
  if (!Listed) Ignore(DeleteVariable(Name, EFI_GLOBAL_VARIABLE));
  return Listed;
}

Result<> DeleteLoadOption(size_t Number, LOAD_OPTION_KIND Kind) {
  auto Name = TRY(VariableOf(Kind, Number));
  if (Kind != PlatformRecovery) TRY(RemoveFromOrder(Kind, Number));
  return DeleteVariable(Name, EFI_GLOBAL_VARIABLE);
}

Result<size_t> FindUnusedOptionNumber(LOAD_OPTION_KIND Kind, std::span<const uint16_t> Order, size_t Limit) {
  auto IsTaken = TRY(Vector<bool>::OfSize(Limit));
  for (uint16_t Number : Order)
    if (Number < Limit) IsTaken[Number] = true;
  if (Kind == Boot) {
    auto Next = ReadVariableAs<uint16_t>(u"BootNext");
    if (Next.Status() != EFI_NOT_FOUND && Next.Status() != EFI_BAD_BUFFER_SIZE && TRY(Next) < Limit)
      IsTaken[*Next] = true;
  }
  for (size_t Candidate = 0; Candidate < Limit; ++Candidate)
    if (!IsTaken[Candidate] && !TRY(IsStored(TRY(VariableOf(Kind, Candidate))))) return Candidate;
  return Limit;
}

Result<uint16_t> FindFreeOptionNumber(LOAD_OPTION_KIND Kind) {
  size_t Free = TRY(FindUnusedOptionNumber(Kind, TRY(ReadOptionOrder(Kind)), OptionNumberCount));
  if (Free == OptionNumberCount) return EFI_OUT_OF_RESOURCES;
  return static_cast<uint16_t>(Free);
}

Result<Vector<uint16_t>> ListStoredOptionNumbers(LOAD_OPTION_KIND Kind) {
  Vector<uint16_t> Numbers;
  for (const auto& [Name, Vendor] : TRY(ListVariables())) {
    auto Parsed = ParseLoadOptionName(Name);
    if (Parsed && Parsed->Kind == Kind && Vendor == EFI_GLOBAL_VARIABLE) TRY(Numbers.Append(Parsed->Number));
  }
  std::ranges::sort(Numbers, [](uint16_t Left, uint16_t Right) { return Left < Right; });
  return Numbers;
}

const LOAD_OPTION_ENTRY* FindLoadOptionInArray(const LOAD_OPTION_ENTRY& Wanted,
                                               std::span<const LOAD_OPTION_ENTRY> Options) {
  for (const LOAD_OPTION_ENTRY& Option : Options)
    if (Option.OptionType == Wanted.OptionType && Option.Attributes == Wanted.Attributes &&
        Option.Description == Wanted.Description && Option.FilePath.View() == Wanted.FilePath.View() &&
        EqualBytes(Option.OptionalData, Wanted.OptionalData))
      return &Option;
  return nullptr;
}

Result<Vector<LOAD_OPTION_ENTRY>> ReadBootOptions() {
  Vector<LOAD_OPTION_ENTRY> Options;
  for (uint16_t Number : TRY(ReadOptionOrder(Boot))) {
    auto Stored = ReadVariable(OptionVariableName{Boot, Number});
    auto Data = Stored.Status() == EFI_NOT_FOUND ? Bytes{} : TRY(Stored);
    auto Option = DecodeLoadOption({Boot, Number}, Data);
    if (Option.Status() == EFI_INVALID_PARAMETER) {
      Ignore(DeleteLoadOption(Number, Boot));
    } else {
      TRY(Options.Append(TRY(Option)));
    }
  }
  return Options;
}

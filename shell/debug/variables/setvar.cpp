// setvar: shows one of the firmware's variables, or gives it a value that is put together from data items.
#include <algorithm>

#include "platform/base/device_path_text.h"
#include "shell/debug/variables/common.h"
#include "shell/lib/text/numbers.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-guid", OPTION_VALUE}, {u"-bs"}, {u"-rt"}, {u"-nv"}};

constexpr size_t DigitsPerByte = 2;

bool IsAllHexDigits(StringView Digits) { return std::ranges::all_of(Digits, IsHexDigitCharacter); }

bool IsHexBytes(StringView Digits) { return IsAllHexDigits(Digits) && Digits.size() % DigitsPerByte == 0; }

// The count of digits, leading zeros too, chooses between 1, 2, 4 and 8 bytes.
Result<> AppendInteger(StringView Digits, Bytes& Data) {
  uint64_t Value = TRY(ParseUnsigned(Digits, 16));
  size_t Size = std::bit_ceil(AlignUp(Digits.size(), DigitsPerByte) / DigitsPerByte);
  if (Size > sizeof Value) return EFI_INVALID_PARAMETER;
  return Data.AppendAll(BytesOf(Value).first(Size));
}

Result<> AppendHexBytes(StringView Digits, Bytes& Data) {
  if (!IsHexBytes(Digits)) return EFI_INVALID_PARAMETER;
  for (; !Digits.empty(); Digits.remove_prefix(DigitsPerByte))
    TRY(Data.Append(static_cast<uint8_t>(TRY(ParseUnsigned(Digits.substr(0, DigitsPerByte), 16)))));
  return {};
}

// A character that does not fit a byte would be stored as another.
Result<> AppendAscii(StringView Characters, Bytes& Data) {
  for (char16_t Character : Characters) {
    if (Character > UINT8_MAX) return EFI_INVALID_PARAMETER;
    TRY(Data.Append(static_cast<uint8_t>(Character)));
  }
  return {};
}

Result<> AppendUcs2(StringView Characters, Bytes& Data) { return Data.AppendAll(BytesOf(Characters)); }

Result<> AppendDevicePath(StringView PathText, Bytes& Data) {
  if (PathText.empty()) return EFI_INVALID_PARAMETER;
  auto Path = DevicePathFromText(PathText);
  if (!Path) return Refuse(Text::SetvarBadDevicePath);
  return Data.AppendAll(DevicePathView{*Path}.Whole());
}

struct ITEM_FORM {
  StringView Prefix;
  Result<> (*Append)(StringView Rest, Bytes& Data);
};

constexpr ITEM_FORM ItemForms[] = {
    {u"0x", AppendInteger}, {u"0X", AppendInteger},   {u"H", AppendHexBytes},    {u"S", AppendAscii},
    {u"L", AppendUcs2},     {u"P", AppendDevicePath}, {u"--", AppendDevicePath},
};

// Appends the bytes of an item, which comes without its '='.
Result<> ParseSetvarDataItem(StringView Item, Bytes& Data) {
  for (auto [Prefix, Append] : ItemForms)
    if (Item.starts_with(Prefix)) return Append(Item.substr(Prefix.size()), Data);
  return IsHexBytes(Item) ? AppendHexBytes(Item, Data) : AppendAscii(Item, Data);
}

Result<Bytes> AssembleData(std::span<const StringView> Items) {
  Bytes Data;
  for (StringView Item : Items) {
    if (!Item.starts_with(u'=')) return Refuse(Text::InvalidArgument, Item);
    Item.remove_prefix(1);
    auto Parsed = ParseSetvarDataItem(Item, Data);
    if (Parsed.Status() == EFI_INVALID_PARAMETER) Report(Text::InvalidArgument, Item);
    TRY(Parsed);
  }
  return Data;
}

// A variable that exists keeps its own.
Result<uint32_t> ChooseAttributes(StringView Name, const EFI_GUID& Vendor, const ParameterPackage& Arguments) {
  uint32_t Own = 0;
  auto Existing = ReadVariable(Name, Vendor, &Own);
  if (Existing) return Own;
  if (Existing.error() != EFI_NOT_FOUND) return Existing.error();

  uint32_t Asked = 0;
  if (Arguments.IsOptionPresent(u"-bs")) Asked |= EFI_VARIABLE_BOOTSERVICE_ACCESS;
  if (Arguments.IsOptionPresent(u"-rt")) Asked |= EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  if (Arguments.IsOptionPresent(u"-nv")) Asked |= EFI_VARIABLE_NON_VOLATILE;
  return Asked;
}

Result<> StoreValue(StringView Name, const EFI_GUID& Vendor, const ParameterPackage& Arguments) {
  auto Data = TRY(AssembleData(Arguments.Operands().subspan(1)));
  return WriteVariable(Name, Vendor, TRY(ChooseAttributes(Name, Vendor, Arguments)), Data);
}

Result<> ShowValue(StringView Name, const EFI_GUID& Vendor) {
  auto Data = TRY(ReadVariable(Name, Vendor));
  return PrintUncut(Text::SetvarValue, Vendor, Name, Data.size(), TRY(FormatHexBytes(Data, u" ")));
}

Result<> RefuseDuplicateFlags(std::span<const PARAMETER_ENTRY> Given) {
  for (size_t Index = 0; Index < Given.size(); ++Index)
    for (const auto& Earlier : Given.first(Index))
      if (Earlier.Row == Given[Index].Row) return Refuse(Text::SetvarDuplicateFlag, Given[Index].Name);
  return {};
}

Result<SHELL_STATUS> CommandSetvar(const ParameterPackage& Arguments) {
  TRY(RefuseDuplicateFlags(Arguments.Options()));
  if (Arguments.Operands().empty()) return Refuse(Text::TooFewArguments);
  StringView Name = Arguments.Operands()[0];
  EFI_GUID Vendor = TRY(ParseVendorOption(Arguments));
  if (Arguments.Operands().size() == 1) {
    if (!ShowValue(Name, Vendor)) return Fail(SHELL_ACCESS_DENIED, Text::SetvarNotRead, Vendor, Name);
  } else if (!StoreValue(Name, Vendor, Arguments)) {
    return Fail(SHELL_ACCESS_DENIED, Text::SetvarNotSet, Vendor, Name);
  }
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND SetvarCommand{
    .Name = u"setvar",
    .Handler = CommandSetvar,
    .Manual = Text::SetvarManual,
    .Options = Options,
};

// "-opt": gives an option its optional data, from a file or a text, or a hot key.
#include "platform/uefi/console.h"
#include "platform/uefi/key_option.h"
#include "shell/commands/bcfg/operation.h"
#include "shell/lib/files/files.h"
#include "shell/lib/files/path.h"
#include "shell/lib/text/numbers.h"
#include "shell/lib/tolerate.h"

namespace {

enum class FOLLOWED { Perhaps, ByBlank };

// Takes a number, and the blanks behind it, off the front of Rest. Where there is none, Rest stays as it was.
std::optional<uint64_t> TakeNumber(StringView& Rest, uint64_t Largest, FOLLOWED Followed) {
  StringView Word = Rest.substr(0, Rest.find(u' '));
  auto Number = ConvertTextToNumber(Word);
  if (!Number || *Number > Largest || (Followed == FOLLOWED::ByBlank && Word.size() == Rest.size())) return {};
  Rest = TrimStart(Rest.substr(Word.size()), u" ");
  return *Number;
}

Result<bool> IsFile(StringView Name) {
  auto Found = CheckPathIsFile(Name);
  if (Found.Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
  return Found.has_value();
}

Result<Bytes> ReadDataFile(StringView Name) {
  auto Opened = OpenFileByPathText(Name);
  if (!Opened) return Refuse(Text::CannotOpenFile, Name);
  auto Data = Opened->ReadAll();
  if (Data.Status() == EFI_OUT_OF_RESOURCES) return Fail(SHELL_OUT_OF_RESOURCES, Text::NoMemory);
  if (!Data) return Refuse(Text::CannotRead, Name);
  return Data;
}

Result<Bytes> ReadOptionalData(StringView Typed) {
  if (!Typed.starts_with(u'"')) return TRY(IsFile(Typed)) ? ReadDataFile(Typed) : Refuse(Text::FileNotFound, Typed);
  if (Typed.find(u'"', 1) != Typed.size() - 1) return Refuse(Text::InvalidArgument, Typed);
  StringView Quoted = Typed.substr(1, Typed.size() - 2);
  if (TRY(IsFile(Quoted))) return ReadDataFile(Quoted);
  Bytes Data;
  TRY(AppendText(Data, Quoted));
  return Data;
}

// All that stands before the data is kept byte for byte.
Result<> ReplaceOptionalData(const BCFG_OPERATION& Operation, size_t Position, ByteView Data) {
  auto Name = Operation.VariableAt(Position);
  auto Stored = ReadVariable(Name);
  if (!Stored) return Refuse(Text::CannotSet, Name.CStr());
  Stored->Truncate(Stored->size() - TRY(DecodeListedOption(Operation, Position, *Stored)).OptionalData.size());
  if (!Stored->AppendAll(Data) || !WriteVariable(Name, EFI_GLOBAL_VARIABLE, LastingVariable, *Stored))
    return Refuse(Text::CannotSet, Name.CStr());
  return {};
}

// 0 for a variable that cannot be read.
Result<uint32_t> ChecksumOfVariable(StringView Name) {
  auto Data = TRY(Tolerate(ReadVariable(Name)));
  uint32_t Crc = 0;
  if (!Data.empty()) TRY(BootServices->CalculateCrc32(Data.data(), Data.size(), &Crc));
  return Crc;
}

Result<Bytes> EncodeHotKey(const BCFG_OPERATION& Operation, size_t Position, StringView Rest) {
  auto KeyData = TakeNumber(Rest, UINT32_MAX, FOLLOWED::ByBlank);
  if (!KeyData) return Refuse(Text::InvalidArgument, Rest);
  EFI_KEY_OPTION Header{static_cast<uint32_t>(*KeyData), TRY(ChecksumOfVariable(Operation.VariableAt(Position))),
                        Operation.Order[Position]};
  Bytes Record;
  TRY(AppendValue(Record, Header));
  for (uint32_t Key = 0; Key < Header.InputKeyCount(); ++Key) {
    auto ScanCode = TakeNumber(Rest, UINT16_MAX, FOLLOWED::ByBlank);
    auto Character = ScanCode ? TakeNumber(Rest, UINT16_MAX, FOLLOWED::Perhaps) : std::nullopt;
    if (!Character) return Refuse(Text::InvalidArgument, Rest);
    TRY(AppendValue(Record, EFI_INPUT_KEY{static_cast<uint16_t>(*ScanCode), static_cast<char16_t>(*Character)}));
  }
  return Record;
}

Result<> StoreHotKey(ByteView Record) {
  char16_t Buffer[sizeof "Key####"];
  for (uint32_t Number = 0; Number <= UINT16_MAX; ++Number) {
    StringView Name = FormatInto(Buffer, "Key%04x", Number);
    if (ReadVariable(Name).Status() != EFI_NOT_FOUND) continue;
    if (!WriteVariable(Name, EFI_GLOBAL_VARIABLE, LastingVariable, Record)) return Refuse(Text::CannotSet, Name);
    return {};
  }
  return Refuse(Text::NoFreeKeyNumber);
}

}  // namespace

Result<> AttachToLoadOption(const BCFG_OPERATION& Operation) {
  StringView Rest = TrimStart(Operation.OptData, u" ");
  auto Position = TakeNumber(Rest, UINT16_MAX, FOLLOWED::ByBlank);
  if (!Position || *Position >= Operation.Order.size()) return Refuse(Text::InvalidArgument, u"Option Index");
  if (Rest.starts_with(u'"') || !Rest.contains(u' '))
    return ReplaceOptionalData(Operation, *Position, TRY(ReadOptionalData(Rest)));
  if (!Operation.IsForBoot()) return Refuse(Text::HotKeyNeedsBoot);
  return StoreHotKey(TRY(EncodeHotKey(Operation, *Position, Rest)));
}

// Configuration strings: between them and buffers, and to the drivers that their headers name (UEFI 2.10, 35.2, 35.4).
#include "firmware/services/hii/config_routing.h"

#include "firmware/services/install.h"
#include "platform/base/config_string.h"
#include "platform/base/device_path.h"
#include "platform/uefi/hii.h"

namespace {

constexpr unsigned Hex = 16;

constinit size_t UnpackedConfigurations = 0;

struct BLOCK_RANGE {
  size_t Offset;
  size_t Width;
};

// Takes Name and its value, which runs up to the next '&'.
Result<StringView> TakeElement(StringView& Rest, StringView Name) {
  if (!Rest.starts_with(Name)) return EFI_INVALID_PARAMETER;
  StringView Value = Rest.substr(Name.size());
  Value = Value.substr(0, Value.find(u'&'));
  Rest.remove_prefix(Name.size() + Value.size());
  return Value;
}

// Takes the three elements of a header, and returns the digits of its path.
Result<StringView> TakeHeader(StringView& Rest) {
  TRY(TakeElement(Rest, u"GUID="));
  TRY(TakeElement(Rest, u"&NAME="));
  return TakeElement(Rest, u"&PATH=");
}

Result<BLOCK_RANGE> TakeRange(StringView& Rest) {
  size_t Offset = TRY(ParseUnsigned(TRY(TakeElement(Rest, u"&OFFSET=")), Hex));
  size_t Width = TRY(ParseUnsigned(TRY(TakeElement(Rest, u"&WIDTH=")), Hex));
  if (Width > SIZE_MAX - Offset) return EFI_INVALID_PARAMETER;
  return BLOCK_RANGE{Offset, Width};
}

bool IsHexNumber(StringView Digits) {
  for (char16_t Digit : Digits)
    if (!HexDigitValue(Digit)) return false;
  return !Digits.empty();
}

// A value is one number, of any count of digits.
void StoreNumber(StringView Digits, ByteSpan Number) {
  auto DigitAt = [Digits](size_t Place) {
    return Place < Digits.size() ? *HexDigitValue(Digits[Digits.size() - 1 - Place]) : 0;
  };
  for (size_t Index = 0; Index < Number.size(); ++Index)
    Number[Index] = DigitAt(2 * Index + 1) * Hex + DigitAt(2 * Index);
}

// The driver with the very path that a configuration's header gives.
Result<EFI_HII_CONFIG_ACCESS_PROTOCOL*> FindDriver(StringView Configuration) {
  Bytes Path;
  for (StringView Digits = TRY(TakeHeader(Configuration)); Digits.size() >= 2; Digits.remove_prefix(2))
    TRY(Path.Append(TRY(ParseUnsigned(Digits.substr(0, 2), Hex))));
  auto Parsed = DevicePathView::Parse(Path);
  if (!Parsed) return EFI_NOT_FOUND;
  auto Device = TRY(LocateDevice(EFI_HII_CONFIG_ACCESS_PROTOCOL::Guid, *Parsed));
  if (!Device.Rest.empty()) return EFI_NOT_FOUND;
  return HandleProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>(Device.Handle);
}

// Calls Deliver(Driver, Text, Progress) for each varstore that Text names, and follows the drivers' progress.
EFI_STATUS DeliverEach(const char16_t* Text, const char16_t*& Progress, auto Deliver) {
  Progress = Text;
  if (!Text) return EFI_INVALID_PARAMETER;
  for (StringView Rest = Text;; Rest.remove_prefix(1)) {
    auto Section = TRY(String::From(Rest.substr(0, Rest.find(u"&GUID="))));
    const char16_t* Reached = nullptr;
    EFI_STATUS Status = Deliver(TRY(FindDriver(Section)), Section.CStr(), &Reached);
    if (Failed(Status)) {
      if (Reached >= Section.begin() && Reached <= Section.end()) Progress = Rest.data() + (Reached - Section.begin());
      return Status;
    }
    Rest.remove_prefix(Section.size());
    Progress = Rest.data();
    if (Rest.empty()) return EFI_SUCCESS;
  }
}

EFI_STATUS ExtractConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL*, const char16_t* Request, const char16_t** Progress,
                         char16_t** Results) {
  if (!Progress || !Results) return EFI_INVALID_PARAMETER;
  String Answers;
  TRY(DeliverEach(Request, *Progress, [&](auto* Driver, const char16_t* Section, const char16_t** Reached) {
    char16_t* Answer = nullptr;
    TRY(Driver->ExtractConfig(Driver, Section, Reached, &Answer));
    auto Values = String::Adopt(Answer);
    if (!Answers.empty()) TRY(Answers.Append(u'&'));
    return Answers.Append(Values).Status();
  }));
  *Results = TRY(Answers.Release());
  return EFI_SUCCESS;
}

EFI_STATUS RouteConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL*, const char16_t* Configuration,
                       const char16_t** Progress) {
  if (!Progress) return EFI_INVALID_PARAMETER;
  return DeliverEach(Configuration, *Progress, [](auto* Driver, const char16_t* Section, const char16_t** Reached) {
    return Driver->RouteConfig(Driver, Section, Reached);
  });
}

EFI_STATUS OnBlockToConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL*, const char16_t* Request, const uint8_t* Block,
                           size_t BlockSize, char16_t** Configuration, const char16_t** Progress) {
  if (Progress) *Progress = Request;
  if (!Request || !Block || !Configuration || !Progress) return EFI_INVALID_PARAMETER;
  StringView Rest = Request;
  auto Answer = BlockToConfig(Rest, {Block, BlockSize});
  *Progress = Rest.data();
  *Configuration = TRY(TRY(std::move(Answer)).Release());
  return EFI_SUCCESS;
}

EFI_STATUS OnConfigToBlock(const EFI_HII_CONFIG_ROUTING_PROTOCOL*, const char16_t* Configuration, uint8_t* Block,
                           size_t* BlockSize, const char16_t** Progress) {
  if (Progress) *Progress = Configuration;
  if (!Configuration || !BlockSize || !Progress) return EFI_INVALID_PARAMETER;
  ++UnpackedConfigurations;
  StringView Rest = Configuration;
  auto Needed = ConfigToBlock(Rest, {Block, Block ? *BlockSize : 0});
  *Progress = Rest.data();
  if (TRY(Needed) > *BlockSize) {
    *BlockSize = *Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (!Block) return EFI_INVALID_PARAMETER;
  *BlockSize = *Needed ? *Needed - 1 : 0;  // on success the standard asks for the index of the last byte written
  return EFI_SUCCESS;
}

constinit EFI_HII_CONFIG_ROUTING_PROTOCOL RoutingProtocol = {
    .ExtractConfig = ExtractConfig,
    .ExportConfig = Always<EFI_UNSUPPORTED>,
    .RouteConfig = RouteConfig,
    .BlockToConfig = OnBlockToConfig,
    .ConfigToBlock = OnConfigToBlock,
    .GetAltConfig = Always<EFI_UNSUPPORTED>,
};

}  // namespace

Result<String> BlockToConfig(StringView& Request, ByteView Block) {
  StringView Rest = Request;
  TRY(TakeHeader(Rest));
  String Answer;
  auto CopyWhatWasTaken = [&] { return Answer.Append(Request.substr(0, Request.size() - Rest.size())); };
  TRY(CopyWhatWasTaken());
  for (Request = Rest; !Rest.empty(); Request = Rest) {
    auto [Offset, Width] = TRY(TakeRange(Rest));
    if (Offset + Width > Block.size()) return EFI_DEVICE_ERROR;
    TRY(CopyWhatWasTaken());
    TRY(Answer.Append(u"&VALUE="));
    TRY(AppendConfigNumber(Answer, Block.subspan(Offset, Width)));
  }
  return Answer;
}

Result<size_t> ConfigToBlock(StringView& Configuration, ByteSpan Block) {
  StringView Rest = Configuration;
  TRY(TakeHeader(Rest));
  size_t Needed = 0;
  for (Configuration = Rest; !Rest.empty(); Configuration = Rest) {
    auto [Offset, Width] = TRY(TakeRange(Rest));
    StringView Digits = TRY(TakeElement(Rest, u"&VALUE="));
    if (!IsHexNumber(Digits)) return EFI_INVALID_PARAMETER;
    if (Offset + Width <= Block.size()) StoreNumber(Digits, Block.subspan(Offset, Width));
    if (Offset + Width > Needed) Needed = Offset + Width;
  }
  return Needed;
}

size_t CountUnpackedConfigurations() { return UnpackedConfigurations; }

Result<> InstallConfigRouting() { return InstallOrReplace(RoutingProtocol); }

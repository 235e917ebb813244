// ifconfig -s: the keywords dhcp, static and dns.
#include "platform/base/address_text.h"
#include "platform/base/event.h"
#include "platform/base/ipv4_address.h"
#include "shell/commands/network/ifconfig.h"

namespace {

using WordList = std::span<const StringView>;

constexpr uint64_t AddressTimeout = 5 * TicksPerSecond;

StringView TakeWord(WordList& Words) { return std::exchange(Words, Words.subspan(1)).front(); }

Result<EFI_IPv4_ADDRESS> TakeAddress(WordList& Words) {
  StringView Word = TakeWord(Words);
  auto Address = ParseWholeIpv4Address(Word);
  if (!Address) return RefusePlainly(Text::IfconfigBadAddress, Word);
  return Address;
}

void SetFlagOnSignal(EFI_EVENT, void* Flag) { *static_cast<volatile bool*>(Flag) = true; }

// A driver may take its time, to see that no other host has the address.
Result<> SetManualAddress(const IFCONFIG_INTERFACE_ENTRY& Interface, const EFI_IP4_CONFIG2_MANUAL_ADDRESS& Manual) {
  constexpr auto Type = Ip4Config2DataTypeManualAddress;
  EFI_IP4_CONFIG2_PROTOCOL* Config = Interface.Config;
  volatile bool Ready = false;
  auto Watcher = TRY(Event::Create(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, SetFlagOnSignal, const_cast<bool*>(&Ready)));
  TRY(Config->RegisterDataNotify(Config, Type, Watcher.Get()));
  Finally Unregister{[&] { return Config->UnregisterDataNotify(Config, Type, Watcher.Get()); }};

  if (EFI_STATUS Status = Interface.Set(Type, BytesOf(Manual)); Status != EFI_NOT_READY) return Status;
  auto Timeout = TRY(Event::After(AddressTimeout));
  while (!Ready)
    if (Timeout.Check()) return EFI_NOT_READY;
  return {};
}

Result<> SetStatic(const IFCONFIG_INTERFACE_ENTRY& Interface, WordList& Words) {
  constexpr size_t AddressMaskAndGateway = 3;
  if (Words.size() < AddressMaskAndGateway) return RefusePlainly(Text::IfconfigNoSetting);
  EFI_IP4_CONFIG2_MANUAL_ADDRESS Manual;
  Manual.Address = TRY(TakeAddress(Words));
  Manual.SubnetMask = TRY(TakeAddress(Words));
  StringView GatewayWord = Words.front();
  EFI_IPv4_ADDRESS Gateway = TRY(TakeAddress(Words));
  uint32_t Mask = ToNumber(Manual.SubnetMask);
  if (Mask != 0 && !CheckIpv4Unicast(ToNumber(Gateway), Mask))
    return RefusePlainly(Text::IfconfigBadGateway, GatewayWord);

  TRY(Interface.SetPolicy(Ip4Config2PolicyStatic));
  if (SetManualAddress(Interface, Manual) && !Failed(Interface.Set(Ip4Config2DataTypeGateway, BytesOf(Gateway))))
    return {};
  PrintHiiMessage(Text::IfconfigAddressFailed);
  return EFI_ACCESS_DENIED;
}

Result<> SetDhcp(const IFCONFIG_INTERFACE_ENTRY& Interface, WordList&) {
  return Interface.SetPolicy(Ip4Config2PolicyDhcp);
}

Result<> SetDns(const IFCONFIG_INTERFACE_ENTRY& Interface, WordList& Words) {
  Vector<EFI_IPv4_ADDRESS> Servers;
  while (!Words.empty())
    if (!Servers.Append(TRY(TakeAddress(Words)))) return Fail(SHELL_OUT_OF_RESOURCES, Text::AllocationFailed);
  return Interface.SetOrFail(Ip4Config2DataTypeDnsServer, BytesOf(Servers));
}

struct IFCONFIG_KEYWORD_ROW {
  StringView Keyword;
  uint32_t Flag;
  uint32_t Conflict;  // keywords that share a bit exclude each other
  Result<> (*Apply)(const IFCONFIG_INTERFACE_ENTRY& Interface, WordList& Words);
};

constexpr IFCONFIG_KEYWORD_ROW Keywords[] = {
    {u"static", 0x1, 0x1, SetStatic},
    {u"dhcp", 0x2, 0x1, SetDhcp},
    {u"dns", 0x8, 0x4, SetDns},
};

const IFCONFIG_KEYWORD_ROW* FindKeyword(StringView Word) {
  for (const auto& Row : Keywords)
    if (Row.Keyword == Word) return &Row;
  return nullptr;
}

}  // namespace

Result<> ChangeInterface(const IFCONFIG_INTERFACE_ENTRY& Interface, WordList Words) {
  constexpr StringView Permanent = u"PERMANENT";
  uint32_t Flags = 0;
  uint32_t Conflicts = 0;
  while (!Words.empty()) {
    StringView Word = TakeWord(Words);
    if (EqualIgnoringAsciiCase(Word, Permanent)) {
      PrintHiiMessage(Text::IfconfigUnsupported, Permanent);
      break;
    }
    const IFCONFIG_KEYWORD_ROW* Row = FindKeyword(Word);
    if (!Row) {
      PrintHiiMessage(Text::IfconfigUnknownKeyword, Word);
    } else if (Flags & Row->Flag) {
      PrintHiiMessage(Text::IfconfigDuplicateKeyword, Word);
    } else if (Conflicts & Row->Conflict) {
      PrintHiiMessage(Text::IfconfigConflictingKeyword, Word);
    } else {
      Flags |= Row->Flag;
      Conflicts |= Row->Conflict;
      TRY(Row->Apply(Interface, Words));
    }
  }
  return {};
}

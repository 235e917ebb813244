// ping: reads its options, chooses an interface and sends echo requests from an IP instance on it.
#include "platform/base/protocol.h"
#include "shell/commands/network/ping_run.h"
#include "shell/commands/network/ping_stacks.h"
#include "shell/lib/network_media.h"
#include "shell/lib/text/numbers.h"

namespace {

constexpr COMMAND_OPTION Options[] = {
    {u"-l", OPTION_VALUE}, {u"-n", OPTION_VALUE}, {u"-s", OPTION_VALUE}, {u"-_s", OPTION_VALUE}, {u"-_ip6"}};

struct NUMBER_OPTION {
  StringView Option;
  size_t Minimum;
  size_t Maximum;
  size_t Default;
};
constexpr NUMBER_OPTION CountOption{u"-n", 1, 10000, 10};
constexpr NUMBER_OPTION SizeOption{u"-l", 16, 32768, 16};

Result<size_t> ReadNumber(const ParameterPackage& Arguments, const NUMBER_OPTION& Rule) {
  auto Given = Arguments.GetOptionValue(Rule.Option);
  if (!Given) return Rule.Default;
  size_t Value = GetNumberFromText(*Given);
  if (Value < Rule.Minimum || Value > Rule.Maximum) return Refuse(Text::InvalidArgument, *Given);
  return Value;
}

template <class Ip>
Result<typename Ip::Address> ReadAddress(StringView Given) {
  auto Address = Ip::Parse(Given);
  if (!Address) return Refuse(Text::InvalidArgument, Given);
  return Address;
}

template <class Ip>
Result<PING_REQUEST<Ip>> ReadRequest(const ParameterPackage& Arguments) {
  PING_REQUEST<Ip> Request{};
  Request.Count = TRY(ReadNumber(Arguments, CountOption));
  Request.Size = TRY(ReadNumber(Arguments, SizeOption));
  auto Source = Arguments.GetOptionValue(u"-s");
  if (!Source) Source = Arguments.GetOptionValue(u"-_s");
  if (Source) {
    Request.SourceText = *Source;
    Request.Source = TRY(ReadAddress<Ip>(*Source));
  }
  if (Arguments.Operands().empty()) return Refuse(Text::TooFewArguments);
  if (Arguments.Operands().size() > 1) return Refuse(Text::TooManyArguments);
  Request.TargetText = Arguments.Operands().front();
  Request.Target = TRY(ReadAddress<Ip>(Request.TargetText));
  return Request;
}

bool LacksMedia(EFI_HANDLE Controller) {
  auto Media = GetNetworkMediaState(Controller);
  return Media && Media->State != EFI_SUCCESS;
}

// Whether an interface has the source address or, where none was given, one that can become the source.
template <class Ip>
Result<bool> OffersSource(EFI_HANDLE Controller, typename Ip::Address& Source) {
  constexpr typename Ip::Address Unspecified{};
  if (Source == Unspecified && LacksMedia(Controller)) return false;
  auto* Config = TRY(HandleProtocol<typename Ip::Config>(Controller));
  auto Block = FetchSized(
      [&](size_t* Size, uint8_t* Data) { return Config->GetData(Config, Ip::InterfaceInfoType, Size, Data); });
  if (Block.Status() == EFI_NOT_STARTED) return false;
  if (!Block) PrintHiiMessage(Text::PingGetDataFailed, Block.Status());
  TRY(Block.Status());

  auto Info = TRY(ReadAt<typename Ip::InterfaceInfo>(*Block));
  for (const auto& Entry : Ip::AddressesOf(Info)) {
    auto Address = Ip::AddressIn(Entry);
    if (Source == Unspecified ? Address == Unspecified || Ip::IsLinkLocal(Address) : Address != Source) continue;
    Source = Address;
    return true;
  }
  return false;
}

template <class Ip>
Result<EFI_HANDLE> ChooseInterface(PING_REQUEST<Ip>& Request) {
  auto Controllers = TRY(HandlesWith(Ip::Binding::Guid));
  if (Controllers.empty()) return EFI_NOT_FOUND;
  if (Request.Source == typename Ip::Address{} && Ip::IsLinkLocal(Request.Target)) {
    PrintHiiMessage(Text::PingNeedsSource);
    return EFI_INVALID_PARAMETER;
  }
  for (EFI_HANDLE Controller : Controllers)
    if (TRY(OffersSource<Ip>(Controller, Request.Source))) return Controller;
  Report(Text::PingNoInterface);
  return EFI_NOT_FOUND;
}

template <class Ip>
Result<> Ping(PING_REQUEST<Ip> Request) {
  EFI_HANDLE Controller = TRY(ChooseInterface(Request));
  auto* Binding = TRY(HandleProtocol<typename Ip::Binding>(Controller));
  EFI_HANDLE Child = nullptr;
  TRY(Binding->CreateChild(Binding, &Child));
  Finally DestroyChild{[&] { return Binding->DestroyChild(Binding, Child); }};
  auto Instance = TRY(OpenedProtocol<typename Ip::Protocol>::Open(Child, Child, EFI_OPEN_PROTOCOL_GET_PROTOCOL));

  auto Settings = Ip::Settings(Request.Source, Request.Target);
  if (EFI_STATUS Status = Instance->Configure(Instance.Get(), &Settings); Failed(Status)) {
    PrintHiiMessage(Text::PingConfigureFailed, Status);
    return Status;
  }
  return PING_CONTEXT<Ip>{*Instance.Get(), Request}.Run();
}

template <class Ip>
Result<SHELL_STATUS> PingOver(const ParameterPackage& Arguments) {
  return Ping(TRY(ReadRequest<Ip>(Arguments))) ? SHELL_SUCCESS : SHELL_ACCESS_DENIED;
}

Result<SHELL_STATUS> CommandPing(const ParameterPackage& Arguments) {
  return Arguments.IsOptionPresent(u"-_ip6") ? PingOver<IP6_STACK>(Arguments) : PingOver<IP4_STACK>(Arguments);
}

}  // namespace

extern const COMMAND PingCommand{
    .Name = u"ping", .Handler = CommandPing, .Manual = Text::PingManual, .Options = Options};

// Describes what an adapter tells about itself, type by type.
#include "platform/base/protocol.h"
#include "platform/uefi/adapter_information.h"
#include "shell/lib/protocols/dumpers.h"
#include "shell/protocol_messages.h"

namespace {

namespace Text = ProtocolText;

Result<> AddMediaState(Description& Record, ByteView Block) {
  EFI_STATUS State = TRY(ReadAt<EFI_ADAPTER_INFO_MEDIA_STATE>(Block)).MediaState;
  Record.Add(Text::AdapterMediaState, static_cast<uint32_t>(State), State);
  return {};
}

Result<> AddNetworkBoot(Description& Record, ByteView Block) {
  auto Boot = TRY(ReadAt<EFI_ADAPTER_INFO_NETWORK_BOOT>(Block));
  Record.Add(Text::AdapterNetworkBoot, Boot.iScsiIpv4BootCapablity, Boot.iScsiIpv6BootCapablity, Boot.FCoeBootCapablity,
             Boot.OffloadCapability, Boot.iScsiMpioCapability, Boot.iScsiIpv4Boot, Boot.iScsiIpv6Boot, Boot.FCoeBoot);
  return {};
}

Result<> AddSanAddress(Description& Record, ByteView Block) {
  auto Mac = TRY(ReadAt<EFI_ADAPTER_INFO_SAN_MAC_ADDRESS>(Block)).SanMacAddress;
  Record.Add(Text::AdapterSanAddress, Mac.Addr[0], Mac.Addr[1], Mac.Addr[2], Mac.Addr[3], Mac.Addr[4], Mac.Addr[5]);
  return {};
}

Result<> AddIpv6Support(Description& Record, ByteView Block) {
  Record.Add(Text::AdapterIpv6Support, TRY(ReadAt<EFI_ADAPTER_INFO_UNDI_IPV6_SUPPORT>(Block)).Ipv6Support);
  return {};
}

struct INFORMATION_TYPE {
  EFI_GUID Guid;
  const char* Name;
  Result<> (*Describe)(Description& Record, ByteView Block);  // fails for a block that is too short
};

constexpr INFORMATION_TYPE KnownTypes[] = {
    {EFI_ADAPTER_INFO_MEDIA_STATE::Guid, "gEfiAdapterInfoMediaStateGuid", AddMediaState},
    {EFI_ADAPTER_INFO_NETWORK_BOOT::Guid, "gEfiAdapterInfoNetworkBootGuid", AddNetworkBoot},
    {EFI_ADAPTER_INFO_SAN_MAC_ADDRESS::Guid, "gEfiAdapterInfoSanMacAddressGuid", AddSanAddress},
    {EFI_ADAPTER_INFO_UNDI_IPV6_SUPPORT::Guid, "gEfiAdapterInfoUndiIpv6SupportGuid", AddIpv6Support},
};

const INFORMATION_TYPE* FindKnownType(const EFI_GUID& Type) {
  for (const INFORMATION_TYPE& Known : KnownTypes)
    if (Known.Guid == Type) return &Known;
  return nullptr;
}

Result<> AddInformation(Description& Record, EFI_ADAPTER_INFORMATION_PROTOCOL& Adapter, const EFI_GUID& Type) {
  const INFORMATION_TYPE* Known = FindKnownType(Type);
  Record.Add(Text::AdapterTypeName, Known ? Known->Name : "UnknownInfoType");
  void* Start = nullptr;
  size_t Size = 0;
  TRY(Adapter.GetInformation(&Adapter, &Type, &Start, &Size));
  auto Block = Bytes::Adopt(static_cast<uint8_t*>(Start), Size);
  if (Known) return Known->Describe(Record, Block);
  Record.Add(Text::AdapterTypeUnknown, Type);
  return {};
}

}  // namespace

Result<String> DumpAdapterInformation(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String::From(u"AdapterInfo");
  auto* Adapter = TRY(HandleProtocol<EFI_ADAPTER_INFORMATION_PROTOCOL>(Handle));
  Description Record;
  EFI_GUID* First = nullptr;
  size_t Count = 0;
  if (EFI_STATUS Status = Adapter->GetSupportedTypes(Adapter, &First, &Count); Failed(Status))
    return Record.Add(Text::AdapterTypesFailed, Status).Finish();

  Record.Add(Text::AdapterTypes);
  for (size_t Number = 0; const EFI_GUID& Type : Vector<EFI_GUID>::Adopt(First, Count)) {
    Record.Add(Text::AdapterTypeGuid, ++Number, Type);
    if (auto Added = AddInformation(Record, *Adapter, Type); !Added)
      Record.Add(Text::AdapterInformationFailed, Added.error());
  }
  return Record.Finish();
}

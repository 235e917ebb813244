// What the three operations of ifconfig share: an interface, and the way to its settings.
#pragma once

#include "platform/uefi/ip4.h"
#include "shell/commands/network/set.h"

struct IFCONFIG_INTERFACE_ENTRY {
  const EFI_IP4_CONFIG2_INTERFACE_INFO& Info() const {
    return *reinterpret_cast<const EFI_IP4_CONFIG2_INTERFACE_INFO*>(InfoBlock.data());
  }

  EFI_STATUS Set(EFI_IP4_CONFIG2_DATA_TYPE Type, ByteView Data) const {
    return Config->SetData(Config, Type, Data.size(), Data.empty() ? nullptr : Data.data());
  }

  // A failure is reported, and is the error that ends the command.
  Result<> SetOrFail(EFI_IP4_CONFIG2_DATA_TYPE Type, ByteView Data) const {
    return Failed(Set(Type, Data)) ? Fail(SHELL_ACCESS_DENIED, Text::AccessDenied) : EFI_SUCCESS;
  }
  Result<> SetPolicy(EFI_IP4_CONFIG2_POLICY Wanted) const {
    return SetOrFail(Ip4Config2DataTypePolicy, BytesOf(Wanted));
  }

  EFI_HANDLE NicHandle;
  EFI_IP4_CONFIG2_PROTOCOL* Config;
  Bytes InfoBlock;  // the interface information, with its route table behind it
  EFI_IP4_CONFIG2_POLICY Policy;
  Vector<EFI_IPv4_ADDRESS> DnsServers;
};

// Refuse, for the messages that do not begin with the command's name.
[[nodiscard]] EFI_STATUS RefusePlainly(MESSAGE Message, const auto&... Values) {
  PrintHiiMessage(Message, Values...);
  return EFI_INVALID_PARAMETER;
}

// Carries out the words behind "-s NAME".
Result<> ChangeInterface(const IFCONFIG_INTERFACE_ENTRY& Interface, std::span<const StringView> Words);

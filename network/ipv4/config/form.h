// The form in which a user sees and sets a controller's IPv4 configuration.
#pragma once

#include "hii/form_set.h"
#include "network/common/address.h"
#include "platform/uefi/managed_network.h"

class Ip4Service;

// The form's varstore. A text that fills its field has no terminator.
struct IP4_CONFIG2_IFR_NVDATA {
  uint8_t Configure;
  uint8_t DhcpEnable;
  char16_t StationAddress[Ipv4TextSize];
  char16_t SubnetMask[Ipv4TextSize];
  char16_t GatewayAddress[Ipv4TextSize];
  char16_t DnsAddress[255];  // with blanks between them
};
static_assert(sizeof(IP4_CONFIG2_IFR_NVDATA) == 608 && offsetof(IP4_CONFIG2_IFR_NVDATA, DnsAddress) == 98);

class Ip4Form : public FormSet {
 public:
  explicit Ip4Form(Ip4Service& Service);

  // Publishes the form on a child handle of the controller.
  Result<> Install();

 private:
  EFI_STATUS ExtractConfig(const char16_t* Request, const char16_t*& Progress, char16_t*& Results) override;
  EFI_STATUS RouteConfig(const char16_t* Configuration, const char16_t*& Progress) override;
  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                      EFI_BROWSER_ACTION_REQUEST* ActionRequest) override;

  IP4_CONFIG2_IFR_NVDATA DescribeSettings() const;
  Result<> ApplyIpv4FormSettings(const IP4_CONFIG2_IFR_NVDATA& Form);

  Ip4Service& Service;
  OpenedProtocol<EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL> Parent;
};

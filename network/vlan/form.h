// The form in which the user lists, adds and removes the VLANs of one network controller. It stores nothing: its values
// live in the browser alone, and the VLANs with the provider of the controller's VLAN configuration protocol.
#pragma once

#include "hii/form_set.h"
#include "platform/uefi/vlan_config.h"

struct VLAN_FORM_DATA;

class VLAN_FORM_CONTEXT final : public FormSet {
 public:
  VLAN_FORM_CONTEXT(EFI_HANDLE Controller, OpenedProtocol<EFI_VLAN_CONFIG_PROTOCOL> Vlans);

  // Publishes the form on a child handle of the controller.
  Result<> CreateVlanForm();

  // If the child handle cannot be taken away, all stays as it is.
  Result<> RemoveVlanForm();

 private:
  EFI_STATUS ExtractConfig(const char16_t* Request, const char16_t*& Progress, char16_t*& Results) override;
  EFI_STATUS RouteConfig(const char16_t* Configuration, const char16_t*& Progress) override;
  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                      EFI_BROWSER_ACTION_REQUEST* ActionRequest) override;

  Result<> OpenForChild();
  Result<> AddVlan(VLAN_FORM_DATA& Data);
  Result<> RemoveMarkedVlans(VLAN_FORM_DATA& Data);
  Result<> RefreshVlanList();
  Result<EFI_HANDLE> FindVlanHandle(uint16_t VlanId) const;

  EFI_HANDLE Controller;
  OpenedProtocol<EFI_VLAN_CONFIG_PROTOCOL> Vlans;     // by the driver
  OpenedProtocol<EFI_VLAN_CONFIG_PROTOCOL> ChildUse;  // makes the form's handle a child of the controller
  Vector<EFI_VLAN_FIND_DATA> Listed;                  // as the form shows them
};

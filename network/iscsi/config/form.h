// The iSCSI form set: a page with the initiator's name and the list of ports, and a page for the port that is chosen.
#pragma once

#include "hii/form_set.h"
#include "network/iscsi/config/port_editor.h"

class IscsiForm final : public FormSet {
 public:
  IscsiForm();

  // A port is a network controller that the driver has been started on.
  Result<> AddPort(EFI_HANDLE Controller);
  void RemovePort(EFI_HANDLE Controller);

 private:
  struct ISCSI_NIC_FORM_ENTRY {
    EFI_HANDLE Controller;  // null if it has gone, but its line could not be taken out
    EFI_STRING_ID Prompt;
    EFI_STRING_ID Help;
  };

  EFI_STATUS ExtractConfig(const char16_t* Request, const char16_t*& Progress, char16_t*& Results) override;
  EFI_STATUS RouteConfig(const char16_t* Configuration, const char16_t*& Progress) override;
  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                      EFI_BROWSER_ACTION_REQUEST* ActionRequest) override;

  Result<> UpdateNicFormList();
  Result<> ShowPort(size_t Position, ISCSI_CONFIG_IFR_NVDATA& Data);
  Result<> Change(EFI_QUESTION_ID Question, ISCSI_CONFIG_IFR_NVDATA& Data);

  Vector<ISCSI_NIC_FORM_ENTRY> Ports;
  Owned<PortEditor> Shown;
  bool IsPortFormOpen = false;
  bool IsJustSaved = false;  // by "Save Changes", which the browser follows with a RouteConfig
  bool IsDeviceListMaintained = false;
};

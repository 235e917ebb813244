// The device manager: links to the setup forms of all drivers. Those of network devices are gathered by MAC address.
#pragma once

#include "frontpage/string_pool.h"

class DeviceManager : public FormSet {
 public:
  DeviceManager();

  // Lists the form sets that there are now. The network forms are built as the user enters them.
  Result<> BuildMainForm();

 private:
  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                      EFI_BROWSER_ACTION_REQUEST* ActionRequest) override;

  Result<> BuildNetworkList();
  Result<> BuildNetworkDeviceForm(const String& MacText);

  Vector<String> NetworkDevices;  // the MAC texts, as the list shows them
  // The user comes back from a form set to the form that links to it, so each form has strings of its own.
  StringPool MainStrings{*this};
  StringPool ListStrings{*this};
  StringPool DeviceStrings{*this};
};

// Publishing a form set, and the boundary of its configuration access protocol.
#include "hii/form_set.h"

#include "shell/lib/hii_package.h"

Result<> FormSet::Publish(DevicePathView Parent) {
  if (DriverHandle) return EFI_ALREADY_STARTED;
  auto NewPath = TRY(DevicePath::From(Parent));
  TRY(NewPath.AppendNode(VENDOR_DEVICE_PATH{.Guid = Declaration.VendorGuid}));

  EFI_HANDLE NewHandle = nullptr;
  EFI_HII_CONFIG_ACCESS_PROTOCOL* Access = this;
  TRY(BootServices->InstallMultipleProtocolInterfaces(&NewHandle, &EFI_DEVICE_PATH_PROTOCOL::Guid, NewPath.Raw(),
                                                      &EFI_HII_CONFIG_ACCESS_PROTOCOL::Guid, Access, nullptr));
  DriverHandle = NewHandle;
  Path = std::move(NewPath);

  Finally Undo{[this] { return Withdraw(); }};
  PackageList =
      TRY(RegisterHiiPackageList(Declaration.Guid, DriverHandle, {Declaration.Forms, Declaration.Strings.Packages}));
  Undo.Dismiss();
  return {};
}

Result<> FormSet::Withdraw() {
  if (!DriverHandle) return {};
  EFI_HII_CONFIG_ACCESS_PROTOCOL* Access = this;
  TRY(BootServices->UninstallMultipleProtocolInterfaces(DriverHandle, &EFI_DEVICE_PATH_PROTOCOL::Guid, Path.Raw(),
                                                        &EFI_HII_CONFIG_ACCESS_PROTOCOL::Guid, Access, nullptr));
  DriverHandle = nullptr;
  Path = {};
  if (PackageList) RemoveHiiPackageList(std::exchange(PackageList, nullptr));
  return {};
}

Result<EFI_BROWSER_ACTION_REQUEST> FormSet::Show(EFI_FORM_ID Form) {
  auto* Browser = TRY(LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>());
  auto Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  TRY(Browser->SendForm(Browser, &PackageList, 1, &Declaration.Guid, Form, nullptr, &Request));
  return Request;
}

EFI_STATUS FormSet::OnExtractConfig(const char16_t* Request, const char16_t** Progress, char16_t** Results) {
  return Progress && Results ? ExtractConfig(Request, *Progress, *Results) : EFI_INVALID_PARAMETER;
}

EFI_STATUS FormSet::OnRouteConfig(const char16_t* Configuration, const char16_t** Progress) {
  return Configuration && Progress ? RouteConfig(Configuration, *Progress) : EFI_INVALID_PARAMETER;
}

EFI_STATUS FormSet::OnCallback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, uint8_t, EFI_IFR_TYPE_VALUE* Value,
                               EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  return Callback(Action, Question, Value, ActionRequest);
}

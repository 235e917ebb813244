// Tarrock, the iSCSI initiator: its entry point, its driver binding and its names.
#include "network/common/unload.h"
#include "network/iscsi/config/form.h"
#include "network/iscsi/controller.h"
#include "network/iscsi/ibft.h"
#include "platform/base/language.h"
#include "platform/image/entry.h"
#include "platform/uefi/dhcp4.h"

namespace {

constexpr uint32_t DriverVersion = 0x0A;

constinit Owned<IscsiForm> Form;
constinit InstalledProtocol InstalledInitiatorName;

bool HasIscsiNode(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  for (DeviceNode Node : OrEmpty(DevicePathView::From(Path)))
    if (Node.Is<ISCSI_DEVICE_PATH>()) return true;
  return false;
}

Result<bool> NeedsDhcp(EFI_HANDLE Controller) {
  auto Settings = TRY(ReadSessionSettings(TRY(FormatDashedMacString(Controller))));
  return Settings.Enabled && Settings.InitiatorInfoFromDhcp;
}

EFI_STATUS Supported(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL* Rest) {
  if (HasProtocol(Controller, ISCSI_CONTROLLER_MARKER_GUID)) return EFI_ALREADY_STARTED;
  if (!HasProtocol(Controller, EFI_TCP4_SERVICE_BINDING_PROTOCOL::Guid)) return EFI_UNSUPPORTED;
  if (Rest && !HasIscsiNode(Rest)) return EFI_UNSUPPORTED;
  bool HasDhcp = HasProtocol(Controller, EFI_DHCP4_SERVICE_BINDING_PROTOCOL::Guid);
  return !HasDhcp && OrEmpty(NeedsDhcp(Controller)) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

// A controller that gets no session keeps its record all the same: it stays in the form until it is stopped.
EFI_STATUS Start(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) {
  if (HasProtocol(Controller, ISCSI_CONTROLLER_MARKER_GUID)) return EFI_ALREADY_STARTED;
  auto Record = TRY(Make<ISCSI_DRIVER_RECORD>(Controller));
  TRY(Record->Attach());
  TRY(Form->AddPort(Controller));
  TRY(Record.Release()->OfferTarget());
  Ignore(InstallBootFirmwareTable());  // the disk is of use without it
  return EFI_SUCCESS;
}

EFI_STATUS Stop(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE TcpHandle, size_t ChildCount, const EFI_HANDLE* Children) {
  auto* Record = OrEmpty(ISCSI_DRIVER_RECORD::OfTcpChild(TcpHandle));
  if (!Record) return EFI_DEVICE_ERROR;
  if (ChildCount != 0) {
    if (Children[0] != Record->Child()) return EFI_DEVICE_ERROR;
    Record->ReleaseChild();
    return EFI_SUCCESS;
  }

  TRY(Record->WithdrawTarget());
  Form->RemovePort(Record->Controller);
  Owned<ISCSI_DRIVER_RECORD>{Record}.Reset();
  Ignore(InstallBootFirmwareTable());
  return EFI_SUCCESS;
}

// Both kinds of component name, which differ only in how they write a language.
template <class Names>
EFI_STATUS AnswerInEnglish(Names* This, const char* Language, const char16_t* Name, const char16_t** Answer) {
  if (!Language || !Answer) return EFI_INVALID_PARAMETER;
  if (!Name || !ListsLanguage(This->SupportedLanguages, Language)) return EFI_UNSUPPORTED;
  *Answer = Name;
  return EFI_SUCCESS;
}

template <class Names>
EFI_STATUS GetDriverName(Names* This, const char* Language, const char16_t** Name) {
  return AnswerInEnglish(This, Language, u"iSCSI Driver", Name);
}

template <class Names>
EFI_STATUS GetControllerName(Names* This, EFI_HANDLE TcpHandle, EFI_HANDLE Child, const char* Language,
                             const char16_t** Name) {
  auto* Record = TcpHandle ? OrEmpty(ISCSI_DRIVER_RECORD::OfTcpChild(TcpHandle)) : nullptr;
  if (!Record || (Child && Child != Record->Child())) return EFI_UNSUPPORTED;
  if (Child) TRY(Record->BuildControllerName());
  return AnswerInEnglish(This, Language, Record->Name.empty() ? nullptr : Record->Name.CStr(), Name);
}

constinit EFI_DRIVER_BINDING_PROTOCOL Binding{Supported, Start, Stop, DriverVersion};
constinit EFI_COMPONENT_NAME_PROTOCOL ComponentName{GetDriverName, GetControllerName, "eng"};
constinit EFI_COMPONENT_NAME2_PROTOCOL ComponentName2{GetDriverName, GetControllerName, "en"};

EFI_STATUS Unload(EFI_HANDLE Image) {
  TRY(DisconnectNetworkDriver(Image));
  if (!TRY(HandlesWith(ISCSI_CONTROLLER_MARKER_GUID)).empty()) return EFI_DEVICE_ERROR;
  TRY(Form->Withdraw());
  TRY(UnloadNetworkDriver(Image));
  Form.Reset();
  return InstalledInitiatorName.Uninstall().Status();
}

}  // namespace

EFI_STATUS ImageMain() {
  TRY(SetUnloadHandler(Unload));
  if (LocateProtocol<EFI_ISCSI_INITIATOR_NAME_PROTOCOL>()) return EFI_ACCESS_DENIED;

  Binding.ImageHandle = Binding.DriverBindingHandle = ThisImage;
  auto Bound = TRY(InstalledProtocol::Install<EFI_DRIVER_BINDING_PROTOCOL>(ThisImage, &Binding));
  auto Named = TRY(InstalledProtocol::Install<EFI_COMPONENT_NAME_PROTOCOL>(ThisImage, &ComponentName));
  auto Named2 = TRY(InstalledProtocol::Install<EFI_COMPONENT_NAME2_PROTOCOL>(ThisImage, &ComponentName2));
  auto Initiator =
      TRY(InstalledProtocol::Install<EFI_ISCSI_INITIATOR_NAME_PROTOCOL>(ThisImage, &InitiatorNameProtocol));
  auto Published = TRY(Make<IscsiForm>());
  TRY(Published->Publish());

  Form = std::move(Published);
  InstalledInitiatorName = std::move(Initiator);
  for (InstalledProtocol* OfDriver : {&Bound, &Named, &Named2}) OfDriver->Keep();
  return EFI_SUCCESS;
}

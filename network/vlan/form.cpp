// The VLAN form's questions, and what their answers do.
#include "network/vlan/form.h"

#include "network/bramble_text.h"
#include "network/common/controller.h"
#include "platform/base/format.h"

constexpr size_t MaxListedVlans = 100;

struct VLAN_FORM_DATA {
  uint16_t VlanId;
  uint8_t Priority;
  std::array<uint8_t, MaxListedVlans> RemoveMarks;
  uint8_t Padding;
};
static_assert(sizeof(VLAN_FORM_DATA) == 104);

namespace {

using namespace VlanText;

constexpr EFI_GUID VlanFormSetGuid = "D79DF6B0-EF44-43BD-9797-43E93BCF5FA8"_guid;
constexpr VARSTORE Store{VlanFormSetGuid, u"VlanNvData", 1, sizeof(VLAN_FORM_DATA)};

constexpr uint16_t MaxVlanId = 4094;
constexpr uint8_t MaxPriority = 7;
constexpr uint16_t ListLabel = 0x0001;

enum : EFI_FORM_ID { ConfigurationForm = 1, EntryForm = 2 };

enum : EFI_QUESTION_ID {
  VlanIdQuestion = 0x0001,
  PriorityQuestion = 0x0002,
  FirstMarkQuestion = 0x0003,
  AddQuestion = 0x1000,
  RemoveQuestion = 0x2000,
  EnterQuestion = 0x3000,
};

constexpr auto Forms = Ifr::Package(Ifr::FormSet(
    VlanFormSetGuid, FormSetTitle, FormSetHelp, EFI_HII_PLATFORM_SETUP_FORMSET_GUID, Ifr::DefaultStores(),
    Ifr::VarStore<Store>(),
    Ifr::Form(EntryForm, FormTitle,
              Ifr::Ref({EnterQuestion, EnterPrompt, EnterHelp, Ifr::Callback}, ConfigurationForm)),
    Ifr::Form(
        ConfigurationForm, FormTitle, Ifr::Subtitle(CreateHeading),
        Ifr::Numeric<uint16_t>(
            {VlanIdQuestion, VlanIdPrompt, VlanIdHelp, 0, Store.At(offsetof(VLAN_FORM_DATA, VlanId))}, 0, MaxVlanId),
        Ifr::Numeric<uint8_t>(
            {PriorityQuestion, PriorityPrompt, PriorityHelp, 0, Store.At(offsetof(VLAN_FORM_DATA, Priority))}, 0,
            MaxPriority),
        Ifr::Action({AddQuestion, AddPrompt, AddHelp}), Ifr::Subtitle(Blank), Ifr::Subtitle(ListHeading),
        Ifr::Label(ListLabel), Ifr::Label(EndLabel), Ifr::Action({RemoveQuestion, RemovePrompt, RemoveHelp}))));

constexpr FORM_SET_DECLARATION VlanFormSet{VlanFormSetGuid, VlanFormSetGuid, Forms, Messages};

void ConnectDrivers(EFI_HANDLE Handle) { BootServices->ConnectController(Handle, nullptr, nullptr, true); }

}  // namespace

VLAN_FORM_CONTEXT::VLAN_FORM_CONTEXT(EFI_HANDLE Controller, OpenedProtocol<EFI_VLAN_CONFIG_PROTOCOL> Vlans)
    : FormSet(VlanFormSet), Controller(Controller), Vlans(std::move(Vlans)) {}

Result<> VLAN_FORM_CONTEXT::CreateVlanForm() {
  TRY(Publish(TRY(DevicePathOf(Controller))));
  TRY(OpenForChild());
  auto Title = TRY(Format("VLAN Configuration (MAC:%s)", TRY(FormatNicMacString(Controller))));
  TRY(SetString(FormSetHelp, Title));
  return SetString(FormHelp, Title);
}

Result<> VLAN_FORM_CONTEXT::RemoveVlanForm() {
  ChildUse.Close();
  auto Withdrawn = Withdraw();
  if (!Withdrawn) Ignore(OpenForChild());
  return Withdrawn;
}

Result<> VLAN_FORM_CONTEXT::OpenForChild() {
  ChildUse = TRY(decltype(ChildUse)::Open(Controller, Handle(), EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
  return {};
}

EFI_STATUS VLAN_FORM_CONTEXT::ExtractConfig(const char16_t* Request, const char16_t*& Progress, char16_t*& Results) {
  VLAN_FORM_DATA Zeros{};
  return ExtractBufferConfig(Store, Handle(), BytesOf(Zeros), Request, Progress, Results);
}

EFI_STATUS VLAN_FORM_CONTEXT::RouteConfig(const char16_t* Configuration, const char16_t*& Progress) {
  Progress = Configuration;
  if (!CheckConfigHeader(Store, Configuration)) return EFI_NOT_FOUND;
  Progress += ViewOf(Configuration).size();
  return EFI_SUCCESS;
}

EFI_STATUS VLAN_FORM_CONTEXT::Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE*,
                                       EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  if (Action == EFI_BROWSER_ACTION_FORM_OPEN || Action == EFI_BROWSER_ACTION_FORM_CLOSE) return EFI_SUCCESS;
  if (Action != EFI_BROWSER_ACTION_CHANGING && Action != EFI_BROWSER_ACTION_CHANGED) return EFI_UNSUPPORTED;

  VLAN_FORM_DATA Data{};
  TRY(GetBrowserBuffer(Store, WritableBytesOf(Data)));
  if (Action == EFI_BROWSER_ACTION_CHANGING) {
    if (Question == EnterQuestion) TRY(RefreshVlanList());
  } else if (Question == AddQuestion || Question == RemoveQuestion) {
    if (!ActionRequest) return EFI_INVALID_PARAMETER;
    TRY(Question == AddQuestion ? AddVlan(Data) : RemoveMarkedVlans(Data));
    *ActionRequest = EFI_BROWSER_ACTION_REQUEST_FORM_APPLY;
  }
  return SetBrowserBuffer(Store, BytesOf(Data)).Status();
}

// Here and on removal, the new list shows whether the provider agreed.
Result<> VLAN_FORM_CONTEXT::AddVlan(VLAN_FORM_DATA& Data) {
  Vlans->Set(Vlans.Get(), Data.VlanId, Data.Priority);
  auto Refreshed = RefreshVlanList();
  ConnectDrivers(FindVlanHandle(Data.VlanId).value_or(Controller));
  Data.VlanId = 0;
  Data.Priority = 0;
  return Refreshed;
}

Result<> VLAN_FORM_CONTEXT::RemoveMarkedVlans(VLAN_FORM_DATA& Data) {
  for (size_t Index = 0; Index < Listed.size(); ++Index)
    if (Data.RemoveMarks[Index]) Vlans->Remove(Vlans.Get(), Listed[Index].VlanId);
  Data.RemoveMarks = {};
  auto Refreshed = RefreshVlanList();

  // Without VLANs the controller itself carries the traffic again. Without a list, that cannot be ruled out.
  if (!Refreshed || Listed.empty()) ConnectDrivers(Controller);
  return Refreshed;
}

// Listed changes only together with the form, so that a mark always means the VLAN that stands beside it.
Result<> VLAN_FORM_CONTEXT::RefreshVlanList() {
  uint16_t Count = 0;
  EFI_VLAN_FIND_DATA* Entries = nullptr;
  Vector<EFI_VLAN_FIND_DATA> Found;
  if (!Failed(Vlans->Find(Vlans.Get(), nullptr, &Count, &Entries))) Found = decltype(Found)::Adopt(Entries, Count);
  Found.Truncate(MaxListedVlans);

  OPCODE_BUFFER Marks;
  for (uint16_t Index = 0; auto [VlanId, Priority] : Found) {
    EFI_STRING_ID Line = TRY(AddString(TRY(Format("  VLAN ID:%4u, Priority:%u", VlanId, Priority))));
    EFI_QUESTION_ID Question = FirstMarkQuestion + Index;
    VARSTORE_FIELD Field = Store.At(offsetof(VLAN_FORM_DATA, RemoveMarks) + Index++);
    TRY(AppendOpcode(Marks, Ifr::CheckBox({Question, Line, MarkHelp, 0, Field})));
  }
  TRY(Splice(ConfigurationForm, ListLabel, Marks));
  Listed = std::move(Found);
  return {};
}

Result<EFI_HANDLE> VLAN_FORM_CONTEXT::FindVlanHandle(uint16_t VlanId) const {
  auto Path = TRY(DevicePath::From(TRY(DevicePathOf(Controller))));
  TRY(Path.AppendNode(VLAN_DEVICE_PATH{.VlanId = VlanId}));
  auto Device = TRY(LocateDevice(EFI_DEVICE_PATH_PROTOCOL::Guid, Path));
  if (!Device.Rest.empty()) return EFI_NOT_FOUND;
  return Device.Handle;
}

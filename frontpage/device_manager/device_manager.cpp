// Finding the drivers' form sets, and sorting them into the device manager's three forms.
#include "frontpage/device_manager/device_manager.h"

#include "frontpage/device_manager_text.h"
#include "frontpage/form_set_links.h"
#include "platform/base/format.h"
#include "platform/uefi/pci_io.h"

namespace {

using namespace DeviceManagerText;

constexpr EFI_GUID FormSetGuid = "3EBFA8E6-511D-4B5B-A95F-FB38260F1C27"_guid;
constexpr EFI_GUID VendorGuid = "102579A0-3686-466E-ACD8-80C087044F4A"_guid;

enum : EFI_FORM_ID { MainForm = 0x1000, NetworkListForm = 0x1001, NetworkDeviceForm = 0x1002 };

enum : EFI_QUESTION_ID {
  FirstDeviceQuestion = 0x2000,
  NetworkListQuestion = 0x3FFF,
  FirstFormSetQuestion = 0x4000,
};

constexpr size_t MaxNetworkDevices = 0x1000;

constexpr uint16_t LabelOf(EFI_FORM_ID Form) { return Form + 0x100; }

constexpr auto ListForm(EFI_FORM_ID Id, EFI_STRING_ID FormTitle, EFI_STRING_ID Heading, const auto&... Spacing) {
  return Ifr::Form(Id, FormTitle, Ifr::Subtitle(Heading), Ifr::Label(LabelOf(Id)), Ifr::Label(EndLabel), Spacing...,
                   Ifr::Subtitle(Blank), Ifr::Subtitle(ExitHint));
}

constexpr auto Forms = Ifr::Package(Ifr::FormSet(FormSetGuid, Title, Help, FRONT_PAGE_CLASS_GUID, Ifr::DefaultStores(),
                                                 ListForm(MainForm, Title, DevicesHeading, Ifr::Subtitle(Blank)),
                                                 ListForm(NetworkListForm, NetworkListTitle, NetworkListHeading),
                                                 ListForm(NetworkDeviceForm, DeviceTitle, DeviceHeading)));

constexpr FORM_SET_DECLARATION DeviceManagerFormSet{FormSetGuid, VendorGuid, Forms, Messages};

struct SETUP_FORM_SET {
  EFI_HII_HANDLE Handle;
  EFI_QUESTION_ID Question;
  FORM_SET_SUMMARY Summary;
  Vector<String> MacTexts;  // none unless it belongs to a network device
};

// "MAC:00:11:22:33:44:55", and "\0005" behind it for a VLAN. Appends nothing for a path without a MAC node.
Result<> AppendMacText(Vector<String>& Texts, DevicePathView Path) {
  constexpr uint8_t EthernetType = 1;
  constexpr size_t EthernetAddressSize = 6;
  auto Mac = Path.Find<MAC_ADDR_DEVICE_PATH>();
  if (!Mac) return {};
  EFI_MAC_ADDRESS Address = Mac->MacAddress;
  auto Text = TRY(String::From(u"MAC"));
  for (uint8_t Byte : BytesOf(Address).first(Mac->IfType <= EthernetType ? EthernetAddressSize : sizeof Address))
    TRY(AppendFormat(Text, ":%02x", Byte));

  uint16_t VlanId = 0;
  for (DeviceNode Node : Path)
    if (auto Vlan = Node.As<VLAN_DEVICE_PATH>()) VlanId = Vlan->VlanId;
  if (VlanId) TRY(AppendFormat(Text, "\\%04x", VlanId));
  return Texts.Append(std::move(Text));
}

// A form set belongs to the port in its own path or, if it sits on a PCI function, to that function's ports.
Result<Vector<String>> CollectMacTexts(EFI_HII_HANDLE Handle) {
  Vector<String> Texts;
  auto* Database = TRY(LocateProtocol<EFI_HII_DATABASE_PROTOCOL>());
  EFI_HANDLE Driver = nullptr;
  if (Failed(Database->GetPackageListHandle(Database, Handle, &Driver)) || !Driver) return Texts;
  DevicePathView Path = OrEmpty(DevicePathOf(Driver));
  TRY(AppendMacText(Texts, Path));
  if (!Texts.empty() || Path.empty()) return Texts;

  auto Device = LocateDevice(EFI_DEVICE_PATH_PROTOCOL::Guid, Path);
  if (!Device || !Device->Rest.empty() || !HasProtocol(Device->Handle, EFI_PCI_IO_PROTOCOL::Guid)) return Texts;
  for (const auto& Opener : TRY(OpenersOf(Device->Handle, EFI_PCI_IO_PROTOCOL::Guid)))
    if (Opener.Attributes & EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER)
      TRY(AppendMacText(Texts, OrEmpty(DevicePathOf(Opener.ControllerHandle))));
  return Texts;
}

Result<Vector<SETUP_FORM_SET>> CollectSetupFormSets() {
  Vector<SETUP_FORM_SET> Found;
  EFI_QUESTION_ID Question = FirstFormSetQuestion;
  for (EFI_HII_HANDLE Handle : TRY(CollectHiiHandles())) {
    for (const FORM_SET_SUMMARY& Summary : TRY(CollectFormSetOpcodes(Handle)))
      if (Summary.HasClass(EFI_HII_PLATFORM_SETUP_FORMSET_GUID))
        TRY(Found.Append({Handle, Question, Summary, TRY(CollectMacTexts(Handle))}));
    ++Question;
  }
  return Found;
}

Result<> AppendLink(OPCODE_BUFFER& Opcodes, StringPool& Strings, const SETUP_FORM_SET& Target) {
  return AppendFormSetLink(Opcodes, Strings, Target.Question, Target.Handle, Target.Summary, MissingString);
}

}  // namespace

DeviceManager::DeviceManager() : FormSet(DeviceManagerFormSet) {}

EFI_STATUS DeviceManager::Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                                   EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  if (Action != EFI_BROWSER_ACTION_CHANGING) return EFI_UNSUPPORTED;
  if (!Value || !ActionRequest) return EFI_INVALID_PARAMETER;
  if (Question == NetworkListQuestion) TRY(BuildNetworkList());
  if (size_t Index = Question - FirstDeviceQuestion; Index < NetworkDevices.size())
    TRY(BuildNetworkDeviceForm(NetworkDevices[Index]));
  return EFI_SUCCESS;
}

Result<> DeviceManager::BuildMainForm() {
  MainStrings.Rewind();
  OPCODE_BUFFER Opcodes;
  bool HasNetworkEntry = false;
  for (const SETUP_FORM_SET& Target : TRY(CollectSetupFormSets())) {
    if (Target.MacTexts.empty()) {
      TRY(AppendLink(Opcodes, MainStrings, Target));
    } else if (!std::exchange(HasNetworkEntry, true)) {
      TRY(AppendOpcode(
          Opcodes, Ifr::Ref({NetworkListQuestion, NetworkListTitle, NetworkListHelp, Ifr::Callback}, NetworkListForm)));
    }
  }
  return Splice(MainForm, LabelOf(MainForm), Opcodes);
}

Result<> DeviceManager::BuildNetworkList() {
  NetworkDevices.Clear();
  ListStrings.Rewind();
  OPCODE_BUFFER Opcodes;
  for (SETUP_FORM_SET& Target : TRY(CollectSetupFormSets())) {
    for (String& MacText : Target.MacTexts) {
      if (NetworkDevices.Contains(MacText) || NetworkDevices.size() == MaxNetworkDevices) continue;
      EFI_QUESTION_ID Question = FirstDeviceQuestion + NetworkDevices.size();
      EFI_STRING_ID Prompt = TRY(ListStrings.Add(MacText));
      TRY(AppendOpcode(Opcodes, Ifr::Ref({Question, Prompt, DeviceHelp, Ifr::Callback}, NetworkDeviceForm)));
      TRY(NetworkDevices.Append(std::move(MacText)));
    }
  }
  return Splice(NetworkListForm, LabelOf(NetworkListForm), Opcodes);
}

Result<> DeviceManager::BuildNetworkDeviceForm(const String& MacText) {
  TRY(SetString(DeviceTitle, TRY(Format("%s %s", TRY(LookupString(DeviceTitleHead)), MacText))));
  DeviceStrings.Rewind();
  OPCODE_BUFFER Opcodes;
  for (const SETUP_FORM_SET& Target : TRY(CollectSetupFormSets()))
    if (Target.MacTexts.Contains(MacText)) TRY(AppendLink(Opcodes, DeviceStrings, Target));
  return Splice(NetworkDeviceForm, LabelOf(NetworkDeviceForm), Opcodes);
}

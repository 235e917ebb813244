/*
 * Declares the iSCSI setup forms and answers the browser's calls on them. Choosing a port's line
 * runs Callback, where ShowPort puts a PortEditor into Shown; later changes and saves on the port
 * form go through that editor. Values travel between driver and browser as one DATA, at the
 * offsets that the questions carry. A line's question id gives its position in Ports, so the two
 * must change together. IsPortFormOpen and IsJustSaved tell RouteConfig whether a configuration
 * has yet to be stored.
 */
#include "network/iscsi/config/form.h"

#include "hii/message_box.h"
#include "network/iscsi/config/device_list.h"
#include "network/tarrock_text.h"
#include "platform/base/format.h"

namespace {

using namespace IscsiText;
using DATA = ISCSI_CONFIG_IFR_NVDATA;

constexpr VARSTORE Store{IscsiFormSetGuid, u"ISCSI_CONFIG_IFR_NVDATA", 1, sizeof(DATA)};
// Marks the place in the main form where UpdateNicFormList puts the ports' lines.
constexpr uint16_t PortsLabel = 0x1234;

enum : EFI_FORM_ID { MainForm = 1, PortForm = 2 };

// A change of such a question does not call the driver. Its value arrives with the browser's
// buffer at the next callback, such as that for saving.
constexpr QUESTION Silent(EFI_QUESTION_ID Id, EFI_STRING_ID Prompt, EFI_STRING_ID Help, size_t Offset) {
  return {Id, Prompt, Help, 0, Store.At(Offset)};
}

constexpr QUESTION Watched(EFI_QUESTION_ID Id, EFI_STRING_ID Prompt, EFI_STRING_ID Help, size_t Offset) {
  return {Id, Prompt, Help, Ifr::Callback, Store.At(Offset)};
}

constexpr auto AddressQuestion(EFI_QUESTION_ID Id, EFI_STRING_ID Prompt, size_t Offset) {
  return Ifr::String(Watched(Id, Prompt, AddressHelp, Offset), 7, Ipv4TextSize - 1);
}

constexpr auto NameQuestion(const QUESTION& Question) { return Ifr::String(Question, 4, IscsiNameSize - 1); }

// Offset is that of a whole CHAP_FORM_FIELDS. The name is taken to lie at its very start, so it
// has to stay the first member.
constexpr auto CredentialQuestions(EFI_QUESTION_ID NameId, EFI_STRING_ID NamePrompt, EFI_QUESTION_ID SecretId,
                                   EFI_STRING_ID SecretPrompt, size_t Offset) {
  return Ifr::Join(
      Ifr::String(Watched(NameId, NamePrompt, Blank, Offset), 0, ChapNameSize - 1),
      Ifr::Password(Watched(SecretId, SecretPrompt, SecretHelp, Offset + offsetof(CHAP_FORM_FIELDS, Secret)), 12,
                    ChapSecretSize - 1));
}

constexpr auto ChapTypeIs(CHAP_TYPE Type) { return Ifr::Equals(ChapTypeQuestion, std::to_underlying(Type)); }

constexpr auto InitiatorQuestions =
    Ifr::Join(Ifr::CheckBox(Watched(DhcpQuestion, DhcpPrompt, Blank, offsetof(DATA, InitiatorInfoFromDhcp))),
              Ifr::SuppressIf(Ifr::Equals(DhcpQuestion, true),
                              AddressQuestion(LocalIpQuestion, LocalIpPrompt, offsetof(DATA, LocalIp)),
                              AddressQuestion(SubnetMaskQuestion, SubnetMaskPrompt, offsetof(DATA, SubnetMask)),
                              AddressQuestion(GatewayQuestion, GatewayPrompt, offsetof(DATA, Gateway))));

// Asking DHCP for the target makes sense only if the initiator uses DHCP, so that box is hidden
// otherwise. The target's own fields hide when it is ticked.
constexpr auto TargetQuestions = Ifr::Join(
    Ifr::SuppressIf(Ifr::Equals(DhcpQuestion, false), Ifr::CheckBox(Silent(TargetDhcpQuestion, TargetDhcpPrompt, Blank,
                                                                           offsetof(DATA, TargetInfoFromDhcp)))),
    Ifr::SuppressIf(
        Ifr::Equals(TargetDhcpQuestion, true),
        NameQuestion(Watched(TargetNameQuestion, TargetNamePrompt, Blank, offsetof(DATA, TargetName))),
        AddressQuestion(TargetIpQuestion, TargetIpPrompt, offsetof(DATA, TargetIp)),
        Ifr::Numeric<uint16_t>(
            Silent(TargetPortQuestion, TargetPortPrompt, TargetPortPrompt, offsetof(DATA, TargetPort)), 0, UINT16_MAX),
        Ifr::String(Watched(LunQuestion, LunPrompt, LunHelp, offsetof(DATA, BootLun)), 1, 20)));

// The first credentials show for one-way and mutual CHAP, the reverse ones for mutual alone.
constexpr auto ChapQuestions = Ifr::Join(
    Ifr::Scope(
        Ifr::OneOf<uint8_t>(Silent(ChapTypeQuestion, ChapTypePrompt, ChapTypeHelp, offsetof(DATA, ChapType)), 0, 2),
        Ifr::Option(NoChapOption, CHAP_TYPE::None, true), Ifr::Option(OneWayOption, CHAP_TYPE::OneWay),
        Ifr::Option(MutualOption, CHAP_TYPE::Mutual)),
    Ifr::SuppressIf(ChapTypeIs(CHAP_TYPE::None),
                    CredentialQuestions(ChapNameQuestion, ChapNamePrompt, ChapSecretQuestion, ChapSecretPrompt,
                                        offsetof(DATA, Chap))),
    Ifr::SuppressIf(Ifr::Not(ChapTypeIs(CHAP_TYPE::Mutual)),
                    CredentialQuestions(ReverseNameQuestion, ReverseNamePrompt, ReverseSecretQuestion,
                                        ReverseSecretPrompt, offsetof(DATA, ReverseChap))));

constexpr auto Forms = Ifr::Package(Ifr::FormSet(
    IscsiFormSetGuid, Title, FormSetHelp, EFI_HII_PLATFORM_SETUP_FORMSET_GUID, Ifr::DefaultStores(),
    Ifr::VarStore<Store>(),
    Ifr::Form(MainForm, Title,
              NameQuestion(Watched(InitiatorQuestion, InitiatorPrompt, InitiatorHelp, offsetof(DATA, InitiatorName))),
              Ifr::Label(PortsLabel), Ifr::Label(EndLabel)),
    Ifr::Form(PortForm, PortTitle, Ifr::CheckBox(Silent(EnableQuestion, EnablePrompt, Blank, offsetof(DATA, Enabled))),
              InitiatorQuestions, TargetQuestions, ChapQuestions,
              Ifr::String(Watched(IsidQuestion, IsidPrompt, IsidHelp, offsetof(DATA, IsId)), 6, 12),
              Ifr::Action({SaveQuestion, SavePrompt, Blank}), Ifr::Ref({BackQuestion, BackPrompt, Blank}, MainForm))));

constexpr FORM_SET_DECLARATION IscsiFormSet{IscsiFormSetGuid, IscsiFormSetGuid, Forms, Messages};

// A name that cannot be read shows as an empty field.
void ShowInitiatorName(DATA& Data) {
  ISCSI_NAME Name = OrEmpty(ReadInitiatorName());
  WidenField(Data.InitiatorName, Name);
}

Result<> ChangeInitiatorName(Wiped<DATA>& Data) {
  ISCSI_NAME Name;
  // The protocol wants the size with the terminator, which the view leaves out.
  size_t Size = NarrowField(Name, Data.InitiatorName).size() + 1;
  EFI_STATUS Status = InitiatorNameProtocol.Set(&InitiatorNameProtocol, &Size, Name.data());
  if (Status == EFI_PROTOCOL_ERROR) ShowMessageBox({InvalidNameMessage});
  if (Failed(Status)) {
    // Callback returns on an error before it writes the buffer, so the stored name is put back
    // into the browser here.
    ShowInitiatorName(Data);
    Ignore(SetBrowserBuffer(Store, Data.Raw()));
  }
  return Status;
}

}  // namespace

IscsiForm::IscsiForm() : FormSet(IscsiFormSet) {}

Result<> IscsiForm::AddPort(EFI_HANDLE Controller) {
  auto Mac = TRY(FormatDashedMacString(Controller));
  EFI_STRING_ID Prompt = TRY(AddString(TRY(Format("Port %s", Mac))));
  EFI_STRING_ID Help = TRY(AddString(TRY(Format("Set the iSCSI parameters on port %s", Mac))));
  TRY(Ports.Append({Controller, Prompt, Help}));
  auto Updated = UpdateNicFormList();
  // A failed update has erased nothing from Ports, so the last entry is still the new one, for
  // which the form has no line.
  if (!Updated) Ports.TakeLast();
  return Updated;
}

void IscsiForm::RemovePort(EFI_HANDLE Controller) {
  // An editor must not outlive its controller; without one, Change and RouteConfig store nothing.
  if (Shown && Shown->Controller == Controller) Shown.Reset();
  // Only marked here, because the form still has the line. Should the update fail, the other ports
  // keep their positions and ShowPort refuses this one.
  for (auto& Port : Ports)
    if (Port.Controller == Controller) Port.Controller = nullptr;
  Ignore(UpdateNicFormList());
}

// A position in Ports changes only together with the form, so that a line always leads to the port that it names.
Result<> IscsiForm::UpdateNicFormList() {
  OPCODE_BUFFER Lines;
  // The ids count only ports that are left. If the second of three goes, the third gets
  // FirstPortQuestion + 1, and the erasing below moves it to position 1.
  for (EFI_QUESTION_ID Question = FirstPortQuestion; auto [Controller, Prompt, Help] : Ports)
    if (Controller) TRY(AppendOpcode(Lines, Ifr::Ref({Question++, Prompt, Help, Ifr::Callback}, PortForm)));
  TRY(Splice(MainForm, PortsLabel, Lines));
  Ports.EraseIf([](const auto& Port) { return !Port.Controller; });
  return {};
}

EFI_STATUS IscsiForm::ExtractConfig(const char16_t* Request, const char16_t*& Progress, char16_t*& Results) {
  // A refusal then points at the start of the request. A null request skips the header check.
  Progress = Request;
  if (Request && !CheckConfigHeader(Store, Request)) return EFI_NOT_FOUND;
  // Waits until the forms are first read, and is tried once: the flag is set even if the work
  // fails.
  if (!std::exchange(IsDeviceListMaintained, true)) Ignore(MaintainDeviceList());

  DATA Data{};
  if (Shown) Shown->LoadNicSettingsIntoForm(Data);
  ShowInitiatorName(Data);
  return ExtractBufferConfig(Store, Handle(), BytesOf(Data), Request, Progress, Results);
}

// A configuration stores nothing, unless it is the user who saves the open form of a port with the browser's own key.
EFI_STATUS IscsiForm::RouteConfig(const char16_t* Configuration, const char16_t*& Progress) {
  Progress = Configuration;
  if (!CheckConfigHeader(Store, Configuration)) return EFI_NOT_FOUND;
  // The exchange stands first so that the flag is used up by this call, whether or not a port form
  // is open. After a save through Callback the browser submits the same values, which need no
  // second save.
  if (!std::exchange(IsJustSaved, false) && IsPortFormOpen && Shown) {
    Wiped<DATA> Data;
    // Fields that the configuration does not mention keep the port's present values.
    Shown->LoadNicSettingsIntoForm(Data);
    TRY(ConfigToBuffer(Configuration, Data.Raw(), Progress));
    TRY(Shown->Save(Data));
  }
  Progress = Configuration + ViewOf(Configuration).size();
  return EFI_SUCCESS;
}

EFI_STATUS IscsiForm::Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE*,
                               EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  // Noted before the next check, which turns these two actions away as unsupported. The ids
  // between the initiator's name and the ISID, which is included, are those of the port form.
  if (Action == EFI_BROWSER_ACTION_FORM_OPEN || Action == EFI_BROWSER_ACTION_FORM_CLOSE)
    IsPortFormOpen = Action == EFI_BROWSER_ACTION_FORM_OPEN && Question > InitiatorQuestion && Question <= IsidQuestion;
  if (Action > EFI_BROWSER_ACTION_CHANGED) return EFI_UNSUPPORTED;

  Wiped<DATA> Data;
  if (!GetBrowserBuffer(Store, Data.Raw())) return EFI_NOT_FOUND;
  if (Action == EFI_BROWSER_ACTION_CHANGING) {
    if (Question < FirstPortQuestion) return EFI_SUCCESS;
    // The port is loaded before its form opens: FirstPortQuestion + 2 leads to Ports[2]. An error
    // here leaves the browser's buffer as it was.
    TRY(ShowPort(Question - FirstPortQuestion, Data));
    return SetBrowserBuffer(Store, Data.Raw()).Status();
  }

  bool Stores = Question == InitiatorQuestion || Question == SaveQuestion;
  // Checked before anything is stored, since the request to apply could not be handed back
  // afterwards.
  if (Stores && !ActionRequest) return EFI_INVALID_PARAMETER;
  TRY(Question == InitiatorQuestion ? ChangeInitiatorName(Data) : Change(Question, Data));
  TRY(SetBrowserBuffer(Store, Data.Raw()));
  if (Stores) *ActionRequest = EFI_BROWSER_ACTION_REQUEST_FORM_APPLY;
  // Any other change clears the flag, so that an old save cannot make RouteConfig skip a newer
  // one.
  IsJustSaved = Stores;
  return EFI_SUCCESS;
}

// Each visit starts from what is stored, so that changes which the user has discarded do not come back.
Result<> IscsiForm::ShowPort(size_t Position, DATA& Data) {
  if (Position >= Ports.size() || !Ports[Position].Controller) return EFI_NOT_FOUND;
  auto Editor = TRY(Make<PortEditor>(Ports[Position].Controller));
  // Shown is replaced only after loading and the title have succeeded; until then a failure leaves
  // the previous editor in use.
  TRY(Editor->Load());
  TRY(SetString(PortTitle, TRY(LookupString(Ports[Position].Prompt))));
  Shown = std::move(Editor);
  Shown->LoadNicSettingsIntoForm(Data);
  return {};
}

Result<> IscsiForm::Change(EFI_QUESTION_ID Question, DATA& Data) {
  // A port's line did its work while it was changing, so nothing is left to do afterwards.
  if (Question >= FirstPortQuestion) return {};
  // No port has been opened yet, or the one shown has been removed.
  if (!Shown) return EFI_NOT_FOUND;
  return Question == SaveQuestion ? Shown->Save(Data) : Shown->Change(Question, Data);
}

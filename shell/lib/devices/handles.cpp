// Numbers handles, and reads their relations from who has which protocol open.
#include "shell/lib/devices/handles.h"

#include "platform/base/language.h"
#include "platform/base/protocol.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/driver_maintenance.h"
#include "platform/uefi/driver_model.h"
#include "platform/uefi/image.h"
#include "shell/lib/command.h"

namespace {

// A handle's number is its position and one. One that is gone leaves null in its place.
constinit Vector<EFI_HANDLE> HandleIndexList;

Result<> EnsureHandleIndexList() { return HandleIndexList.empty() ? BuildHandleIndexList() : Result<>{}; }

Result<bool> HandleExists(EFI_HANDLE Handle) {
  auto Protocols = ProtocolsOn(Handle);
  if (Protocols.Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
  return Protocols.has_value();
}

struct PROTOCOL_RELATION {
  EFI_GUID Protocol;
  HANDLE_RELATION Relation;
};

constexpr PROTOCOL_RELATION ProtocolRelations[] = {
    {EFI_LOADED_IMAGE_PROTOCOL::Guid, Relation::Image},
    {EFI_DRIVER_BINDING_PROTOCOL::Guid, Relation::DriverBinding},
    {EFI_DRIVER_CONFIGURATION2_PROTOCOL::Guid, Relation::Configuration},
    {EFI_DRIVER_CONFIGURATION_PROTOCOL::Guid, Relation::Configuration},
    {EFI_DRIVER_DIAGNOSTICS2_PROTOCOL::Guid, Relation::Diagnostics},
    {EFI_DRIVER_DIAGNOSTICS_PROTOCOL::Guid, Relation::Diagnostics},
    {EFI_COMPONENT_NAME2_PROTOCOL::Guid, Relation::ComponentName},
    {EFI_COMPONENT_NAME_PROTOCOL::Guid, Relation::ComponentName},
    {EFI_DEVICE_PATH_PROTOCOL::Guid, Relation::Device},
};

constexpr HANDLE_RELATION AllRelations = 0xFFE;

// One pass over the database, for one driver and one controller.
class RelationScan {
 public:
  RelationScan(EFI_HANDLE Driver, EFI_HANDLE Controller) : Driver(Driver), Controller(Controller) {}

  Result<Vector<RELATED_HANDLE>> Run() {
    auto All = TRY(ListAllHandles());
    TRY(Handles.Reserve(All.size()));
    for (EFI_HANDLE Handle : All) TRY(Handles.Append({Handle, 0}));
    Mark(Controller, Relation::Device | Relation::Controller);
    for (RELATED_HANDLE& Entry : Handles) {
      // A handle or protocol that has gone since it was listed has no relations.
      if (Examine(Entry).Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
    }
    return std::move(Handles);
  }

 private:
  Result<> Examine(RELATED_HANDLE& Entry) {
    for (const EFI_GUID* Protocol : TRY(ProtocolsOn(Entry.Handle))) {
      for (const PROTOCOL_RELATION& Row : ProtocolRelations)
        if (Row.Protocol == *Protocol) Entry.Relations |= Row.Relation;
      if (!Driver && !Controller) continue;
      for (const auto& Opener : TRY(OpenersOf(Entry.Handle, *Protocol))) NoteOpener(Entry, Opener);
    }
    return {};
  }

  void NoteOpener(RELATED_HANDLE& Opened, const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY& Opener) {
    bool ByDriver = Opener.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER;
    bool ForChild = Opener.Attributes & EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER;
    if (!ByDriver && !ForChild) return;
    if (Controller && Opened.Handle != Controller) {
      if (ForChild && Opener.ControllerHandle == Controller) Opened.Relations |= Relation::Device | Relation::Parent;
      return;
    }

    // The bus drivers of a controller are told whichever driver is in question.
    bool InQuestion = !Driver || Opener.AgentHandle == Driver;
    if (ForChild && (InQuestion || Controller)) Mark(Opener.AgentHandle, Relation::DeviceDriver | Relation::BusDriver);
    if (!InQuestion) return;
    Opened.Relations |= Relation::Device | Relation::Controller;
    Mark(Opener.AgentHandle, Relation::DeviceDriver);
    if (ForChild) Mark(Opener.ControllerHandle, Relation::Device | Relation::Child);
  }

  void Mark(EFI_HANDLE Handle, HANDLE_RELATION Relations) {
    for (RELATED_HANDLE& Entry : Handles)
      if (Entry.Handle == Handle) Entry.Relations |= Relations;
  }

  EFI_HANDLE Driver;
  EFI_HANDLE Controller;
  Vector<RELATED_HANDLE> Handles;
};

Result<> AppendNewHandles(Vector<EFI_HANDLE>& Handles, std::span<const EFI_HANDLE> Further) {
  for (EFI_HANDLE Handle : Further)
    if (!Handles.Contains(Handle)) TRY(Handles.Append(Handle));
  return {};
}

template <class ComponentName>
Result<StringView> AskDriverName(EFI_HANDLE Driver, LANGUAGE_CODES Codes, AsciiView Language) {
  auto* Names = TRY(HandleProtocol<ComponentName>(Driver));
  auto Chosen = TRY(ChooseDriverLanguage(Names->SupportedLanguages, Codes, Language));
  const char16_t* Name = nullptr;
  TRY(Names->GetDriverName(Names, Chosen.CStr(), &Name));
  return ViewOf(Name);
}

}  // namespace

Result<> BuildHandleIndexList() {
  HandleIndexList = TRY(ListAllHandles());
  return {};
}

void ReleaseHandleIndexes() { HandleIndexList = {}; }

Result<EFI_HANDLE> GetHandleByIndex(uint64_t Index) {
  TRY(EnsureHandleIndexList());
  if (Index == 0 || Index > HandleIndexList.size()) return EFI_NOT_FOUND;
  EFI_HANDLE& Handle = HandleIndexList[Index - 1];
  if (Handle && !TRY(HandleExists(Handle))) Handle = nullptr;
  if (!Handle) return EFI_NOT_FOUND;
  return Handle;
}

Result<size_t> GetIndexOfHandle(EFI_HANDLE Handle) {
  if (!Handle) return 0;
  TRY(EnsureHandleIndexList());
  EFI_HANDLE* Listed = HandleIndexList.FindIf([Handle](EFI_HANDLE Other) { return Other == Handle; });
  if (!TRY(HandleExists(Handle))) {
    if (Listed) *Listed = nullptr;
    return 0;
  }
  if (Listed) return Listed - HandleIndexList.data() + 1;
  TRY(HandleIndexList.Append(Handle));
  return HandleIndexList.size();
}

Result<Vector<RELATED_HANDLE>> ComputeHandleRelations(EFI_HANDLE Driver, EFI_HANDLE Controller) {
  return RelationScan{Driver, Controller}.Run();
}

Result<Vector<EFI_HANDLE>> SelectRelatedHandles(EFI_HANDLE Driver, EFI_HANDLE Controller, HANDLE_RELATION Wanted) {
  Vector<EFI_HANDLE> Selected;
  for (auto [Handle, Relations] : TRY(ComputeHandleRelations(Driver, Controller)))
    if ((Relations & Wanted) == Wanted) TRY(Selected.Append(Handle));
  return Selected;
}

Result<Vector<EFI_HANDLE>> QueryRelatedHandles(EFI_HANDLE Driver, EFI_HANDLE Controller, HANDLE_RELATION Wanted) {
  if ((Wanted & ~AllRelations) || ((Wanted & Relation::Child) && !Driver)) return EFI_INVALID_PARAMETER;
  return SelectRelatedHandles(Driver, Controller, Wanted);
}

Result<Vector<EFI_HANDLE>> CollectChildControllers(EFI_HANDLE Controller) {
  auto Drivers = TRY(SelectRelatedHandles(nullptr, Controller, Relation::DriverBinding | Relation::DeviceDriver));
  if (Drivers.empty()) return EFI_NOT_FOUND;
  Vector<EFI_HANDLE> Children;
  for (EFI_HANDLE Driver : Drivers)
    TRY(AppendNewHandles(Children, TRY(QueryRelatedHandles(Driver, Controller, Relation::Device | Relation::Child))));
  return Children;
}

Result<Vector<EFI_HANDLE>> CollectHandlesForProtocol(const EFI_GUID* Protocol) {
  return Protocol ? HandlesWith(*Protocol) : ListAllHandles();
}

Result<Vector<EFI_HANDLE>> CollectHandlesForProtocolList(std::initializer_list<EFI_GUID> Protocols) {
  Vector<EFI_HANDLE> Handles;
  for (const EFI_GUID& Protocol : Protocols) TRY(AppendNewHandles(Handles, TRY(HandlesWith(Protocol))));
  return Handles;
}

Result<AsciiString> ChooseDriverLanguage(const char* Supported, LANGUAGE_CODES Codes, AsciiView Language) {
  AsciiView List = ViewOf(Supported);
  if (Codes == LANGUAGE_CODES::Iso639) return AsciiString::From(GetBestIso639Language(List, {Language, List}));
  auto Platform = TRY(ReadPlatformLanguage());
  return AsciiString::From(GetBestLanguage(List, {Language, Platform, List}));
}

Result<StringView> GetDriverNameForHandle(EFI_HANDLE Driver, AsciiView Language) {
  auto Name = AskDriverName<EFI_COMPONENT_NAME2_PROTOCOL>(Driver, LANGUAGE_CODES::Rfc4646, Language);
  if (!Name && Name.Status() != EFI_OUT_OF_RESOURCES)
    Name = AskDriverName<EFI_COMPONENT_NAME_PROTOCOL>(Driver, LANGUAGE_CODES::Iso639, Language);
  return Name || Name.Status() == EFI_OUT_OF_RESOURCES ? Name : EFI_NOT_FOUND;
}

Result<> ConnectAllControllers() {
  for (EFI_HANDLE Handle : TRY(ListAllHandles())) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    BootServices->ConnectController(Handle, nullptr, nullptr, /*Recursive=*/true);
  }
  return {};
}

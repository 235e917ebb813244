// Asking the drivers how they are, and acting on their answers.
#include "frontpage/bootoption/driver_health.h"

#include "frontpage/bootoption/connect.h"
#include "frontpage/front_page_text.h"
#include "hii/forms.h"
#include "hii/strings.h"
#include "platform/base/device_path_text.h"
#include "platform/base/format.h"
#include "platform/base/language.h"
#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/uefi/driver_health.h"
#include "platform/uefi/driver_model.h"
#include "shell/lib/hii_package.h"

namespace {

// Of repairs, and of reconnections: a driver that never gets well must not keep the machine from booting.
constexpr int MaxRounds = 10;

struct DRIVER_HEALTH_RECORD {
  EFI_DRIVER_HEALTH_PROTOCOL* DriverHealth;
  EFI_HANDLE DriverHealthHandle;
  EFI_HANDLE ControllerHandle;
  EFI_HANDLE ChildHandle;
  Owned<EFI_DRIVER_HEALTH_HII_MESSAGE> MessageList;
  EFI_DRIVER_HEALTH_STATUS HealthStatus;
};

Result<DRIVER_HEALTH_RECORD> AskHealth(EFI_HANDLE Driver, EFI_HANDLE Controller, EFI_HANDLE Child) {
  auto* Health = TRY(HandleProtocol<EFI_DRIVER_HEALTH_PROTOCOL>(Driver));
  auto Status = EfiDriverHealthStatusHealthy;
  EFI_DRIVER_HEALTH_HII_MESSAGE* Messages = nullptr;
  EFI_HII_HANDLE Forms = nullptr;
  TRY(Health->GetHealthStatus(Health, Controller, Child, &Status, Controller ? &Messages : nullptr,
                              Controller ? &Forms : nullptr));
  return DRIVER_HEALTH_RECORD{Health, Driver, Controller, Child, Owned{Messages}, Status};
}

// A record for each controller and child of the drivers that are not healthy.
Result<Vector<DRIVER_HEALTH_RECORD>> CollectDriverHealthStatus() {
  Vector<DRIVER_HEALTH_RECORD> Records;
  for (EFI_HANDLE Driver : TRY(HandlesWith(EFI_DRIVER_HEALTH_PROTOCOL::Guid))) {
    auto Overall = AskHealth(Driver, nullptr, nullptr);
    if (!Overall || Overall->HealthStatus == EfiDriverHealthStatusHealthy) continue;
    auto Handles = TRY(ListAllHandles());
    for (EFI_HANDLE Controller : Handles) {
      auto Own = AskHealth(Driver, Controller, nullptr);
      if (!Own) continue;
      TRY(Records.Append(std::move(*Own)));
      for (EFI_HANDLE Child : Handles)
        if (auto OfChild = AskHealth(Driver, Controller, Child)) TRY(Records.Append(std::move(*OfChild)));
    }
  }
  return Records;
}

template <class Protocol>
Result<String> AskControllerName(Protocol& Names, const DRIVER_HEALTH_RECORD& Record, AsciiView Language) {
  const char16_t* Name = nullptr;
  TRY(Names.GetControllerName(&Names, Record.ControllerHandle, Record.ChildHandle,
                              TRY(AsciiString::From(Language)).CStr(), &Name));
  return String::From(ViewOf(Name));
}

Result<String> AskControllerName(const DRIVER_HEALTH_RECORD& Record) {
  if (auto* Names = OrEmpty(HandleProtocol<EFI_COMPONENT_NAME2_PROTOCOL>(Record.DriverHealthHandle))) {
    AsciiString Wish = OrEmpty(ReadPlatformLanguage());
    return AskControllerName(*Names, Record, GetBestLanguage(ViewOf(Names->SupportedLanguages), {Wish, "en-US"}));
  }
  auto* Names = TRY(HandleProtocol<EFI_COMPONENT_NAME_PROTOCOL>(Record.DriverHealthHandle));
  AsciiString Wish = OrEmpty(ReadAsciiVariable(u"Lang"));
  return AskControllerName(*Names, Record, GetBestIso639Language(ViewOf(Names->SupportedLanguages), {Wish, "eng"}));
}

Result<String> GetControllerDisplayName(const DRIVER_HEALTH_RECORD& Record) {
  if (auto Name = AskControllerName(Record)) return Name;
  return DevicePathToText(TRY(DevicePathOf(Record.ChildHandle ? Record.ChildHandle : Record.ControllerHandle)));
}

// In the platform's language, from the front page's messages, which stand for as long as Foyer shows its forms.
void PrintFrontPageText(MESSAGE Pattern, const auto&... Values) {
  if (auto Text = TextOf(Pattern)) PrintToConsole(*Text, Values...);
}

void PrintDriverHealthMessages(const DRIVER_HEALTH_RECORD& Record) {
  const EFI_DRIVER_HEALTH_HII_MESSAGE* Message = Record.MessageList.Get();
  if (!Message || !Message->HiiHandle) return;
  PrintFrontPageText(FrontPageText::HealthController, OrEmpty(GetControllerDisplayName(Record)));
  for (; Message->HiiHandle; ++Message)
    if (auto Text = LookupStringForPlatformLanguage(Message->HiiHandle, Message->StringId))
      PrintToConsole("  %s\n", *Text);
}

EFI_STATUS PrintRepairProgress(size_t Value, size_t Limit) {
  PrintFrontPageText(FrontPageText::HealthRepairProgress, Value, Limit);
  return EFI_SUCCESS;
}

bool AsksForConfigurationNow(const DRIVER_HEALTH_RECORD& Record) {
  auto Now = AskHealth(Record.DriverHealthHandle, Record.ControllerHandle, Record.ChildHandle);
  return Now && Now->HealthStatus == EfiDriverHealthStatusConfigurationRequired;
}

Result<> ShowConfigurationForms() {
  auto* Browser = TRY(LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>());
  for (EFI_HII_HANDLE Handle : TRY(CollectHiiHandles()))
    if (!Failed(Browser->SendForm(Browser, &Handle, 1, &DriverHealthFormSetGuid, 0, nullptr, nullptr))) return {};
  return EFI_NOT_FOUND;
}

// Returns whether any driver asked for one or the other.
Result<bool> RepairAndConfigure() {
  bool Repaired = false, Configure = false;
  for (const auto& Record : TRY(CollectDriverHealthStatus())) {
    Configure |= Record.HealthStatus == EfiDriverHealthStatusConfigurationRequired;
    if (Record.HealthStatus != EfiDriverHealthStatusRepairRequired) continue;
    Repaired = true;
    PrintDriverHealthMessages(Record);
    auto* Health = Record.DriverHealth;
    if (!Failed(Health->Repair(Health, Record.ControllerHandle, Record.ChildHandle, PrintRepairProgress)))
      Configure = Configure || AsksForConfigurationNow(Record);
  }
  if (Configure) Ignore(ShowConfigurationForms());
  return Repaired || Configure;
}

// Returns whether any controller was reconnected.
Result<bool> ReconnectControllers(bool& MustReboot) {
  bool Reconnected = false;
  for (const auto& Record : TRY(CollectDriverHealthStatus())) {
    PrintDriverHealthMessages(Record);
    MustReboot |= Record.HealthStatus == EfiDriverHealthStatusRebootRequired;
    if (Record.HealthStatus != EfiDriverHealthStatusReconnectRequired) continue;
    if (Failed(BootServices->DisconnectController(Record.ControllerHandle, nullptr, nullptr))) {
      MustReboot = true;
    } else {
      ConnectRecursively(Record.ControllerHandle);
      Reconnected = true;
    }
  }
  return Reconnected;
}

Result<> TreatControllers(bool& MustReboot) {
  for (int Pass = 0; Pass < MaxRounds; ++Pass) {
    for (int Round = 0; Round < MaxRounds; ++Round)
      if (!TRY(RepairAndConfigure())) break;
    if (!TRY(ReconnectControllers(MustReboot))) break;
  }
  return {};
}

}  // namespace

Result<> RepairUnhealthyDrivers() {
  if (DriverHealthFormSetGuid == EFI_GUID{}) return {};
  bool MustReboot = false;
  auto Treated = TreatControllers(MustReboot);
  if (MustReboot) RuntimeServices->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
  return Treated;
}

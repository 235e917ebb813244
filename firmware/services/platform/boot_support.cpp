#include "firmware/services/platform/boot_support.h"

#include "firmware/services/install.h"
#include "platform/base/string.h"
#include "platform/uefi/dxe_services.h"
#include "platform/uefi/performance.h"
#include "platform/uefi/status_code.h"

namespace {

// The launcher starts every driver itself, so the dispatcher never finds one waiting.
Result<> InstallDxeServices() {
  static constinit DXE_SERVICES Services{{DXE_SERVICES_SIGNATURE, DXE_SERVICES_REVISION, sizeof Services}};
  if (FindConfigurationTable(DXE_SERVICES_TABLE_GUID)) return {};
  for (auto& Service : Services.MemoryAndIoSpaceServices) Service = Always<EFI_UNSUPPORTED>;
  Services.Dispatch = Always<EFI_NOT_FOUND>;
  Services.Schedule = Services.Trust = Always<EFI_UNSUPPORTED>;
  Services.ProcessFirmwareVolume = Services.SetMemorySpaceCapabilities = Always<EFI_UNSUPPORTED>;
  UpdateTableHeaderCrc(Services.Hdr);
  return BootServices->InstallConfigurationTable(&DXE_SERVICES_TABLE_GUID, &Services);
}

// Neither machine has a display or a port for them.
constinit EFI_STATUS_CODE_PROTOCOL StatusCodes{Always<EFI_SUCCESS>};

// Its timer counts milliseconds by the real-time clock, the only one that both machines have.
class PerformanceLog : public PERFORMANCE_PROTOCOL {
 public:
  constexpr PerformanceLog()
      : PERFORMANCE_PROTOCOL{Thunk<&PerformanceLog::OnStart>, Thunk<&PerformanceLog::OnEnd>,
                             Thunk<&PerformanceLog::OnGetMeasurement>, Thunk<&PerformanceLog::OnReadTimer>} {}

 private:
  static constexpr uint64_t MillisecondsPerDay = 24 * 60 * 60 * 1000;
  static constexpr uint64_t FirstTick = PerformanceTimerStart + 1;  // the values below it are no times
  static constexpr size_t MaxEntries = 256;

  struct ENTRY {
    EFI_HANDLE Handle;
    AsciiString Token;
    AsciiString Module;
    uint32_t Identifier;
    uint64_t StartTime;
    uint64_t EndTime;
  };

  uint64_t Now() {
    EFI_TIME Time{};
    if (Failed(RuntimeServices->GetTime(&Time, nullptr))) return Ticks;
    uint64_t TimeOfDay = ((Time.Hour * 60 + Time.Minute) * 60 + Time.Second) * 1000 + Time.Nanosecond / 1'000'000;
    Ticks += (TimeOfDay + MillisecondsPerDay - LastTimeOfDay.value_or(TimeOfDay)) % MillisecondsPerDay;
    LastTimeOfDay = TimeOfDay;
    return Ticks;
  }

  Result<> OnStart(EFI_HANDLE Handle, const char* Token, const char* Module, uint32_t Identifier) {
    if (Entries.size() == MaxEntries) return EFI_OUT_OF_RESOURCES;
    return Entries.Append(
        {Handle, TRY(AsciiString::From(ViewOf(Token))), TRY(AsciiString::From(ViewOf(Module))), Identifier, Now(), 0});
  }

  Result<> OnEnd(EFI_HANDLE Handle, const char* Token, const char* Module, uint32_t Identifier) {
    ENTRY* Running = Entries.FindIf([&](const ENTRY& Entry) {
      return Entry.EndTime == 0 && Entry.Handle == Handle && Entry.Token == ViewOf(Token) &&
             Entry.Module == ViewOf(Module) && Entry.Identifier == Identifier;
    });
    if (!Running) return EFI_NOT_FOUND;
    Running->EndTime = Now();
    return {};
  }

  Result<> OnGetMeasurement(size_t Index, PERFORMANCE_MEASUREMENT* Measurement) const {
    if (!Measurement) return EFI_INVALID_PARAMETER;
    if (Index >= Entries.size()) return EFI_NOT_FOUND;
    const auto& [Handle, Token, Module, Identifier, StartTime, EndTime] = Entries[Index];
    *Measurement = {Handle, Token.CStr(), Module.CStr(), Identifier, StartTime, EndTime};
    return {};
  }

  Result<> OnReadTimer(PERFORMANCE_TIMER* Timer) {
    if (!Timer) return EFI_INVALID_PARAMETER;
    *Timer = {.Frequency = 1000, .StartValue = FirstTick, .EndValue = UINT64_MAX, .Now = Now()};
    return {};
  }

  Vector<ENTRY> Entries;
  uint64_t Ticks = FirstTick;
  std::optional<uint64_t> LastTimeOfDay;
};

constinit PerformanceLog Performance;

}  // namespace

Result<> InstallBootSupport() {
  TRY(InstallDxeServices());
  TRY(InstallIfAbsent(StatusCodes));
  return InstallIfAbsent<PERFORMANCE_PROTOCOL>(Performance);
}

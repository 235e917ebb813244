// The steps of a boot, from "BootCurrent" to the image's return (UEFI 2.10, 3.1 and 7.4).
#include "frontpage/bootoption/boot.h"

#include "frontpage/bootoption/connect.h"
#include "frontpage/bootoption/driver_health.h"
#include "frontpage/bootoption/enumerate.h"
#include "frontpage/bootoption/expansion.h"
#include "frontpage/bootoption/image_file.h"
#include "frontpage/bootoption/load_file.h"
#include "frontpage/bootoption/memory_types.h"
#include "frontpage/bootoption/performance.h"
#include "frontpage/bootoption/reporting.h"
#include "platform/base/protocol.h"
#include "platform/uefi/firmware_volume.h"
#include "platform/uefi/image.h"

namespace {

constexpr StringView BootCurrentVariable = u"BootCurrent";
constexpr char AttemptToken[] = "BdsAttempt";
constexpr size_t WatchdogSeconds = 5 * 60;

// Takes the first candidate whose file can boot, and keeps that file.
class ImageJudge final : public CandidateJudge {
 public:
  Result<> Accept(DevicePathView Candidate) override {
    auto Content = TRY(ReadImageFile(Candidate));
    if (!IsBootableImage(Content)) {
      HasRefused = true;
      return EFI_UNSUPPORTED;
    }
    File = std::move(Content);
    return {};
  }

  Bytes File;
  bool HasRefused = false;
};

// Whether that variable holds an option equal to this one. One that cannot be read holds none.
bool IsStoredUnder(const LOAD_OPTION_ENTRY& Option, uint16_t Number) {
  auto Stored = ReadLoadOption(OptionVariableName(Option.OptionType, Number));
  return Stored && FindLoadOptionInArray(Option, {&*Stored, 1});
}

// "BootCurrent" must name a variable, so an option that is stored nowhere is written outside "BootOrder". Of the equal
// ones, the option's own number comes first, then the order's, which the menus show, and then those outside it by
// number: so a file that is booted again finds the variable that its first boot wrote.
Result<uint16_t> FindOrStoreOption(LOAD_OPTION_ENTRY& Option) {
  if (Option.OptionNumber < UnassignedOptionNumber && IsStoredUnder(Option, Option.OptionNumber))
    return Option.OptionNumber;
  auto Listed = TRY(ReadBootOptions());
  if (auto* Equal = FindLoadOptionInArray(Option, Listed)) return Equal->OptionNumber;
  for (uint16_t Number : TRY(ListStoredOptionNumbers(Option.OptionType))) {
    bool IsListed = Listed.FindIf([Number](const LOAD_OPTION_ENTRY& Other) { return Other.OptionNumber == Number; });
    if (!IsListed && IsStoredUnder(Option, Number)) return Number;
  }

  uint16_t Free = TRY(FindFreeOptionNumber(Option.OptionType));
  Finally KeepNumber{[&Option, Own = std::exchange(Option.OptionNumber, Free)] { Option.OptionNumber = Own; }};
  TRY(WriteLoadOption(Option));
  return Free;
}

void SignalReadyToBoot() {
  constexpr uint32_t FirstRevisionWithGroups = 2 << 16;
  EFI_EVENT Ready = nullptr;
  if (SystemTable->Hdr.Revision < FirstRevisionWithGroups ||
      Failed(BootServices->CreateEventEx(
          EVT_NOTIFY_SIGNAL, TPL_CALLBACK, [](EFI_EVENT, void*) {}, nullptr, &EFI_EVENT_GROUP_READY_TO_BOOT, &Ready)))
    return;
  BootServices->SignalEvent(Ready);
  BootServices->CloseEvent(Ready);
}

// FullPath is set as soon as it is known, as it may hold a RAM disk.
Result<EFI_HANDLE> LoadBootImage(DevicePathView Path, DevicePath& FullPath) {
  Ignore(ConnectAlongDevicePath(Path));
  ImageJudge Judge;
  auto Found = ExpandBootDevicePath(Path, Judge);
  if (!Found && Judge.HasRefused) ReleaseRamDisk(Path);
  FullPath = TRY(Found);

  ReportProgress(LoadingImageProgress);
  EFI_HANDLE Image = nullptr;
  EFI_STATUS Status =
      BootServices->LoadImage(true, ThisImage, FullPath.Raw(), Judge.File.data(), Judge.File.size(), &Image);
  if (Status == EFI_SECURITY_VIOLATION && Image) BootServices->UnloadImage(Image);  // loaded, but not to be started
  TRY(Status);
  return Image;
}

EFI_STATUS StartBootImage(EFI_HANDLE Image, LOAD_OPTION_ENTRY& Option) {
  if (auto* Loaded = OrEmpty(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Image))) {
    if (!IsAutomaticOption(Option)) {
      Loaded->LoadOptions = Option.OptionalData.data();
      Loaded->LoadOptionsSize = Option.OptionalData.size();
    }
    Loaded->ParentHandle = nullptr;  // as the firmware's boot manager leaves it
  }
  BootServices->SetWatchdogTimer(WatchdogSeconds, 0, 0, nullptr);
  Ignore(RecordBootPerformance());
  ReportProgress(StartingImageProgress);

  size_t ExitDataSize = 0;
  char16_t* ExitData = nullptr;
  EFI_STATUS Status = BootServices->StartImage(Image, &ExitDataSize, &ExitData);
  Option.ExitData = Bytes::Adopt(reinterpret_cast<uint8_t*>(ExitData), ExitData ? ExitDataSize : 0);
  if (Failed(Status)) ReportMinorError(EFI_SW_DXE_BS_EC_BOOT_OPTION_FAILED);
  return Status;
}

EFI_STATUS Boot(LOAD_OPTION_ENTRY& Option) {
  if (Option.FilePath.empty() || Option.OptionType != LOAD_OPTION_KIND::Boot) return EFI_INVALID_PARAMETER;
  uint16_t Number = TRY(FindOrStoreOption(Option));
  SetVariableReportingFailure(BootCurrentVariable, EFI_GLOBAL_VARIABLE, VolatileVariable, BytesOf(Number));
  if (!IsOwnApplicationPath(Option.FilePath)) {
    SignalReadyToBoot();
    ReportProgress(EFI_SW_DXE_BS_PC_READY_TO_BOOT_EVENT);
    Ignore(RepairUnhealthyDrivers());
  }

  DevicePath FullPath;
  StartMeasurement(AttemptToken, nullptr, Number);
  Finally EndAttempt{[&] {
    EndMeasurement(AttemptToken, nullptr, Number);
    ReleaseRamDisk(FullPath);
  }};
  Ignore(TuneMemoryTypeInformation());
  if ((*Option.FilePath.begin()).Type() == BBS_DEVICE_PATH) return EFI_UNSUPPORTED;

  auto Image = LoadBootImage(Option.FilePath, FullPath);
  if (!Image) ReportMinorError(EFI_SW_DXE_BS_EC_BOOT_OPTION_LOAD_ERROR);
  EFI_STATUS Status = StartBootImage(TRY(Image), Option);

  BootServices->SetWatchdogTimer(0, 0, 0, nullptr);
  ForgetBootLogo();
  Ignore(DeleteVariable(BootCurrentVariable, EFI_GLOBAL_VARIABLE));
  return Status;
}

}  // namespace

void BootLoadOption(LOAD_OPTION_ENTRY& Option) { Option.Status = Boot(Option); }

bool IsOwnApplicationPath(DevicePathView Path) {
  auto Volume = LocateDevice(EFI_FIRMWARE_VOLUME2_PROTOCOL::Guid, Path);
  auto File = Volume ? (*Volume->Rest.begin()).As<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH>() : std::nullopt;
  return File && EFI_GUID{File->FvFileName} == FoyerFileGuid;
}

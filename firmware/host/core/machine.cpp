// Power-on and power-off.
#include "firmware/host/core/core.h"
#include "firmware/host/core/handles.h"
#include "firmware/host/core/idle.h"

namespace Host {
namespace {

struct BOARD {
  MACHINE_SETTINGS Settings;
  std::vector<std::unique_ptr<Device>> Devices;
  std::vector<std::function<void()>> PowerOffActions;
};
constinit BOARD* Board;

}  // namespace

const MACHINE_SETTINGS& Settings() { return Board->Settings; }
const std::vector<std::unique_ptr<Device>>& Devices() { return Board->Devices; }
void AtPowerOff(std::function<void()> Action) { Board->PowerOffActions.push_back(std::move(Action)); }

std::expected<std::unique_ptr<Machine>, std::string> Machine::PowerOn(MACHINE_SETTINGS Settings) {
  if (Board) return std::unexpected("another machine is running in this process");
  Board = new BOARD{std::move(Settings)};
  std::unique_ptr<Machine> Started{new Machine};
  ClearFaults();

  EFI_BOOT_SERVICES Boot{};
  EFI_RUNTIME_SERVICES Runtime{};
  StartRunning(Runtime);
  StartLedger();
  StartIdling(Boot);
  StartEvents(Boot);
  StartClock(Boot, Runtime);
  StartPool(Boot);
  if (!StartPages(Boot)) return std::unexpected("the addresses of the physical memory are not free");
  StartHandles(Boot);
  OfferLocating(Boot);
  OfferOpening(Boot);
  OfferDriverModel(Boot);
  StartImages(Boot);
  if (auto Loaded = StartVariables(Runtime); !Loaded) return std::unexpected(Loaded.error());

  EFI_SYSTEM_TABLE& Table = PublishTables(Boot, Runtime);
  AttachToFirmware(InstallFirmwareImage(Table), &Table);
  return Started;
}

Machine::~Machine() {
  StopRunning();
  ClearFaults();
  while (!Board->Devices.empty()) {
    auto Last = std::move(Board->Devices.back());
    Board->Devices.pop_back();
  }
  for (auto& Actions = Board->PowerOffActions; !Actions.empty(); Actions.pop_back()) Actions.back()();
  delete std::exchange(Board, nullptr);
}

void Machine::AddDevice(std::unique_ptr<Device> NewDevice) { Board->Devices.push_back(std::move(NewDevice)); }

}  // namespace Host

// The list of stand-ins.
#include "firmware/services/launcher/stand_ins.h"

#include "firmware/services/acpi_tables.h"
#include "firmware/services/device_path_services.h"
#include "firmware/services/hii/services.h"
#include "firmware/services/launcher/u_boot.h"
#include "firmware/services/network/network.h"
#include "firmware/services/platform/boot_support.h"
#include "firmware/services/platform/cpu_io.h"
#include "firmware/services/platform/decompress.h"
#include "firmware/services/platform/smbios.h"
#include "firmware/services/platform/variable_lock.h"
#include "firmware/services/scsi_disk.h"
#include "platform/base/format.h"

namespace {

struct STAND_IN {
  const char* Name;
  Result<> (*Install)();
};

// Each may use those before it.
constexpr STAND_IN StandIns[] = {
    {"the repairs of U-Boot's services", RepairUBootServices},
    {"the device-path protocols", InstallDevicePathServices},
    {"the variable lock", InstallVariableLock},
    {"the decompressor", InstallDecompress},
    {"the SMBIOS protocol", InstallSmbiosProtocol},
    {"U-Boot's missing SMBIOS record", [] { return IsUBoot() ? AddSmbiosMemoryRecord() : Result<>{}; }},
    {"CPU I/O 2", InstallCpuIo},
    {"the boot manager's services", InstallBootSupport},
    {"the HII protocols", InstallHiiServices},
    {"the network stack", InstallNetworkServices},
    {"the ACPI tables", InstallAcpiTables},
    {"the SCSI disk driver", InstallScsiDiskDriver},
};

}  // namespace

Result<> InstallStandIns() {
  for (auto [Name, Install] : StandIns) {
    Result<> Outcome = Install();
    if (!Outcome) PrintToConsole("Cannot install %a: %r\n", Name, Outcome.Status());
    TRY(Outcome);
  }
  return {};
}

// Foyer under faults: through its menus, commits in the maintenance manager, and a boot.
#include "firmware/host/smbios_table.h"
#include "tests/system/sweep/sweep.h"

namespace {

using FoyerSweep = SweepTest;

constexpr char Commit[] = "Commit Changes and Exit";

TEST_F(FoyerSweep, MenusCommitAndBoot) {
  // Operations are numbered from 0 across all steps together, so allocations 0, 397, 794 and so on
  // get rounds, unless SWEEP_SHARE picks another set.
  Sweep(397, [&] {
    Machine().Add<SmbiosTable>();
    PutImage("Witness", "os/loader.efi");
    LoadDriver("Bramble");
    EFI_HANDLE Image = LoadImage("Foyer");
    Attempt("start", [&] { Start([Image] { return BootServices->StartImage(Image, nullptr, nullptr); }); });

    Select("Device Manager");
    Select("Network Device List");
    Back();
    Back();

    for (const char* Row : {"Boot Maintenance Manager", "Boot Options", "Add Boot Option"}) Select(Row);
    Show("first volume", [&] { Type("\n"); });
    Select("<os>");
    Select("loader.efi");
    Set("Input the description", "My system");
    Select(Commit);
    Select("Change Boot Order");
    User.Raise("Change the order", "My system", 1);
    Select(Commit);
    Back();
    Back();

    Select("Boot Manager");
    User.MoveTo("My system");
    // Drops what the menus printed, so that the search in the next step sees just the output of
    // the boot.
    TakeOutput();
    // An empty string is an answer and means success, while Answer{} holds none and means failure.
    Step("boot", [&] { Type("\n"); }, [&] { return TakeOutput().contains("loader.efi\n") ? "" : Answer{}; });
  });
}

}  // namespace

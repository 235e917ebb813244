// build/corvane: puts a hosted machine together as the options say, and runs the launcher on it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "firmware/host/collation.h"
#include "firmware/host/console/console_variables.h"
#include "firmware/host/console/standard_console.h"
#include "firmware/host/machine.h"
#include "firmware/host/network/network_card.h"
#include "firmware/host/network/user_network.h"
#include "firmware/host/pci/pci_machine.h"
#include "firmware/host/program/options.h"
#include "firmware/host/random_source.h"
#include "firmware/host/serial_port.h"
#include "firmware/host/storage/file_disk.h"
#include "firmware/host/storage/folder_volume.h"
#include "firmware/host/storage/left_out.h"
#include "firmware/host/text.h"
#include "platform/base/format.h"
#include "platform/image/launch_options.h"
#include "platform/uefi/image.h"

namespace {

// Makes a machine from the command line, runs the launcher on it and turns the way it stopped into
// an exit status. main fills the standard streams, parses the options and prints any complaint
// once RunMachine has returned; RunMachine powers the machine on, lets AddDevices fit it out, adds
// the images and runs RunLauncher. A reset passes on its own status, a halt gives 70, and bad
// options, a machine that does not power on or a launcher that does not start give 2.
constexpr int BadInput = 2;
constexpr int MachineHalted = 70;

// How the process ends. The complaint is printed when the terminal is as it was.
struct ENDING {
  int ExitStatus;
  std::string Complaint{};
};

// Or a file that is opened later, a disk perhaps, would take a closed stream's number, and get its output.
void FillStandardStreams() {
  // Rising order matters: open takes the lowest free number, so each closed stream gets its own.
  for (int Stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (fcntl(Stream, F_GETFD) < 0) open("/dev/null", O_RDWR);
}

int ExitStatusOf(EFI_STATUS Status) {
  // An exit status holds only eight bits: EFI_NOT_FOUND, 14 with the top bit set, becomes 14. A
  // failure whose low byte is zero becomes 1, so that it cannot pass for success.
  auto LowByte = static_cast<uint8_t>(Status);
  return LowByte == 0 && Status != EFI_SUCCESS ? 1 : LowByte;
}

// Returns only if the launcher cannot be started; else it powers the machine off.
EFI_STATUS RunLauncher(EFI_HANDLE Volume, std::u16string& Options) {
  EFI_HANDLE Image = nullptr;
  DevicePath Path = TRY(DevicePathOfFile(Volume, TRY(Format("\\%a.efi", LauncherName))));
  TRY(BootServices->LoadImage(false, ThisImage, Path.Raw(), nullptr, 0, &Image));
  auto* Loaded = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Image));
  // The image gets a pointer, not a copy, so the string must outlive the run; RunMachine holds it.
  Loaded->LoadOptions = Options.data();
  // In bytes and with the closing zero: two characters make (2 + 1) * 2 = 6.
  Loaded->LoadOptionsSize = (Options.size() + 1) * sizeof(char16_t);
  return BootServices->StartImage(Image, nullptr, nullptr);
}

void AddDevices(Host::Machine& Machine, const OPTIONS& Options) {
  Machine.Add<StandardConsole>();
  Machine.Add<Collation>();
  Machine.Add<RandomSource>();
  Machine.Add<SmbiosTable>(Options.Smbios.value_or(BuiltInSmbios()));
  Machine.Add<PciMachine>(Options.Pci.value_or(BuiltInPci()));
  for (const std::string& Folder : Options.Folders) {
    for (const std::string& Line : DescribeLeftOut(Folder)) std::fprintf(stderr, "corvane: %s\n", Line.c_str());
    Machine.Add<FolderVolume>(Folder);
  }
  for (const std::string& Disk : Options.Disks) Machine.Add<FileDisk>(Disk);
  // Left unset, the option means the user network; set to a null pointer, it means no card.
  if (auto Cable = Options.Network.value_or(std::make_shared<UserNetwork>())) Machine.Add<NetworkCard>(Cable);

  // The machine runs without these variables too, as it must where the store is full.
  Ignore(WriteConsoleVariables({Machine.Add<SerialPort>(0).TerminalPath(), Machine.Add<SerialPort>(1).TerminalPath()}));
}

ENDING RunMachine(const OPTIONS& Options) {
  // The link gives the program's own path, so twins and images are found from any working folder.
  std::filesystem::path BuildFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  auto PoweredOn = Host::Machine::PowerOn({.TwinFolder = BuildFolder / "twins", .VariableFile = Options.VariableFile});
  if (!PoweredOn) return {BadInput, PoweredOn.error()};
  Host::Machine& Machine = **PoweredOn;
  AddDevices(Machine, Options);
  std::string Images = Options.Images.empty() ? (BuildFolder / "images").string() : Options.Images;
  EFI_HANDLE Volume =
      Machine.Add<FolderVolume>(Images, VOLUME_LIMITS{.ReadOnly = true}, FolderVolume::LastUnit).Handle();

  std::u16string LoadOptions = ToUcs2(LauncherOptions(Options));
  // Gets a new value only if RunLauncher returns, which makes it the reason given at the end.
  EFI_STATUS Refusal = EFI_SUCCESS;
  const Host::RUN_STATE& State = Machine.Run([&] { Refusal = RunLauncher(Volume, LoadOptions); });
  // The message is kept only for a failed status; after a successful one the process ends without
  // a complaint.
  if (State.Kind == Host::RUN_STATE::Reset)
    return {ExitStatusOf(State.ResetStatus), Failed(State.ResetStatus) ? State.Message : ""};
  if (State.Kind == Host::RUN_STATE::Halted) return {MachineHalted, State.Message};
  return {BadInput, ToUtf8(OrEmpty(Format("cannot start %a/%a.efi: %r", Images.c_str(), LauncherName, Refusal)))};
}

}  // namespace

int main(int Count, char** Arguments) {
  FillStandardStreams();
  auto Options = ParseOptions({Arguments + 1, Arguments + Count});
  if (Options && Options->Help) {
    std::fputs(DescribeOptions().c_str(), stdout);
    return 0;
  }
  // The machine is gone when RunMachine returns, so ENDING carries the message as a string of its
  // own.
  auto [ExitStatus, Complaint] = Options ? RunMachine(*Options) : ENDING{BadInput, Options.error()};
  if (!Complaint.empty()) std::fprintf(stderr, "corvane: %s\n", Complaint.c_str());
  return ExitStatus;
}

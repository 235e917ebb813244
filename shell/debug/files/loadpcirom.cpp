// loadpcirom: starts the UEFI drivers in PCI option ROM files.
#include "platform/base/firmware.h"
#include "shell/debug/compression/compressor.h"
#include "shell/debug/files/option_rom.h"
#include "shell/debug/set.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/files/file_list.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-nc"}};

constexpr size_t LongestImageName = 279;

Result<> StartRomDriver(const ROM_IMAGE& Image, StringView FileName, size_t Number) {
  Bytes Expanded = Image.IsCompressed ? TRY(DecompressUefiFormat(Image.Driver)) : Bytes{};
  ByteView Code = Image.IsCompressed ? Expanded : Image.Driver;
  char16_t Name[LongestImageName + 1];
  DevicePath Path;
  TRY(Path.AppendFileName(FormatInto(Name, "%s[%d]", FileName, Number)));

  EFI_HANDLE Driver = nullptr;
  EFI_STATUS Loaded = BootServices->LoadImage(true, ThisImage, Path.Raw(), Code.data(), Code.size(), &Driver);
  if (Loaded == EFI_SECURITY_VIOLATION) BootServices->UnloadImage(Driver);
  if (Failed(Loaded)) return Fail(SHELL_NOT_FOUND, Text::RomCannotLoad, FileName, Number);
  if (Failed(BootServices->StartImage(Driver, nullptr, nullptr)))
    return Fail(SHELL_NOT_FOUND, Text::RomCannotStart, FileName, Number);
  return {};
}

// EFI_NOT_FOUND unless a driver started.
EFI_STATUS LoadImagesFromOptionRom(ByteView Rom, StringView FileName) {
  EFI_STATUS Outcome = EFI_NOT_FOUND;
  for (size_t Number = 0; Number == 0 || !Rom.empty(); ++Number) {
    auto Image = TakeRomImage(Rom);
    if (Image.Status() == EFI_VOLUME_CORRUPTED) Report(Text::RomImageCorrupt, FileName, Number);
    if (!Image) break;
    if (!Image->Driver.empty() && StartRomDriver(*Image, FileName, Number)) Outcome = EFI_SUCCESS;
  }
  return Outcome;
}

Result<> LoadRomFile(const LISTED_FILE& Entry) {
  if (Failed(Entry.Status)) return Refuse(Text::CannotOpenFile, Entry.FullName);
  if (Entry.IsDirectory()) return Refuse(Text::DirectoryNotPermitted, Entry.FullName);
  auto Rom = Entry.Handle.ReadAll();
  if (Rom.Status() == EFI_OUT_OF_RESOURCES) return Fail(SHELL_OUT_OF_RESOURCES, Text::AllocationFailed);
  if (!Rom) return Refuse(Text::ReadFileError, Entry.FullName);
  EFI_STATUS Outcome = LoadImagesFromOptionRom(*Rom, Entry.FullName);
  PrintHiiMessage(Text::RomLoadResult, Entry.FullName, Outcome);
  return Outcome;
}

Result<SHELL_STATUS> CommandLoadpcirom(const ParameterPackage& Arguments) {
  FileList Files;
  for (StringView Pattern : Arguments.Operands())
    if (!OpenFilesMatchingPattern(Pattern, OpenToWrite, Files))
      return Fail(SHELL_ACCESS_DENIED, Text::CannotOpenFile, Pattern);
  if (Files.empty()) return Fail(SHELL_NOT_FOUND, Text::RomNotSpecified);

  SHELL_STATUS Outcome = SHELL_SUCCESS;
  for (const LISTED_FILE& Entry : Files) {
    if (IsExecutionBreakRequested()) return SHELL_ABORTED;
    if (auto Loaded = LoadRomFile(Entry); !Loaded) Outcome = ToShellStatus(Loaded.Status());
  }
  Files = {};
  if (!Arguments.IsOptionPresent(u"-nc")) TRY(ConnectAllControllers());
  return Outcome;
}

}  // namespace

extern const COMMAND LoadpciromCommand{
    .Name = u"loadpcirom",
    .Handler = CommandLoadpcirom,
    .Manual = Text::LoadpciromManual,
    .Options = Options,
    .MinOperands = 1,
};

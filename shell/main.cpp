// The Shell's entry point: start-up step by step, the prompt, and taking everything down again.
#include "platform/image/entry.h"
#include "platform/uefi/image.h"
#include "shell/command_sets.h"
#include "shell/console/break_keys.h"
#include "shell/console/line_editor.h"
#include "shell/console/logger.h"
#include "shell/console/prompt_loop.h"
#include "shell/core_messages.h"
#include "shell/lib/deferred_free.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/environment.h"
#include "shell/lib/files/files.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/protocols/protocol_names.h"
#include "shell/lib/registry.h"
#include "shell/lib/script.h"
#include "shell/lib/text/collation.h"
#include "shell/line/runner.h"
#include "shell/protocol/shell_protocol.h"
#include "shell/startup/own_parameters.h"
#include "shell/startup/start_options.h"
#include "shell/startup/startup_work.h"
#include "shell/streams/console_files.h"
#include "shell/streams/text_streams.h"

namespace {

constexpr EFI_GUID CorePackageListGuid = "7C04A583-9E3E-4F1C-AD65-E05268D0B4D1"_guid;

// All images share one stack, which a script that starts Shell after Shell would overrun.
Result<> CheckImageNesting() {
  constexpr size_t MaxAncestors = 16;
  EFI_HANDLE Handle = ThisImage;
  for (size_t Ancestors = 0; Ancestors <= MaxAncestors; ++Ancestors) {
    auto Image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Handle);
    if (!Image || !(*Image)->ParentHandle) return {};
    Handle = (*Image)->ParentHandle;
  }
  return ReportLineError(EFI_OUT_OF_RESOURCES);
}

// An image that was loaded from memory has neither.
Result<> RecordImagePaths() {
  auto* Image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage));
  ShellState.ImageDevicePath = TRY(DevicePath::From(OrEmpty(DevicePathOf(Image->DeviceHandle))));
  ShellState.ImageFilePath = TRY(DevicePath::From(OrEmpty(DevicePathView::From(Image->FilePath))));
  return {};
}

struct VERSION {
  uint32_t Major;
  uint32_t Minor;
};

VERSION ShellVersion() { return {ShellProtocolInstance.MajorVersion, ShellProtocolInstance.MinorVersion}; }
VERSION FirmwareVersion() { return {SystemTable->Hdr.Revision >> 16, SystemTable->Hdr.Revision & 0xFFFF}; }

void PrintBanner() {
  MoveCursorToLineStart();
  PrintHiiMessage(CoreText::BannerShell, "Interactive", ShellVersion().Major, ShellVersion().Minor);
  PrintHiiMessage(CoreText::BannerSupplier, "Corvane");
  PrintHiiMessage(CoreText::BannerFirmware, FirmwareVersion().Major, FirmwareVersion().Minor,
                  SystemTable->FirmwareVendor, SystemTable->FirmwareRevision);
}

Result<> Publish(StringView Name, ANY_TEXT Pattern, const auto&... Values) {
  return StoreShellVariable(Name, TRY(Format(Pattern, Values...)), /*Volatile=*/true);
}

// A store that takes the last of these works; where it refuses only some, the Shell does without them.
Result<> PublishAliasesAndVersions() {
  for (auto [Alias, Command] : GetBuiltInAliases()) Ignore(StoreAliasVariable(Command, Alias, /*Volatile=*/true));
  if (!GetProfileList().empty()) Ignore(Publish(u"profiles", "%s", GetProfileList()));
  Ignore(Publish(u"uefishellsupport", "%d", ShellSupportLevel));
  Ignore(Publish(u"uefishellversion", "%d.%d", ShellVersion().Major, ShellVersion().Minor));
  return Publish(u"uefiversion", "%d.%d", FirmwareVersion().Major, FirmwareVersion().Minor);
}

Result<> PrepareEnvironment(const START_OPTIONS& Options) {
  // A machine without any volume still gets its prompt.
  if (BuildInitialMappings().Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
  Ignore(Publish(u"nonesting", Options.OptNoNest ? "True" : "False"));
  TRY(RecordImagePaths());
  if (!Options.OptNoVersion) PrintBanner();
  if (!Options.OptNoMap) ExecuteOneCommandLine(u"map");
  return PublishAliasesAndVersions();
}

Result<> RunSession(const START_OPTIONS& Options) {
  ControlKeyWatch CtrlCNotify;
  ControlKeyWatch CtrlSNotify;
  Owned<FileTextInput> NoKeys;
  ConInReplacement ConIn;
  if (!Options.OptNoInterrupt) TRY(CtrlCNotify.Start(BreakLetter));
  if (Options.OptNoConsoleIn) {
    NoKeys = TRY(CreateFileTextInput(NullDeviceFile));
    ConIn.Replace(NoKeys.Get(), NoKeys->Handle());
    ShellState.Keyboard = NoKeys.Get();
  } else {
    TRY(CtrlSNotify.Start(HaltLetter));
  }

  TRY(RunStartupWork());
  if (!Options.OptExit && !Options.OptNoConsoleIn) RunPromptLoop();
  return {};
}

Result<> RunWithProtocols() {
  TRY(ReinitializeShellLibrary());
  TRY(CheckImageNesting());
  TRY(LoadEnvironmentList());
  if (!HasCollation()) return EFI_NOT_FOUND;
  TRY(ParseStartOptions({ShellParameters->Argv, ShellParameters->Argc}, ShellState.StartOptions));
  TRY(PrepareEnvironment(ShellState.StartOptions));
  return RunSession(ShellState.StartOptions);
}

Result<> RunShell() {
  TRY(SystemTable->ConOut->ClearScreen(SystemTable->ConOut));
  BootServices->SetWatchdogTimer(0, 0, 0, nullptr);
  ShellState.Keyboard = SystemTable->ConIn;
  ConsoleLogger Logger;
  TRY(Logger.Install());
  Logger.EnableCursor(&Logger, true);

  auto Messages = RegisteredMessages::Register(CoreText::Messages, CorePackageListGuid, ThisImage);
  if (!Messages) return EFI_NOT_STARTED;
  OwnParametersInstallation Parameters;
  TRY(Parameters.Install(TRY(ReadStartArguments())));
  TRY(PublishShellProtocol());

  Result<> Outcome = RunWithProtocols();
  if (ShellState.IsRootInstance) ClearCurrentMapping();
  RestoreReplacedShellProtocols();
  return Outcome;
}

// Globals have no destructors in an image.
void ReleaseGlobals() {
  ShellState.StartOptions = {};
  ShellState.ImageDevicePath = {};
  ShellState.ImageFilePath = {};
  ReleaseDeferredFreeList();
  ReleaseLineHistory();
  ReleaseEnvironmentList();
  ReleaseCommandSets();
  ReleaseMappings();
  ReleaseOpenFilePaths();
  ReleaseProtocolNames();
  ReleaseHandleIndexes();
  ReleaseShellLibraryProtocols();
}

}  // namespace

EFI_STATUS ImageMain() {
  Ignore(SelectPlatformCollation());
  EFI_STATUS Status = RegisterCommandSets().Status();
  if (!Failed(Status)) Status = RunShell().Status();
  ReleaseGlobals();
  return GetExitLatch().ExitRequested ? EFI_STATUS{GetExitLatch().ExitCode} : Status;
}

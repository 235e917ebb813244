// Loads and starts applications, a nested Shell among them.
#include "shell/protocol/execute.h"

#include "platform/base/protocol.h"
#include "platform/uefi/image.h"
#include "shell/core_messages.h"
#include "shell/lib/environment.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/text/print.h"
#include "shell/line/arguments.h"
#include "shell/line/runner.h"
#include "shell/state.h"

namespace {

// Does some work under another environment, if one is given, and then puts the Shell's own back.
EFI_STATUS UnderEnvironment(const char16_t* const* Environment, auto Work) {
  if (!Environment) return Work();
  auto Saved = TRY(CaptureShellVariables());
  EFI_STATUS Status = StatusOf(ReplaceShellEnvironment(Environment));
  if (!Failed(Status)) Status = Work();
  auto Restored = RestoreShellVariables(std::move(Saved));
  return Failed(Status) || Restored ? Status : Restored.error();
}

// An application is told its full path in place of the word by which it was called.
Result<Vector<String>> MakeArguments(StringView CommandLine, DevicePathView Path) {
  auto Arguments = TRY(SplitCommandLine(CommandLine, /*StripQuotes=*/true));
  auto ShellPath = ToShellPath(Path);
  if (ShellPath.Status() == EFI_NOT_FOUND) return Arguments;
  if (Arguments.empty()) TRY(Arguments.Append({}));
  Arguments[0] = TRY(ShellPath);
  return Arguments;
}

bool IsNestingOn() {
  if (!ShellState.StartOptions.OptNoNest) return true;
  return !IsSameTextIgnoringCase(OrEmpty(ReadStoredShellVariable(u"nonesting")).Value, u"True");
}

}  // namespace

Result<> ExecuteImageByDevicePath(EFI_HANDLE Parent, DevicePathView Path, StringView CommandLine,
                                  const char16_t* const* Environment, EFI_STATUS* StartStatus) {
  auto Options = TRY(String::From(CommandLine));
  RemoveEscapesOf(Options, u'#');

  // An image that fails authentication is loaded all the same.
  EFI_HANDLE Child = nullptr;
  Finally Unload{[&] {
    if (Child) BootServices->UnloadImage(Child);
  }};
  TRY(BootServices->LoadImage(false, Parent, Path.Raw(), nullptr, 0, &Child));
  auto* Image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Child));
  if (Image->ImageCodeType != EfiLoaderCode) {
    PrintHiiMessage(CoreText::NotAnApplication);
    return EFI_UNSUPPORTED;
  }
  Image->LoadOptions = const_cast<char16_t*>(Options.CStr());
  Image->LoadOptionsSize = Options.StoredSize();

  EFI_SHELL_PARAMETERS_PROTOCOL ChildImageParameters = ShellState.OwnParameters;
  ArgumentScope Arguments{ChildImageParameters};
  TRY(Arguments.Set(TRY(MakeArguments(Options, Path))));
  auto Installation = TRY(InstalledProtocol::Install<EFI_SHELL_PARAMETERS_PROTOCOL>(Child, &ChildImageParameters));

  return UnderEnvironment(Environment, [&] {
    Unload.Dismiss();  // the firmware unloads an application when it ends
    EFI_STATUS Status = BootServices->StartImage(Child, nullptr, nullptr);
    if (StartStatus) *StartStatus = Status;
    return EFI_SUCCESS;
  });
}

namespace Member {

EFI_STATUS Execute(const EFI_HANDLE* Parent, const char16_t* CommandLine, const char16_t* const* Environment,
                   EFI_STATUS* StatusCode) {
  if (!IsNestingOn())
    return UnderEnvironment(Environment, [&] { return ExecuteOneCommandLine(ViewOf(CommandLine), StatusCode); });

  if (!Parent) return EFI_INVALID_PARAMETER;
  auto OwnFile = TRY(DevicePath::Join(ShellState.ImageDevicePath, ShellState.ImageFilePath));
  auto Options = TRY(Concatenate({u"Shell.efi -exit ", ViewOf(CommandLine)}));
  return StatusOf(ExecuteImageByDevicePath(*Parent, OwnFile, Options, Environment, StatusCode));
}

}  // namespace Member

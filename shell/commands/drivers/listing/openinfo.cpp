// openinfo: shows who has the protocols of a handle open.
#include "platform/base/protocol.h"
#include "shell/commands/drivers/arguments.h"
#include "shell/commands/drivers/listing/names.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/protocols/protocol_names.h"
#include "shell/lib/tolerate.h"

namespace {

const char* NameOfAttributes(uint32_t Attributes) {
  switch (Attributes) {
    case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL: return "HandProt ";
    case EFI_OPEN_PROTOCOL_GET_PROTOCOL: return "GetProt  ";
    case EFI_OPEN_PROTOCOL_TEST_PROTOCOL: return "TestProt ";
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER: return "Child    ";
    case EFI_OPEN_PROTOCOL_BY_DRIVER: return "Driver   ";
    case EFI_OPEN_PROTOCOL_EXCLUSIVE: return "Exclusive";
    case EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE: return "DriverEx ";
    default: return "Unknown  ";
  }
}

Result<> PrintOpener(const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY& Opener) {
  size_t Agent = TRY(GetIndexOfHandle(Opener.AgentHandle));
  auto Name = TRY(CopyDriverComponentName(Opener.AgentHandle, {}));
  const char* Attributes = NameOfAttributes(Opener.Attributes);
  if (size_t Controller = TRY(GetIndexOfHandle(Opener.ControllerHandle))) {
    PrintHiiMessage(Text::OpeninfoOpener, Agent, Controller, Opener.OpenCount, Attributes, Name);
  } else {
    PrintHiiMessage(Text::OpeninfoOpenerWithoutController, Agent, Opener.OpenCount, Attributes, Name);
  }
  return {};
}

Result<> PrintOpeners(EFI_HANDLE Handle) {
  for (const EFI_GUID* Protocol : TRY(ProtocolsOn(Handle))) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    auto Name = TRY(Tolerate(GetProtocolDisplayName(*Protocol)));
    if (Name.empty()) continue;
    PrintFormatted(u"%H%s%N\r\n", Name);
    for (const auto& Opener : TRY(OpenersOf(Handle, *Protocol))) TRY(PrintOpener(Opener));
  }
  return {};
}

Result<SHELL_STATUS> CommandOpeninfo(const ParameterPackage& Arguments) {
  StringView Word = Arguments.Operands()[0];
  EFI_HANDLE Handle = TRY(RequireHandle(Word));
  PrintHiiMessage(Text::OpeninfoHandle, TRY(GetIndexOfHandle(Handle)), Handle);
  EFI_STATUS Status = PrintOpeners(Handle).Status();
  if (Status == EFI_SUCCESS || Status == EFI_ABORTED || Status == EFI_OUT_OF_RESOURCES) return ToShellStatus(Status);
  return Fail(SHELL_NOT_FOUND, Text::HandleNotFound, Word);
}

}  // namespace

extern const COMMAND OpeninfoCommand{
    .Name = u"openinfo",
    .Handler = CommandOpeninfo,
    .Manual = Text::OpeninfoManual,
    .MinOperands = 1,
    .MaxOperands = 1,
};

// stall: waits for a number of microseconds.
#include "platform/base/firmware.h"
#include "shell/commands/scripting/set.h"
#include "shell/lib/text/numbers.h"

namespace {

Result<SHELL_STATUS> CommandStall(const ParameterPackage& Arguments) {
  StringView Typed = Arguments.Operands()[0];
  auto Microseconds = ConvertPlainNumber(Typed);
  if (!Microseconds) return Refuse(Text::InvalidArgument, Typed);
  if (Failed(BootServices->Stall(*Microseconds))) return Fail(SHELL_DEVICE_ERROR, Text::StallFailed);
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND StallCommand{
    .Name = u"stall",
    .Handler = CommandStall,
    .Manual = Text::StallManual,
    .MinOperands = 1,
    .MaxOperands = 1,
    .SetsLastError = false,
};

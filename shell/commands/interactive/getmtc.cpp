// getmtc: prints the next value of the firmware's monotonic counter.
#include "platform/base/firmware.h"
#include "shell/commands/interactive/set.h"

namespace {

Result<SHELL_STATUS> CommandGetMtc(const ParameterPackage&) {
  uint64_t Count = 0;
  EFI_STATUS Status = BootServices->GetNextMonotonicCount(&Count);
  if (Failed(Status)) return Status == EFI_SECURITY_VIOLATION ? SHELL_SECURITY_VIOLATION : SHELL_DEVICE_ERROR;
  auto Line = TRY(Format(TRY(TextOf(Text::GetMtcCount)), Count));
  for (char16_t& Digit : Line) Digit = ToLower(Digit);
  WriteToStandardOutput(Line);
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND GetMtcCommand{
    .Name = u"getmtc",
    .Handler = CommandGetMtc,
    .Manual = Text::GetmtcManual,
    .MaxOperands = 0,
};

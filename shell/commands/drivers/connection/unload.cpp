// unload: removes a loaded image from memory.
#include "platform/base/firmware.h"
#include "platform/uefi/image.h"
#include "shell/commands/drivers/arguments.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/protocols/protocol_names.h"
#include "shell/lib/text/prompt.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-n"}, {u"-v"}, {u"-verbose"}};

Result<SHELL_STATUS> CommandUnload(const ParameterPackage& Arguments) {
  EFI_HANDLE Image = TRY(RequireHandle(Arguments.Operands()[0]));
  size_t Index = TRY(GetIndexOfHandle(Image));
  if (Arguments.IsOptionPresent(u"-v") || Arguments.IsOptionPresent(u"-verbose")) {
    auto Details = TRY(DumpProtocolInfo(Image, EFI_LOADED_IMAGE_PROTOCOL::Guid, /*Verbose=*/true));
    if (!Details.empty()) PrintFormatted(u"%s\r\n", Details);
  }

  if (!Arguments.IsOptionPresent(u"-n")) {
    PrintHiiMessage(Text::UnloadQuestion, Index);
    auto Answer = PromptUser(PROMPT_KIND::YesNo);
    if (!Answer || *Answer != PROMPT_ANSWER::Yes) return SummarizeStatus(Answer.Status());
  }
  EFI_STATUS Status = BootServices->UnloadImage(Image);
  PrintHiiMessage(Text::HandleResult, u"Unload", Index, Status);
  return SummarizeStatus(Status);
}

}  // namespace

extern const COMMAND UnloadCommand{
    .Name = u"unload",
    .Handler = CommandUnload,
    .Manual = Text::UnloadManual,
    .Options = Options,
    .MinOperands = 1,
    .MaxOperands = 1,
};

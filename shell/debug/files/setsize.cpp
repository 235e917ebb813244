// setsize: cuts or extends files.
#include "shell/debug/set.h"
#include "shell/lib/files/files.h"
#include "shell/lib/text/numbers.h"

namespace {

Result<> Resize(const File& Opened, uint64_t Size) {
  auto Info = TRY(Opened.Info());
  Info->FileSize = Size;
  return Opened.SetInfo(*Info);
}

Result<SHELL_STATUS> CommandSetsize(const ParameterPackage& Arguments) {
  auto Size = ConvertPlainNumber(Arguments.Operands()[0]);
  if (!Size) return Refuse(Text::SetsizeBadSize);
  for (StringView Name : Arguments.Operands().subspan(1)) {
    auto Opened = OpenFileByPathText(Name, OpenToWrite);
    if (Opened.Status() == EFI_NOT_FOUND) Opened = OpenFileByPathText(Name, OpenToCreate);
    if (!Opened) return Refuse(Text::CannotOpenFile, Name);
    auto Resized = Resize(*Opened, *Size);
    if (Resized.Status() == EFI_VOLUME_FULL) return Fail(SHELL_VOLUME_FULL, Text::SetsizeVolumeFull);
    if (!Resized) return Refuse(Text::SetsizeFailed, Name);
    PrintHiiMessage(Text::SetsizeDone, Name);
  }
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND SetsizeCommand{
    .Name = u"setsize",
    .Handler = CommandSetsize,
    .Manual = Text::SetsizeManual,
    .MinOperands = 2,
};

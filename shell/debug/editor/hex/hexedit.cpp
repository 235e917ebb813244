// hexedit: the full-screen editor of the bytes of a file, a disk or memory.
#include "platform/base/protocol.h"
#include "shell/debug/editor/files.h"
#include "shell/debug/editor/hex/hex_editor.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/text/numbers.h"

namespace {

using Operands = std::span<const StringView>;

constexpr COMMAND_OPTION Options[] = {{u"-f"}, {u"-d"}, {u"-m"}};

Result<> CheckCount(Operands Words, size_t Count) {
  if (Words.size() == Count) return {};
  return Refuse(Words.size() < Count ? Text::TooFewArguments : Text::TooManyArguments);
}

// The last two words are the numbers.
Result<IMAGE_SOURCE> ParseRange(IMAGE_KIND Kind, StringView Flag, Operands Words) {
  const bool HasName = Kind == IMAGE_KIND::Disk;
  TRY(CheckCount(Words, HasName ? 3 : 2));
  auto Start = ConvertPlainNumber(Words.last(2)[0]);
  auto Count = ConvertPlainNumber(Words.last(2)[1]);
  if (!Start || !Count) return Refuse(Text::MissingFlagValue, Flag);
  return IMAGE_SOURCE{Kind, HasName ? Words[0] : StringView{}, *Start, *Count};
}

Result<> RequireCurrentDirectory(SHELL_STATUS Otherwise) {
  EFI_STATUS Status = QueryCurrentDirectory().Status();
  return Status == EFI_NOT_FOUND ? Fail(Otherwise, Text::NoCurrentDirectory) : Status;
}

// NewName holds the name of a file that the user did not name.
Result<IMAGE_SOURCE> ChooseSource(const ParameterPackage& Arguments, String& NewName) {
  Operands Words = Arguments.Operands();
  if (Arguments.IsOptionPresent(u"-d")) return ParseRange(IMAGE_KIND::Disk, u"-d", Words);
  if (!Arguments.IsOptionPresent(u"-f")) {
    if (Arguments.IsOptionPresent(u"-m")) return ParseRange(IMAGE_KIND::Memory, u"-m", Words);
    if (Words.empty()) {
      TRY(RequireCurrentDirectory(SHELL_NOT_FOUND));
      NewName = TRY(MakeNewFileName(u"bin"));
      return IMAGE_SOURCE{IMAGE_KIND::File, NewName};
    }
  }
  TRY(CheckCount(Words, 1));
  if (!CheckEditorFileName(Words[0])) return Refuse(Text::InvalidArgument, Words[0]);
  TRY(RequireCurrentDirectory(SHELL_INVALID_PARAMETER));
  return IMAGE_SOURCE{IMAGE_KIND::File, Words[0]};
}

Result<> RunHexEditor(const IMAGE_SOURCE& Source, StatusBar& Status) {
  auto CpuIo = LocateProtocol<EFI_CPU_IO2_PROTOCOL>();
  if (!CpuIo) PrintHiiMessage(Text::HexBufferImageFailed);
  HexEditor Session{Status, OrEmpty(CpuIo)};
  if (Result<> Opened = CpuIo ? Session.Open(Text::HexStatusBarFailed) : CpuIo.error(); !Opened) {
    PrintHiiMessage(Text::HexInitializationFailed);
    return Opened;
  }
  TRY(Session.LoadHexBufferImage(Source, /*Quiet=*/false));
  return Session.Run();
}

Result<SHELL_STATUS> CommandHexedit(const ParameterPackage& Arguments) {
  String NewName;
  StatusBar Status;
  auto Outcome = RunHexEditor(TRY(ChooseSource(Arguments, NewName)), Status);
  if (Outcome) return SHELL_SUCCESS;
  ReportEditorFailure(Outcome.error(), Status, Text::HexFailed, Text::HexUnknownError);
  return SHELL_UNSUPPORTED;
}

}  // namespace

extern const COMMAND HexeditCommand{
    .Name = u"hexedit", .Handler = CommandHexedit, .Manual = Text::HexeditManual, .Options = Options};

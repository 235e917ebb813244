// eficompress and efidecompress: from one file to another, which stays as it was until the new content is whole.
#include "shell/debug/compression/compressor.h"
#include "shell/debug/set.h"
#include "shell/lib/files/path.h"
#include "shell/lib/files/replace_file.h"

namespace {

Result<ShellFile> OpenInput(StringView Input, StringView Output) {
  auto Path = FindFileInSearchPath(Input);
  if (Path.Status() == EFI_NOT_FOUND) return Fail(SHELL_NOT_FOUND, Text::FileNotFound, Input);
  TRY(Path.Status());
  if (CheckPathIsDirectory(Output)) return Refuse(Text::DirectoryNotPermitted, Output);
  auto Opened = OpenFileByPathText(*Path);
  if (!Opened) return Fail(SHELL_NOT_FOUND, Text::CannotOpenFile, Input);
  return Opened;
}

// Closes the input, as it may be the output too.
Result<Bytes> ReadInput(ShellFile Input) { return Input.ReadAll(); }

SHELL_STATUS ReportFailure(MESSAGE Message, EFI_STATUS Status) {
  PrintHiiMessage(Message, Status);
  return Status == EFI_OUT_OF_RESOURCES ? SHELL_OUT_OF_RESOURCES : SHELL_DEVICE_ERROR;
}

Result<SHELL_STATUS> WriteOutput(FileReplacement& Output, StringView Name, ByteView Content) {
  if (!Output.Write(Content) || !Output.Commit()) return Fail(SHELL_DEVICE_ERROR, Text::WriteFileError, Name);
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> CommandEficompress(const ParameterPackage& Arguments) {
  StringView OutputName = Arguments.Operands()[1];
  auto Original = ReadInput(TRY(OpenInput(Arguments.Operands()[0], OutputName)));
  if (!Original) return ReportFailure(Text::CannotCompress, Original.Status());
  auto Output = FileReplacement::Begin(OutputName);
  if (!Output) return Fail(SHELL_NOT_FOUND, Text::CannotOpenFile, OutputName);
  auto Compressed = CompressToUefiFormat(*Original);
  if (!Compressed) return ReportFailure(Text::CannotCompress, Compressed.Status());
  return WriteOutput(*Output, OutputName, *Compressed);
}

// An empty original is a stream too: a block of no symbols.
Result<> CheckCompressed(const Result<Bytes>& Input) {
  TRY(Input.Status());
  return QueryDecompressedSize(*Input).Status();
}

Result<SHELL_STATUS> CommandEfidecompress(const ParameterPackage& Arguments) {
  StringView InputName = Arguments.Operands()[0];
  StringView OutputName = Arguments.Operands()[1];
  auto Compressed = ReadInput(TRY(OpenInput(InputName, OutputName)));
  if (auto Checked = CheckCompressed(Compressed); !Checked) {
    PrintHiiMessage(Text::NotCompressed, InputName);
    return ReportFailure(Text::CannotDecompress, Checked.Status());
  }
  auto Output = FileReplacement::Begin(OutputName);
  if (!Output) {
    PrintHiiMessage(Text::CannotOpenDecompressed, OutputName, Output.Status());
    return ReportFailure(Text::CannotDecompress, Output.Status());
  }
  auto Original = DecompressUefiFormat(*Compressed);
  if (!Original) return ReportFailure(Text::CannotDecompress, Original.Status());
  return WriteOutput(*Output, OutputName, *Original);
}

}  // namespace

extern const COMMAND EficompressCommand{
    .Name = u"eficompress",
    .Handler = CommandEficompress,
    .Manual = Text::EficompressManual,
    .MinOperands = 2,
    .MaxOperands = 2,
};

extern const COMMAND EfidecompressCommand{
    .Name = u"efidecompress",
    .Handler = CommandEfidecompress,
    .Manual = Text::EfidecompressManual,
    .MinOperands = 2,
    .MaxOperands = 2,
};

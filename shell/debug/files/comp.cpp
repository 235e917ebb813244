// comp: reports the stretches in which two files differ.
#include <algorithm>

#include "shell/debug/arguments.h"
#include "shell/debug/set.h"
#include "shell/lib/files/files.h"
#include "shell/lib/files/path.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/text/numbers.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-n", OPTION_VALUE}, {u"-s", OPTION_VALUE}};
constexpr uint64_t DefaultDifferences = 10;
constexpr uint64_t DefaultBytesShown = 4;

// A file that is read through a window.
class ComparedFile {
 public:
  static Result<ComparedFile> Open(StringView Typed) {
    constexpr size_t WindowSize = 128 << 10;
    auto Path = FindFileInSearchPath(Typed);
    if (Path.Status() == EFI_NOT_FOUND) return Fail(SHELL_NOT_FOUND, Text::FileNotFound, Typed);
    ComparedFile Compared{TRY(Path)};
    auto Opened = OpenFileByPathText(Compared.Name);
    if (!Opened) return Fail(SHELL_NOT_FOUND, Text::CannotOpenFile, Typed);
    Compared.Opened = std::move(*Opened);
    Compared.Size = TRY(QueryOpenFileSize(Compared.Opened));
    Compared.Buffer = TRY(Bytes::OfSize(WindowSize));
    return Compared;
  }

  // Some of the bytes from a position on; none at the end of the file.
  Result<ByteView> From(uint64_t Position) {
    if (Position >= Size) return ByteView{};
    if (Position < WindowStart || Position - WindowStart >= Filled) {
      WindowStart = Position;
      Filled = Opened.SetPosition(Position) ? OrEmpty(Opened.Read(Buffer)) : 0;
      if (Filled == 0) return Fail(SHELL_DEVICE_ERROR, Text::ReadFileError, Name);
    }
    return ByteView{Buffer}.first(Filled).subspan(Position - WindowStart);
  }

  String Name;
  uint64_t Size = 0;

 private:
  explicit ComparedFile(String Name) : Name(std::move(Name)) {}

  ShellFile Opened;
  Bytes Buffer;
  uint64_t WindowStart = 0;
  size_t Filled = 0;
};

// The first position from Position on where the files agree, or where they differ; at most the shorter one's end.
Result<uint64_t> Seek(ComparedFile& First, ComparedFile& Second, uint64_t Position, bool Agreement) {
  constexpr size_t Stride = 4096;
  while (!IsExecutionBreakRequested()) {
    ByteView Left = TRY(First.From(Position));
    ByteView Right = TRY(Second.From(Position));
    size_t Length = std::min(Left.size(), Right.size());
    size_t Index = 0;
    while (!Agreement && Index + Stride <= Length &&
           EqualBytes(Left.subspan(Index, Stride), Right.subspan(Index, Stride)))
      Index += Stride;
    while (Index < Length && (Left[Index] == Right[Index]) != Agreement) ++Index;
    Position += Index;
    if (Index < Length || Length == 0) return Position;
  }
  return EFI_ABORTED;
}

Result<> PrintCompDifference(ComparedFile& Compared, StringView Label, uint64_t Position, uint64_t BytesShown) {
  String Line;
  String Characters;
  for (uint64_t Offset = 0; Offset < BytesShown; ++Offset) {
    ByteView Rest = TRY(Compared.From(Position + Offset));
    if (Rest.empty()) break;
    TRY(AppendFormat(Line, " %02x", Rest[0]));
    TRY(Characters.Append(Rest[0] >= ' ' && Rest[0] <= '~' ? Rest[0] : u'.'));
  }
  TRY(AppendFormat(Line, "%a    *%s*\r\n", Characters.size() < BytesShown ? " <EOF>" : "", Characters));
  PrintFormatted("%s: %s\r\n  %08x:", Label, Compared.Name, Position + 1);
  return WriteToStandardOutput(Line);
}

Result<uint64_t> ReadCount(const ParameterPackage& Arguments, StringView Option, uint64_t Default, bool AllowAll) {
  auto Value = TRY(ValueOfOption(Arguments, Option));
  if (!Value) return Default;
  if (AllowAll && IsSameTextIgnoringCase(*Value, u"all")) return UINT64_MAX;
  uint64_t Count = OrEmpty(ConvertPlainNumber(*Value));
  if (Count == 0) return Refuse(Text::BadFlagValue, *Value, Option);
  return Count;
}

Result<SHELL_STATUS> CommandComp(const ParameterPackage& Arguments) {
  auto OpenedFirst = ComparedFile::Open(Arguments.Operands()[0]);
  auto OpenedSecond = ComparedFile::Open(Arguments.Operands()[1]);
  ComparedFile First = TRY(OpenedFirst);
  ComparedFile Second = TRY(OpenedSecond);
  auto [Shorter, Longer] = std::minmax(First.Size, Second.Size);
  uint64_t Limit = TRY(ReadCount(Arguments, u"-n", DefaultDifferences, true));
  // Past the longer file's end there is nothing to show, so neither is there an end to mark.
  uint64_t BytesShown = std::min(TRY(ReadCount(Arguments, u"-s", DefaultBytesShown, false)), Longer);

  uint64_t Reported = 0;
  for (uint64_t Position = 0; Reported < Limit;) {
    Position = TRY(Seek(First, Second, Position, false));
    if (Position >= Longer) break;
    PrintHiiMessage(Text::CompDifference, ++Reported);
    TRY(PrintCompDifference(First, u"File1", Position, BytesShown));
    TRY(PrintCompDifference(Second, u"File2", Position, BytesShown));
    Position = TRY(Seek(First, Second, Position, true));
    if (Position >= Shorter) break;
  }
  PrintHiiMessage(Reported ? Text::CompDifferent : Text::CompEqual);
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND CompCommand{
    .Name = u"comp",
    .Handler = CommandComp,
    .Manual = Text::CompManual,
    .Options = Options,
    .MinOperands = 2,
    .MaxOperands = 2,
};

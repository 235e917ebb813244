// parse: prints one column of one table of standard-format output (UEFI Shell 2.2, appendix D).
#include "shell/commands/basic/set.h"
#include "shell/lib/files/files.h"
#include "shell/lib/files/line_reader.h"
#include "shell/lib/text/numbers.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-i", OPTION_VALUE}, {u"-s", OPTION_VALUE}};

constexpr StringView HeaderStart = u"ShellCommand,";
constexpr StringView FieldStart = u",\"";

struct SOURCE {
  ShellFile Opened;
  bool IsStream = false;
  bool IsUnmarked = false;  // UCS-2 without a byte-order mark, as "<a" makes of an ASCII file
};

// All numbers count from 1.
struct QUERY {
  StringView Table;
  size_t Column;
  std::optional<size_t> Instance;  // none for all
  size_t Output;
};

// Fails unless standard input is a pipe or a file with something in it: the console has no position.
Result<SOURCE> OpenStream() {
  auto Input = TRY(OpenFileByPathText(u">i"));
  uint64_t Position = 0;
  char16_t First = 0;
  TRY(Input.Get()->GetPosition(Input.Get(), &Position));
  size_t Size = TRY(Input.Read(WritableBytesOf(First)));
  TRY(Input.SetPosition(Position));
  if (Size < sizeof First) return EFI_END_OF_FILE;
  return SOURCE{.Opened = std::move(Input), .IsStream = true, .IsUnmarked = First <= UINT8_MAX};
}

Result<SOURCE> OpenNamedFile(StringView Name) {
  auto Opened = OpenFileByPathText(Name);
  if (!Opened) return Fail(SHELL_NOT_FOUND, Text::CannotOpenFile, Name);
  if (TestDirectoryHandle(*Opened)) return Fail(SHELL_NOT_FOUND, Text::ParseNotAFile, Name);
  return SOURCE{.Opened = std::move(*Opened)};
}

// With its quotes; none where the record is too short.
std::optional<StringView> FindColumn(StringView Record, size_t Column) {
  for (size_t Passed = 1; Passed < Column; ++Passed) {
    size_t Comma = Record.find(FieldStart);
    if (Comma == NotFound) return std::nullopt;
    Record.remove_prefix(Comma + 1);
  }
  return Record.substr(0, Record.find(FieldStart));
}

Result<String> UnquoteField(StringView Field) {
  Field = TrimStart(Field, u" ");
  if (Field.starts_with(u'"')) Field.remove_prefix(1);
  if (Field.ends_with(u'"')) Field.remove_suffix(1);
  String Value;
  for (; !Field.empty(); Field.remove_prefix(1)) {
    if (Field.starts_with(u"^^") || Field.starts_with(u"^\"")) Field.remove_prefix(1);
    TRY(Value.Append(Field.front()));
  }
  return Value;
}

Result<> PrintColumn(StringView Record, size_t Column) {
  if (Column == 0) return Refuse(Text::MissingFlagValue, u"Column Index");
  if (auto Field = FindColumn(Record, Column)) PrintFormatted("%s\r\n", TRY(UnquoteField(*Field)));
  return {};
}

// EFI_END_OF_FILE where the source ends before the wanted output does.
Result<> PrintMatchingRecords(const SOURCE& Source, const QUERY& Query) {
  LineReader Reader{Source.Opened, Source.IsUnmarked};
  size_t Output = 0;
  size_t Instance = 0;
  while (!IsExecutionBreakRequested()) {
    auto Line = TRY(Reader.FetchLineFromFile());
    bool IsHeader = Line.View().starts_with(HeaderStart);
    if (Output < Query.Output) {
      if (Line.empty() && Source.IsStream) return {};
      Output += IsHeader;
    } else if (IsHeader || Line.empty()) {
      return {};
    } else if (Line.View().starts_with(Query.Table)) {
      ++Instance;
      if (!Query.Instance || Query.Instance == Instance) TRY(PrintColumn(Line, Query.Column));
    }
  }
  return EFI_ABORTED;
}

std::optional<size_t> GetOptionNumber(const ParameterPackage& Arguments, StringView Option) {
  auto Value = Arguments.GetOptionValue(Option);
  return Value ? std::optional{GetNumberFromText(*Value)} : std::nullopt;
}

Result<SHELL_STATUS> CommandParse(const ParameterPackage& Arguments) {
  auto Stream = OpenStream();
  auto Operands = Arguments.Operands();
  size_t Expected = Stream ? 2 : 3;
  if (Operands.size() < Expected) return Refuse(Text::TooFewArguments);
  if (Operands.size() > Expected) return Refuse(Text::TooManyArguments);

  QUERY Query{.Table = Operands.last(2)[0],
              .Column = GetNumberFromText(Operands.back()),
              .Instance = GetOptionNumber(Arguments, u"-i"),
              .Output = GetOptionNumber(Arguments, u"-s").value_or(1)};
  SOURCE Source = Stream ? std::move(*Stream) : TRY(OpenNamedFile(Operands[0]));
  EFI_STATUS Status = PrintMatchingRecords(Source, Query).Status();
  return Status == EFI_END_OF_FILE ? SHELL_SUCCESS : ToShellStatus(Status);
}

}  // namespace

extern const COMMAND ParseCommand{
    .Name = u"parse",
    .Handler = CommandParse,
    .Manual = Text::ParseManual,
    .Options = Options,
};

// vol: shows a volume's label and space, and sets or clears the label.
#include "shell/commands/basic/files/entries.h"
#include "shell/lib/files/mappings.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-d"}, {u"-n", OPTION_VALUE}};
constexpr size_t MaxLabelLength = 11;
constexpr StringView RefusedInLabels = u"%^*+=[]|:;\"<>?/ ";

Result<String> RootPathOf(std::optional<StringView> Operand) {
  auto Path = Operand ? String::From(*Operand) : QueryCurrentDirectory();
  if (Path.Status() == EFI_NOT_FOUND) return Fail(SHELL_NOT_FOUND, Text::NoCurrentDirectory);
  TRY(Path.Status());
  return Concatenate({Path->View().substr(0, Path->View().find_first_of(u":\\")), u":\\"});
}

// None where the label is to stay.
Result<std::optional<StringView>> ParseNewLabel(const ParameterPackage& Arguments) {
  bool Deletes = Arguments.IsOptionPresent(u"-d");
  if (!Arguments.IsOptionPresent(u"-n")) return Deletes ? std::optional{StringView{}} : std::nullopt;
  if (Deletes) return Refuse(Text::FlagsConflict, u"-d", u"-n");
  auto Label = Arguments.GetOptionValue(u"-n");
  if (!Label) return Refuse(Text::MissingFlagValue, u"-n");
  if (Label->size() > MaxLabelLength) return Refuse(Text::BadFlagValue, *Label, u"-n");
  if (Label->find_first_of(RefusedInLabels) != NotFound) return Refuse(Text::InvalidArgument, *Label);
  return Label;
}

Result<> WriteLabel(const File& Root, StringView Label) {
  auto Record = TRY(Root.ReadInformation(EFI_FILE_SYSTEM_INFO::Guid));
  TRY(Record.Resize(SIZE_OF_EFI_FILE_SYSTEM_INFO));
  TRY(AppendText(Record, Label));
  uint64_t Size = Record.size();
  CopyBytes(Record, BytesOf(Size));
  return Root.Get()->SetInfo(Root.Get(), &EFI_FILE_SYSTEM_INFO::Guid, Size, Record.data());
}

Result<> ShowAndLabelVolume(const ParameterPackage& Arguments) {
  auto Path = TRY(RootPathOf(Arguments.GetPositionalParameter(1)));
  auto Label = TRY(ParseNewLabel(Arguments));
  auto Root = OpenFileByPathText(Path, Label ? OpenToWrite : OpenToRead);
  if (!Root) return Fail(SHELL_ACCESS_DENIED, Text::CannotOpenFile, Path);

  auto Written = Label ? WriteLabel(*Root, *Label) : EFI_SUCCESS;
  if (Written.Status() == EFI_OUT_OF_RESOURCES) return Written;
  if (!Written) Written = Fail(SHELL_ACCESS_DENIED, Text::FileAccessError, Path);

  auto Volume = QueryVolume(*Root);
  if (!Volume) return Written ? Fail(SHELL_ACCESS_DENIED, Text::FileAccessError, Path) : Written;
  MoveCursorToLineStart();
  PrintHiiMessage(Text::VolFacts, Volume->Label, Volume->ReadOnly ? "r" : "rw", Volume->VolumeSize, Volume->FreeSpace,
                  Volume->BlockSize);
  return Written;
}

Result<SHELL_STATUS> CommandVol(const ParameterPackage& Arguments) {
  return ConcludeCommand(ShowAndLabelVolume(Arguments));
}

}  // namespace

extern const COMMAND VolCommand{
    .Name = u"vol",
    .Handler = CommandVol,
    .Manual = Text::VolManual,
    .Options = Options,
    .MaxOperands = 1,
};

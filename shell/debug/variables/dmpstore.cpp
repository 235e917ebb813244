// dmpstore: lists, deletes, saves or loads the firmware's variables.
#include "shell/debug/arguments.h"
#include "shell/debug/variables/common.h"
#include "shell/debug/variables/variable_file.h"
#include "shell/lib/files/path.h"
#include "shell/lib/files/replace_file.h"
#include "shell/lib/protocols/protocol_names.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/text/hex_dump.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-d"},   {u"-l", OPTION_VALUE},    {u"-s", OPTION_VALUE},
                                      {u"-all"}, {u"-guid", OPTION_VALUE}, {u"-sfo"}};

constexpr size_t DumpIndent = 2;

struct ATTRIBUTE_NAME {
  uint32_t Bits;  // any of them
  StringView Name;
};

constexpr ATTRIBUTE_NAME AttributeNames[] = {
    {EFI_VARIABLE_NON_VOLATILE, u"NV"},
    {EFI_VARIABLE_RUNTIME_ACCESS, u"RT"},
    {EFI_VARIABLE_RUNTIME_ACCESS | EFI_VARIABLE_BOOTSERVICE_ACCESS, u"BS"},  // runtime access implies it
    {EFI_VARIABLE_HARDWARE_ERROR_RECORD, u"HR"},
    {EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS, u"AW"},
    {EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, u"AT"},
};

Result<String> FormatVariableAttributes(uint32_t Attributes) {
  String Names;
  for (auto [Bits, Name] : AttributeNames)
    if (Attributes & Bits) TRY(AppendFormat(Names, Names.empty() ? u"%s" : u"+%s", Name));
  if (Names.empty()) TRY(Names.Append(u"Invalid"));
  return Names;
}

// Which variables are meant, and how they are told of.
struct SELECTION {
  std::optional<StringView> Pattern;
  std::optional<EFI_GUID> Vendor;
  bool StandardFormat;

  Result<bool> Includes(StringView Name, const EFI_GUID& ItsVendor) const {
    if (Vendor && *Vendor != ItsVendor) return false;
    return Pattern ? MatchesPattern(Name, *Pattern) : true;
  }
};

EFI_STATUS ReportNoMatch(const SELECTION& Wanted) {
  const auto& [Pattern, Vendor, StandardFormat] = Wanted;
  if (Pattern && Vendor) {
    Report(Text::DmpstoreNoMatchOfBoth, *Vendor, *Pattern);
  } else if (StandardFormat) {
    Vendor ? PrintHiiMessage(Text::DmpstoreVendorRecord, u"", *Vendor)
           : PrintHiiMessage(Text::DmpstoreNameRecord, Pattern.value_or(u""));
  } else if (Pattern) {
    Report(Text::DmpstoreNoMatchOfName, *Pattern);
  } else if (Vendor) {
    Report(Text::DmpstoreNoMatchOfVendor, *Vendor);
  } else {
    Report(Text::DmpstoreNoMatch);
  }
  return EFI_NOT_FOUND;
}

// What the store's refusal of one variable means for the command.
Result<> JudgeStoreStatus(EFI_STATUS Status) {
  bool PassesOn = !Failed(Status) || Status == EFI_DEVICE_ERROR || Status == EFI_SECURITY_VIOLATION;
  return PassesOn ? Status : EFI_NOT_READY;
}

// One variable that fails does not hold up the others, and the command ends with the first such failure.
void KeepFirstFailure(Result<>& Overall, Result<> Outcome) {
  if (Overall) Overall = Outcome;
}

// In the reverse of the store's order.
Result<Vector<VARIABLE_NAME>> FindMatchingVariables(const SELECTION& Wanted) {
  auto All = ListVariables();
  if (!All) return All.error() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_DEVICE_ERROR;
  Vector<VARIABLE_NAME> Matches;
  while (!All->empty())
    if (auto Last = All->TakeLast(); TRY(Wanted.Includes(Last.Name, Last.Vendor))) TRY(Matches.Append(std::move(Last)));
  return Matches;
}

Result<VARIABLE_RECORD> ReadStoredVariable(VARIABLE_NAME Key) {
  uint32_t Attributes = 0;
  auto Data = ReadVariable(Key.Name, Key.Vendor, &Attributes);
  if (Data.Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
  TRY(JudgeStoreStatus(Data.Status()));
  return VARIABLE_RECORD{std::move(Key.Name), Key.Vendor, Attributes, std::move(*Data)};
}

Result<> WalkMatchingVariables(const SELECTION& Wanted, auto Handle) {
  auto Matches = TRY(FindMatchingVariables(Wanted));
  if (Matches.empty()) return ReportNoMatch(Wanted);
  Result<> Overall;
  for (auto& Key : Matches) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    auto Variable = ReadStoredVariable(std::move(Key));
    KeepFirstFailure(Overall, Variable ? Handle(*Variable) : Variable.error());
  }
  return Overall;
}

Result<> PrintHeading(const VARIABLE_RECORD& Variable, StringView VendorName = {}) {
  auto Attributes = TRY(FormatVariableAttributes(Variable.Attributes));
  if (VendorName.empty()) {
    PrintHiiMessage(Text::DmpstoreHeading, Attributes, Variable.Vendor, Variable.Name, Variable.Data.size());
  } else {
    PrintHiiMessage(Text::DmpstoreNamedHeading, Attributes, VendorName, Variable.Name, Variable.Data.size());
  }
  return {};
}

Result<> ShowVariable(const VARIABLE_RECORD& Variable, bool StandardFormat) {
  const auto& [Name, Vendor, Attributes, Data] = Variable;
  if (StandardFormat)
    return PrintUncut(Text::DmpstoreRecord, Name, Vendor, Attributes, Data.size(), TRY(FormatHexBytes(Data)));
  TRY(PrintHeading(Variable, OrEmpty(GetProtocolDisplayName(Vendor))));
  PrintHexDump(DumpIndent, 0, Data);
  return {};
}

Result<> RemoveVariable(const VARIABLE_RECORD& Variable, bool StandardFormat) {
  EFI_STATUS Status = WriteVariable(Variable.Name, Variable.Vendor, Variable.Attributes, {}).Status();
  if (!StandardFormat) {
    PrintHiiMessage(Text::DmpstoreDeleted, Variable.Vendor, Variable.Name, Status);
  } else if (!Failed(Status)) {
    PrintHiiMessage(Text::DmpstoreVendorRecord, Variable.Name, Variable.Vendor);
  }
  return JudgeStoreStatus(Status);
}

// An old file gives way only when every variable has been read and written.
Result<> SaveVariables(const SELECTION& Wanted, StringView Path) {
  if (CheckPathIsDirectory(Path)) return Refuse(Text::DmpstoreIsDirectory, Path);
  auto Output = FileReplacement::Begin(Path);
  if (!Output) return Refuse(Text::CannotOpenFile, Path);
  PrintHiiMessage(Text::DmpstoreSaving, Path);

  Bytes Content;
  TRY(WalkMatchingVariables(Wanted, [&](const VARIABLE_RECORD& Variable) -> Result<> {
    TRY(PrintHeading(Variable));
    return Content.AppendAll(TRY(EncodeVariableRecord(Variable)));
  }));
  auto Written = Output->Write(Content);
  if (Written) Written = Output->Commit();
  if (Written.Status() == EFI_ACCESS_DENIED) return Refuse(Text::DmpstoreCannotDelete, Path);
  if (!Written) return Fail(SHELL_DEVICE_ERROR, Text::WriteFileError, Path);
  return {};
}

Result<Vector<VARIABLE_RECORD>> ReadVariableFile(StringView Path) {
  auto Input = OpenFileByPathText(Path);
  if (!Input) return Refuse(Text::CannotOpenFile, Path);
  auto Info = Input->Info();
  if (!Info) return Fail(SHELL_DEVICE_ERROR, Text::CannotOpenFile, Path);
  if (Info->IsDirectory()) return Refuse(Text::DmpstoreIsDirectory, Path);
  PrintHiiMessage(Text::DmpstoreLoading, Path);

  auto Content = Input->ReadAll();
  auto Variables = Content ? ParseVariableFile(*Content) : Content.error();
  if (Variables || Variables.error() == EFI_OUT_OF_RESOURCES) return Variables;
  return Fail(SHELL_VOLUME_CORRUPTED, Text::DmpstoreBadFile);
}

Result<> LoadVariables(const SELECTION& Wanted, StringView Path) {
  Result<> Overall;
  bool AnyMatched = false;
  for (const auto& Variable : TRY(ReadVariableFile(Path))) {
    if (!TRY(Wanted.Includes(Variable.Name, Variable.Vendor))) continue;
    AnyMatched = true;
    TRY(PrintHeading(Variable));
    auto Written = WriteVariable(Variable.Name, Variable.Vendor, Variable.Attributes, Variable.Data);
    if (!Written) Report(Text::DmpstoreNotSet, Variable.Name, Written.error());
    KeepFirstFailure(Overall, JudgeStoreStatus(Written.Status()));
  }
  return AnyMatched ? Overall : ReportNoMatch(Wanted);
}

Result<> CheckConflicts(const ParameterPackage& Arguments) {
  auto Has = [&](StringView Option) { return Arguments.IsOptionPresent(Option); };
  if (Has(u"-all") && Has(u"-guid")) return Refuse(Text::FlagsConflict, u"-all", u"-guid");
  if (Has(u"-l") && Has(u"-s")) return Refuse(Text::FlagsConflict, u"-l", u"-s");
  for (StringView Other : {u"-d", u"-sfo"})
    if ((Has(u"-l") || Has(u"-s")) && Has(Other)) return Refuse(Text::FlagsConflict, u"-l or -s", Other);
  return {};
}

Result<> ProcessVariables(const ParameterPackage& Arguments) {
  TRY(CheckConflicts(Arguments));
  SELECTION Wanted{.Pattern = Arguments.GetPositionalParameter(1),
                   .StandardFormat = Arguments.IsOptionPresent(u"-sfo")};
  if (!Arguments.IsOptionPresent(u"-all")) Wanted.Vendor = TRY(ParseVendorOption(Arguments));
  if (auto Path = TRY(ValueOfOption(Arguments, u"-s"))) return SaveVariables(Wanted, *Path);
  if (auto Path = TRY(ValueOfOption(Arguments, u"-l"))) return LoadVariables(Wanted, *Path);

  if (Wanted.StandardFormat) Report(Text::StandardFormatHeader);
  auto* Handle = Arguments.IsOptionPresent(u"-d") ? RemoveVariable : ShowVariable;
  return WalkMatchingVariables(Wanted, [&](const auto& Variable) { return Handle(Variable, Wanted.StandardFormat); });
}

Result<SHELL_STATUS> CommandDmpstore(const ParameterPackage& Arguments) {
  EFI_STATUS Status = ProcessVariables(Arguments).Status();
  if (Status == EFI_OUT_OF_RESOURCES) Report(Text::AllocationFailed);
  return ToShellStatus(Status);
}

}  // namespace

extern const COMMAND DmpstoreCommand{
    .Name = u"dmpstore",
    .Handler = CommandDmpstore,
    .Manual = Text::DmpstoreManual,
    .Options = Options,
    .MaxOperands = 1,
};

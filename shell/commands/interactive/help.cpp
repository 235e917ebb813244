// help: lists the commands, or prints the manual pages of those that a topic names.
#include "shell/commands/interactive/set.h"
#include "shell/lib/environment.h"
#include "shell/lib/registry.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/tolerate.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-usage"}, {u"-section", OPTION_VALUE_LIST}, {u"-verbose"}, {u"-v"}};

constexpr StringView EveryCommand = u"*";

struct HELP_REQUEST {
  StringView Topic;
  StringView Sections;   // none for the whole page
  bool Summary = false;  // one line for each command
};

Result<HELP_REQUEST> ReadRequest(const ParameterPackage& Arguments) {
  bool Usage = Arguments.IsOptionPresent(u"-usage");
  bool Verbose = Arguments.IsOptionPresent(u"-verbose") || Arguments.IsOptionPresent(u"-v");
  if (Usage && Verbose && Arguments.IsOptionPresent(u"-section")) return Refuse(Text::HelpOptionsConflict);
  if (Arguments.Operands().size() > 1) return Refuse(Text::TooManyArguments);

  auto Topic = Arguments.GetPositionalParameter(1);
  if (!Topic && Arguments.IsOptionPresent(u"-?")) Topic = u"help";
  if (!Topic) return HELP_REQUEST{EveryCommand, u"NAME", /*Summary=*/true};
  if (auto Sections = Arguments.GetOptionValue(u"-section")) return HELP_REQUEST{*Topic, *Sections};
  if (Usage) return HELP_REQUEST{*Topic, u"NAME,SYNOPSIS"};
  return HELP_REQUEST{*Topic, Verbose ? u"" : u"NAME,SYNOPSIS,OPTIONS,DESCRIPTION,EXAMPLES"};
}

// Chooses the commands that a topic matches as a pattern, or stands for as an alias.
class TopicFilter {
 public:
  static Result<TopicFilter> For(StringView Topic) {
    auto Aliased = TRY(Tolerate(ReadAliasVariable(Topic)));
    return TopicFilter{Topic, std::move(Aliased)};
  }

  Result<bool> Chooses(StringView Name) const {
    if (TRY(MatchesPattern(Name, Topic))) return true;
    return Aliased.empty() ? false : MatchesPattern(Name, Aliased);
  }

 private:
  TopicFilter(StringView Topic, String Aliased) : Topic(Topic), Aliased(std::move(Aliased)) {}

  StringView Topic;
  String Aliased;
};

Result<> InsertNameSorted(Vector<StringView>& Names, StringView Name) {
  if (Name.empty()) return {};
  size_t Place = Names.size();
  while (Place > 0 && CompareStringsIgnoringCase(Names[Place - 1], Name) > 0) --Place;
  return Names.Insert(Place, Name);
}

Result<Vector<StringView>> ListCommandNames() {
  Vector<StringView> Names;
  for (const REGISTERED_COMMAND& BuiltIn : GetCommandList()) TRY(InsertNameSorted(Names, BuiltIn.Command->Name));
  for (const auto* Dynamic : TRY(ListDynamicCommands())) TRY(InsertNameSorted(Names, ViewOf(Dynamic->CommandName)));
  return Names;
}

// Says why a page could not be shown; but lack of memory ends the command.
Result<> ExplainFailure(EFI_STATUS Status, StringView Name) {
  if (Status == EFI_OUT_OF_RESOURCES) return Status;
  PrintHiiMessage(Status == EFI_DEVICE_ERROR ? Text::HelpMalformed : Text::HelpNotFound, Name);
  return {};
}

// For a command whose own page fails, a driver's command of the same name, or of its alias's, may have one.
Result<> ShowDynamicCommandsInstead(StringView Name, const HELP_REQUEST& Request) {
  auto Filter = TRY(TopicFilter::For(Name));
  EFI_STATUS LastFailure = EFI_NOT_FOUND;
  bool Found = false;
  for (const auto* Dynamic : TRY(ListDynamicCommands())) {
    if (IsExecutionBreakRequested()) break;
    StringView Other = ViewOf(Dynamic->CommandName);
    if (!TRY(Filter.Chooses(Other))) continue;
    if (auto Shown = ShowCommandHelp(Other, Request.Sections, Request.Summary)) {
      Found = true;
    } else {
      LastFailure = Shown.Status();
      TRY(ExplainFailure(LastFailure, Other));
    }
  }
  return Found ? Result<>{} : ExplainFailure(LastFailure, Name);
}

// Says whether the topic chose any command.
Result<bool> ShowChosenCommands(const HELP_REQUEST& Request) {
  auto Filter = TRY(TopicFilter::For(Request.Topic));
  bool AnyChosen = false;
  for (StringView Name : TRY(ListCommandNames())) {
    if (!TRY(Filter.Chooses(Name))) continue;
    AnyChosen = true;
    if (IsExecutionBreakRequested()) break;
    auto Shown = ShowCommandHelp(Name, Request.Sections, Request.Summary);
    if (Shown.Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
    if (!Shown) TRY(ShowDynamicCommandsInstead(Name, Request));
  }
  return AnyChosen;
}

Result<SHELL_STATUS> ShowTopic(const HELP_REQUEST& Request) {
  if (IsSameTextIgnoringCase(Request.Topic, u"special")) {
    PrintHiiMessage(Text::HelpSpecialHeading);
    PrintFormatted("%s", TRY(TextOf(Text::HelpSpecialCharacters)));
    return SHELL_SUCCESS;
  }
  if (TRY(ShowChosenCommands(Request))) return SHELL_SUCCESS;

  // What is no command may be a program.
  auto Shown = ShowCommandHelp(Request.Topic, Request.Sections, /*Summary=*/false);
  if (Shown) return SHELL_SUCCESS;
  TRY(ExplainFailure(Shown.Status(), Request.Topic));
  return SHELL_NOT_FOUND;
}

Result<SHELL_STATUS> CommandHelp(const ParameterPackage& Arguments) {
  auto Request = TRY(ReadRequest(Arguments));
  auto Outcome = ShowTopic(Request);
  if (Request.Topic == EveryCommand) PrintHiiMessage(Text::HelpUsage);
  return Outcome;
}

}  // namespace

extern const COMMAND HelpCommand{
    .Name = u"help",
    .Handler = CommandHelp,
    .Manual = Text::HelpManual,
    .Options = Options,
};

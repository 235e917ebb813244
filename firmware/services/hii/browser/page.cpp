// Laying a form out and drawing it.
#include "firmware/services/hii/browser/page.h"

#include <algorithm>

#include "platform/base/format.h"

namespace {

constexpr size_t MarkerColumn = 1;
constexpr size_t PromptColumn = 3;
constexpr size_t ValueGap = 2;
constexpr size_t BannerMargin = 2;
constexpr size_t MaxBannerLines = 6;
constexpr size_t FooterRows = 2;  // a rule and the hints

Result<String> DescribeValue(OpenFormSet& FormSet, const STATEMENT& Statement) {
  ByteView Value = FormSet.ValueOf(Statement);
  switch (Statement.Kind) {
    case EFI_IFR_TEXT_OP: return FormSet.Text(Statement.SecondText);
    case EFI_IFR_CHECKBOX_OP: return String::From(NumberIn(Value) ? u"[X]" : u"[ ]");
    case EFI_IFR_NUMERIC_OP: return Format("[%u]", NumberIn(Value));
    case EFI_IFR_STRING_OP: return Format("[%s]", TRY(TextFromBytes(Value)));
    case EFI_IFR_PASSWORD_OP:
      return String::From((TRY(TextFromBytes(Value)).empty() ? Phrases::PasswordNotSet : Phrases::PasswordSet).Text());
    case EFI_IFR_ONE_OF_OP:
      for (const OPTION& Option : FormSet.Model().OptionsOf(Statement))
        if (Option.Value == NumberIn(Value)) return Format("<%s>", TRY(FormSet.Text(Option.Name)));
      return String::From(u"<?>");
    case EFI_IFR_ORDERED_LIST_OP: {
      String Lines;
      auto Entries = TRY(ChoicesOf(FormSet, Statement));
      for (const CHOICE& Entry : Entries) TRY(AppendFormat(Lines, "<%s>\n", Entry.Name));
      return Lines;
    }
    default: return String{};
  }
}

const PHRASE& MeaningOfEnter(const STATEMENT& Question) {
  if (Question.Kind == EFI_IFR_CHECKBOX_OP) return Phrases::Toggle;
  return Question.UnitSize ? Phrases::Change : Phrases::Select;
}

}  // namespace

Result<Vector<CHOICE>> ChoicesOf(OpenFormSet& FormSet, const STATEMENT& Question) {
  Vector<CHOICE> Choices;
  auto Options = FormSet.Model().OptionsOf(Question);
  if (Question.Kind == EFI_IFR_ONE_OF_OP) {
    for (const OPTION& Option : Options)
      if (!FormSet.IsSuppressed(Option.Condition)) TRY(Choices.Append({TRY(FormSet.Text(Option.Name)), Option.Value}));
    return Choices;
  }

  // A zero ends the list. An entry that no option names is kept, so that reordering loses nothing.
  for (ByteReader Entries{FormSet.ValueOf(Question)};
       uint64_t Value = NumberIn(OrEmpty(Entries.Take(Question.UnitSize)));) {
    auto Option = std::ranges::find(Options, Value, &OPTION::Value);
    TRY(Choices.Append({TRY(Option == Options.end() ? String::From(u"?") : FormSet.Text(Option->Name)), Value}));
  }
  return Choices;
}

Result<> Page::Load() {
  const FORM* Form = FormSet.Model().FindForm(Place.Form);
  if (!Form) return EFI_NOT_FOUND;
  Rows.Clear();
  Questions.Clear();
  size_t Choice = Place.Choice;
  for (const STATEMENT& Statement : Form->Statements) {
    if (FormSet.IsSuppressed(Statement.Condition)) continue;
    auto Prompt = TRY(FormSet.Text(Statement.Question.Header.Prompt));
    TRY(Rows.Append({Statement, std::move(Prompt), TRY(DescribeValue(FormSet, Statement)), 0, 0}));
    if (!Statement.IsQuestion()) continue;
    if (Place.Question && Statement.Question.QuestionId == Place.Question) Choice = Questions.size();
    TRY(Questions.Append(Rows.size() - 1));
  }
  if (!Questions.empty()) Choose(std::min(Choice, Questions.size() - 1));
  return {};
}

void Page::Choose(size_t Choice) {
  Place.Choice = Choice;
  Place.Question = Chosen()->Question.QuestionId;
}

void Page::Move(uint16_t ScanCode) {
  if (!Questions.empty()) Choose(MoveInList(Place.Choice, Questions.size(), BodyHeight, ScanCode));
}

bool Page::HasStoredValues() const {
  return Rows.FindIf([](const ROW& Row) { return Row.Statement.IsStored(); });
}

bool Page::HasDefaults() const {
  return Rows.FindIf([](const ROW& Row) { return Row.Statement.IsStored() && Row.Statement.Default; });
}

Result<> Page::Draw(Canvas& Screen) {
  TRY(Screen.Begin());
  BodyTop = TRY(DrawHeading(Screen)) + 1;
  BodyHeight = Screen.Rows() - FooterRows - BodyTop;
  DividerColumn = Screen.Columns() * 2 / 3;
  LayOut();
  Scroll();
  for (const ROW& Row : Rows)
    if (Row.EndLine > Place.TopLine && Row.FirstLine < Place.TopLine + BodyHeight) DrawRow(Screen, Row);
  TRY(DrawHelp(Screen));
  DrawHints(Screen);
  return {};
}

// The values begin in the middle, unless one side needs room that the other can spare.
void Page::LayOut() {
  size_t Room = DividerColumn - 1 - PromptColumn - ValueGap;
  size_t LongestPrompt = 1;
  size_t LongestValue = 1;
  for (const ROW& Row : Rows) {
    if (Row.Value.empty()) continue;
    LongestPrompt = std::max(LongestPrompt, Row.Prompt.size());
    for (StringView Lines = Row.Value; !Lines.empty();)
      LongestValue = std::max(LongestValue, TakeField(Lines, u'\n').size());
  }
  size_t Spare = Room - std::min(LongestValue, Room);
  PromptWidth = std::clamp(LongestPrompt, std::min(Spare, Room / 2), std::max(Spare, Room / 2));
  ValueWidth = Room - PromptWidth;

  for (size_t Line = 0; ROW & Row : Rows) {
    Row.FirstLine = Line;
    Line +=
        std::max({CountWrappedLines(Row.Prompt, PromptWidthOf(Row)), CountWrappedLines(Row.Value, ValueWidth), 1uz});
    Row.EndLine = Line;
  }
}

size_t Page::PromptWidthOf(const ROW& Row) const {
  return Row.Value.empty() ? PromptWidth + ValueGap + ValueWidth : PromptWidth;
}

// Brings the chosen row into view; with the first or the last question, also the texts beyond it.
void Page::Scroll() {
  auto TopToShow = [this](size_t EndLine) { return EndLine - std::min(EndLine, BodyHeight); };
  size_t Lowest = Rows.empty() ? 0 : TopToShow(Rows.back().EndLine);
  Place.TopLine = std::min(Place.TopLine, Lowest);
  if (Questions.empty()) return;
  if (Place.Choice + 1 == Questions.size()) Place.TopLine = Lowest;
  if (Place.Choice == 0) Place.TopLine = 0;
  Place.TopLine = std::min(std::max(Place.TopLine, TopToShow(ChosenRow().EndLine)), ChosenRow().FirstLine);
}

// Returns the number of rows that it took.
Result<size_t> Page::DrawHeading(Canvas& Screen) {
  const FORM& Form = *FormSet.Model().FindForm(Place.Form);
  Screen.Fill(0, 0, Colours::Title, Screen.Columns());
  auto Title = TRY(FormSet.Text(Form.Title));
  if (Title.empty()) Title = TRY(FormSet.Text(FormSet.Model().Title));
  Screen.PutCentred(0, Colours::Title, Title);

  size_t Lines = 0;
  for (const IFR_EXTENSION_BANNER& Banner : Form.Banners) {
    if (Banner.LineNumber == 0 || Banner.LineNumber > MaxBannerLines) continue;
    while (Lines < Banner.LineNumber) Screen.Fill(0, ++Lines, Colours::Banner, Screen.Columns());
    auto Whole = TRY(FormSet.Text(Banner.Title));
    StringView Text = Whole.View().substr(0, Screen.Columns() - 2 * BannerMargin);
    size_t Slack = Screen.Columns() - 2 * BannerMargin - Text.size();
    size_t Indent = Banner.Alignment == BANNER_ALIGNMENT::Right    ? Slack
                    : Banner.Alignment == BANNER_ALIGNMENT::Center ? Slack / 2
                                                                   : 0;
    Screen.Put(BannerMargin + Indent, Banner.LineNumber, Colours::Banner, Text);
  }
  return Lines + 1;
}

void Page::DrawRow(Canvas& Screen, const ROW& Row) {
  bool IsChosen = &Row.Statement == Chosen();
  bool IsSubtitle = Row.Statement.Kind == EFI_IFR_SUBTITLE_OP;
  uint8_t PromptColour = IsChosen ? Colours::ChosenPrompt : IsSubtitle ? Colours::Subtitle : Colours::Plain;
  StringView Prompt = Row.Prompt;
  StringView Value = Row.Value;
  for (size_t Line = Row.FirstLine; Line < std::min(Row.EndLine, Place.TopLine + BodyHeight); ++Line) {
    StringView PromptPart = TakeWrappedLine(Prompt, PromptWidthOf(Row));
    StringView ValuePart = TakeWrappedLine(Value, ValueWidth);
    if (Line < Place.TopLine) continue;
    size_t ScreenRow = BodyTop + Line - Place.TopLine;
    if (IsChosen) Screen.Fill(PromptColumn - 1, ScreenRow, PromptColour, DividerColumn - PromptColumn + 1);
    if (Row.Statement.Kind == EFI_IFR_REF_OP && Line == Row.FirstLine)
      Screen.Fill(MarkerColumn, ScreenRow, Colours::Rule, 1, GEOMETRICSHAPE_RIGHT_TRIANGLE);
    Screen.Put(IsSubtitle ? MarkerColumn : PromptColumn, ScreenRow, PromptColour, PromptPart);
    Screen.Put(PromptColumn + PromptWidth + ValueGap, ScreenRow, IsChosen ? Colours::ChosenValue : Colours::Value,
               ValuePart);
  }
}

// The divider also shows where there is more to scroll to.
Result<> Page::DrawHelp(Canvas& Screen) {
  auto Help = TRY(FormSet.Text(Chosen() ? Chosen()->Question.Header.Help : 0));
  size_t HelpColumn = DividerColumn + 2;
  StringView Rest = Help;
  for (size_t Row = BodyTop; Row < BodyTop + BodyHeight; ++Row) {
    Screen.Fill(DividerColumn, Row, Colours::Rule, 1, BOXDRAW_VERTICAL);
    Screen.Put(HelpColumn, Row, Colours::Plain, TakeWrappedLine(Rest, Screen.Columns() - HelpColumn - 1));
  }
  if (Place.TopLine > 0) Screen.Fill(DividerColumn, BodyTop, Colours::Key, 1, GEOMETRICSHAPE_UP_TRIANGLE);
  if (!Rows.empty() && Rows.back().EndLine > Place.TopLine + BodyHeight)
    Screen.Fill(DividerColumn, BodyTop + BodyHeight - 1, Colours::Key, 1, GEOMETRICSHAPE_DOWN_TRIANGLE);
  return {};
}

void Page::DrawHints(Canvas& Screen) {
  size_t RuleRow = Screen.Rows() - FooterRows;
  Screen.Fill(0, RuleRow, Colours::Rule, Screen.Columns(), BOXDRAW_HORIZONTAL);
  if (FormSet.HasUnsavedChanges(std::nullopt))
    Screen.Put(DividerColumn + 1, RuleRow, Colours::Key, Phrases::Unsaved.Text());
  Screen.PutHints({{Keys::Arrows, Phrases::Move},
                   Chosen() ? KEY_HINT{Keys::Enter, MeaningOfEnter(*Chosen())} : KEY_HINT{},
                   HasDefaults() ? KEY_HINT{Keys::F9, Phrases::Defaults} : KEY_HINT{},
                   HasStoredValues() ? KEY_HINT{Keys::F10, Phrases::Save} : KEY_HINT{},
                   {Keys::Escape, Place.IsEntrance ? Phrases::Exit : Phrases::Back}});
}

// Finds a page's header, and collects the lines of the wanted sections behind it.
#include "shell/lib/text/manual_page.h"

#include "shell/lib/files/line_reader.h"

namespace {

constexpr StringView HeaderMark = u".TH";
constexpr StringView SectionMark = u".SH ";
constexpr StringView LineEnd = u"\r\n";
constexpr StringView Blanks = u" \t";
constexpr size_t MaxFileLineLength = 511;

StringView BaseNameOf(StringView Command) { return Command.substr(Command.find_last_of(u"/:\\") + 1); }

StringView TakeUpTo(StringView& Text, StringView Ends) {
  StringView Taken = Text.substr(0, Text.find_first_of(Ends));
  Text.remove_prefix(Taken.size());
  return Taken;
}

// Is given the lines of a page one by one.
class SectionCollector {
 public:
  explicit SectionCollector(SectionList Sections) : Sections(Sections) {}

  // Says whether the page goes on.
  Result<bool> Add(StringView Line) {
    if (Line.starts_with(HeaderMark)) return false;
    if (Line.starts_with(SectionMark)) {
      Line.remove_prefix(SectionMark.size());
      InWantedSection = IsWanted(TakeUpTo(Line, u" "));
    } else if (InWantedSection && !Line.starts_with(u'#')) {
      TRY(Text.Append(Line));
      TRY(Text.Append(LineEnd));
    }
    return true;
  }

  Result<String> Finish() {
    if (Text.empty()) return EFI_NOT_FOUND;
    return std::move(Text);
  }

 private:
  bool IsWanted(StringView Name) const {
    if (!Sections) return true;
    for (StringView Rest = *Sections; !Rest.empty() && !Name.empty();)
      if (TakeField(Rest, u',').ends_with(Name)) return true;
    return false;
  }

  SectionList Sections;
  bool InWantedSection = false;
  String Text;
};

// The text from the first line behind the command's header on.
Result<StringView> SeekManPageHeader(StringView Text, StringView Command) {
  auto Header = TRY(Concatenate({HeaderMark, u" ", BaseNameOf(Command), u" 0 "}));
  size_t Start = Text.find(Header.View());
  if (Start == NotFound) return EFI_NOT_FOUND;
  Text = TrimStart(Text.substr(Start + Header.size()), u" \"01");
  TakeUpTo(Text, u"\"");
  if (Text.empty()) return EFI_DEVICE_ERROR;
  TakeUpTo(Text, LineEnd);
  return TrimStart(Text, u" \r\n");
}

Result<String> ExtractManPageSections(StringView Page, SectionList Sections) {
  SectionCollector Collector{Sections};
  while (!Page.empty() && TRY(Collector.Add(TakeUpTo(Page, LineEnd)))) Page = TrimStart(Page, LineEnd);
  return Collector.Finish();
}

// None behind the file's last line.
Result<std::optional<String>> NextLine(LineReader& Reader) {
  auto Line = Reader.FetchLineFromFile();
  if (Line.Status() == EFI_END_OF_FILE) return std::nullopt;
  if (!Line) return Line.Status();
  if (Line->size() > MaxFileLineLength) Line->Truncate(MaxFileLineLength);
  return std::move(*Line);
}

// The name in a file's header need only begin the command's, so that the page "tool" serves "tool.efi" too.
Result<> SeekFileHeader(LineReader& Reader, StringView Command) {
  while (auto Line = TRY(NextLine(Reader))) {
    StringView Rest = TrimStart(*Line);
    if (TakeUpTo(Rest, Blanks) != HeaderMark || Rest.empty()) continue;
    Rest = TrimStart(Rest);
    StringView Name = TakeUpTo(Rest, Blanks);
    bool Matches = !Rest.empty() && EqualIgnoringAsciiCase(Name, BaseNameOf(Command).substr(0, Name.size()));
    return Matches ? EFI_SUCCESS : EFI_NOT_FOUND;
  }
  return EFI_NOT_FOUND;
}

}  // namespace

Result<String> ReadManPageFromText(StringView Text, StringView Command, SectionList Sections) {
  return ExtractManPageSections(TRY(SeekManPageHeader(Text, Command)), Sections);
}

Result<String> ReadManPageFromFile(const File& Source, StringView Command, SectionList Sections) {
  LineReader Reader{Source};
  TRY(SeekFileHeader(Reader, Command));
  SectionCollector Collector{Sections};
  while (auto Line = TRY(NextLine(Reader)))
    if (!TRY(Collector.Add(*Line))) break;
  return Collector.Finish();
}

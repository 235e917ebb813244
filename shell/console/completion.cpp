// Finds the word under completion, and the files that begin with it.
#include "shell/console/completion.h"

#include "shell/lib/files/file_list.h"

namespace {

// Behind the last blank outside double quotes.
size_t FindLastWord(StringView Line) {
  size_t Start = 0;
  bool Quoted = false;
  for (size_t Index = 0; Index < Line.size(); ++Index) {
    if (Line[Index] == u'"') Quoted = !Quoted;
    if (Line[Index] == u' ' && !Quoted) Start = Index + 1;
  }
  return Start;
}

}  // namespace

Result<COMPLETION> FindCompletions(StringView Line) {
  size_t WordStart = FindLastWord(Line);
  StringView Word = Line.substr(WordStart);
  bool OnlyDirectories = EqualIgnoringAsciiCase(Line.substr(0, 2), u"cd");

  COMPLETION Completion{.Position = WordStart + (Word.find_last_of(u":\\/") + 1)};
  for (const LISTED_FILE& Entry : TRY(FindFilesMatchingPattern(TRY(Concatenate({Word, u"*"}))))) {
    if (Entry.IsDotEntry() || (OnlyDirectories && !Entry.IsDirectory())) continue;
    StringView Quote = Entry.FileName().contains(u' ') ? u"\"" : u"";
    TRY(Completion.Candidates.Append(TRY(Concatenate({Quote, Entry.FileName(), Quote}))));
  }
  return Completion;
}

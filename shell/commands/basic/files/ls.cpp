// ls: lists a directory, or the files that match a pattern, for people or as standard-format records.
#include "shell/commands/basic/clock/clock.h"
#include "shell/commands/basic/clock/time_shift.h"
#include "shell/commands/basic/files/entries.h"
#include "shell/lib/files/path.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/tolerate.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-r"}, {u"-a", OPTION_PREFIX}, {u"-sfo"}};

// In the order in which a record shows them.
constexpr ATTRIBUTE_LETTER AttributeLetters[] = {
    {u'a', EFI_FILE_ARCHIVE},   {u'd', EFI_FILE_DIRECTORY}, {u'h', EFI_FILE_HIDDEN},
    {u'r', EFI_FILE_READ_ONLY}, {u's', EFI_FILE_SYSTEM},
};

struct ATTRIBUTE_FILTER {
  uint64_t Required = 0;
  uint64_t Excluded = 0;

  bool Passes(uint64_t Attributes) const { return (Attributes & (Required | Excluded)) == Required; }
};

struct LISTING {
  bool Recursive;
  bool StandardFormat;
  ATTRIBUTE_FILTER Filter;
  StringView Pattern;
  int16_t TimeZone;

  bool HeaderPrinted = false;
  bool Found = false;
  EFI_STATUS Status = EFI_SUCCESS;  // of a directory that could not be read
};

struct TOTALS {
  uint64_t Files = 0;
  uint64_t Bytes = 0;
  uint64_t Directories = 0;
};

Result<ATTRIBUTE_FILTER> ParseFilter(const ParameterPackage& Arguments) {
  if (!Arguments.IsOptionPresent(u"-a")) return ATTRIBUTE_FILTER{.Excluded = EFI_FILE_HIDDEN | EFI_FILE_SYSTEM};
  StringView Letters = Arguments.GetOptionValue(u"-a").value_or(u"");
  uint64_t Mask = 0;
  for (char16_t Typed : Letters) {
    uint64_t Bit = 0;
    for (ATTRIBUTE_LETTER Row : AttributeLetters)
      if (Row.Letter == ToLower(Typed)) Bit = Row.Bit;
    if (!Bit) return Refuse(Text::LsInvalidAttributes, Letters);
    Mask |= Bit;
  }
  bool ShowsAll = Mask == EFI_FILE_VALID_ATTR && Letters.size() != std::size(AttributeLetters);
  return ATTRIBUTE_FILTER{.Required = ShowsAll ? 0 : Mask};
}

// A volume that tells nothing of itself shows no label and zeros.
Result<> PrintStandardFormatHeader(const LISTED_FILE& Entry) {
  auto Root = OpenFileByPathText(TRY(JoinPath(MappingNameOf(Entry.FullName), {})));
  auto Volume = TRY(Tolerate(Root ? QueryVolume(*Root) : Root.error()));
  Report(Text::StandardFormatHeader);
  PrintHiiMessage(Text::LsVolumeRecord, Volume.Label, Volume.VolumeSize, Volume.ReadOnly ? "TRUE" : "FALSE",
                  Volume.FreeSpace, Volume.BlockSize);
  return {};
}

void PrintRecord(const LISTED_FILE& Entry) {
  const EFI_FILE_INFO& Info = *Entry.Info;
  char16_t Letters[std::size(AttributeLetters)];
  size_t Count = 0;
  for (auto [Letter, Bit] : AttributeLetters)
    if (Info.Attribute & Bit) Letters[Count++] = Letter;

  char16_t Buffers[3][32];
  auto TimeAndDate = [](std::span<char16_t> Buffer, const EFI_TIME& Time) {
    return FormatInto(Buffer, "\"%02d:%02d:%02d\",\"%02d.%02d.%04d\"", Time.Hour, Time.Minute, Time.Second, Time.Day,
                      Time.Month, Time.Year);
  };
  MoveCursorToLineStart();
  PrintHiiMessage(Text::LsFileRecord, Entry.FullName, Info.FileSize, Info.PhysicalSize, StringView{Letters, Count},
                  TimeAndDate(Buffers[0], Info.CreateTime), TimeAndDate(Buffers[1], Info.LastAccessTime),
                  TimeAndDate(Buffers[2], Info.ModificationTime));
}

MESSAGE LineFormatOf(const LISTED_FILE& Entry) {
  if (Entry.IsDirectory()) return Text::LsDirectoryLine;
  bool Runs = EndsWithIgnoringCase(Entry.FileName(), u".nsh") || EndsWithIgnoringCase(Entry.FileName(), u".efi");
  return Runs ? Text::LsProgramLine : Text::LsFileLine;
}

void PrintLine(StringView Directory, const LISTED_FILE& Entry, TOTALS& Totals) {
  if (Totals.Files + Totals.Directories == 0) {
    MoveCursorToLineStart();
    PrintHiiMessage(Text::LsHeading, Directory);
  }
  const EFI_FILE_INFO& Info = *Entry.Info;
  PrintHiiMessage(LineFormatOf(Entry), Info.ModificationTime, Entry.IsDirectory() ? "<DIR>" : "",
                  Info.Attribute & EFI_FILE_READ_ONLY ? u'r' : u' ', Info.FileSize, Entry.FileName());
  if (Entry.IsDirectory()) {
    ++Totals.Directories;
  } else {
    ++Totals.Files;
    Totals.Bytes += Info.FileSize;
  }
}

// A name without wildcards stands for one entry, as it does where the other commands take it: the one of that very
// spelling, else the first that differs from it only in letter case. A file system may hold both.
const LISTED_FILE* FindNamedEntry(const FileList& Entries, StringView Name) {
  const LISTED_FILE* First = nullptr;
  for (const LISTED_FILE& Entry : Entries) {
    if (Entry.FileName() == Name) return &Entry;
    if (!First && IsSameTextIgnoringCase(Entry.FileName(), Name)) First = &Entry;
  }
  return First;
}

Result<> ShowMatchingEntries(LISTING& Listing, StringView Directory, const FileList& Entries) {
  TOTALS Totals;
  bool Matched = false;
  bool IsPattern = HasWildcards(Listing.Pattern);
  const LISTED_FILE* Named = IsPattern ? nullptr : FindNamedEntry(Entries, Listing.Pattern);
  for (const LISTED_FILE& Entry : Entries) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    if (IsPattern ? !TRY(MatchesPattern(Entry.FileName(), Listing.Pattern)) : &Entry != Named) continue;
    Matched = true;
    if (Listing.StandardFormat && !std::exchange(Listing.HeaderPrinted, true)) TRY(PrintStandardFormatHeader(Entry));
    if (!Listing.Filter.Passes(Entry.Info->Attribute)) continue;

    for (EFI_TIME* Time : {&Entry.Info->CreateTime, &Entry.Info->LastAccessTime, &Entry.Info->ModificationTime})
      ShiftTimeToZone(*Time, Listing.TimeZone);
    Listing.StandardFormat ? PrintRecord(Entry) : PrintLine(Directory, Entry, Totals);
    Listing.Found = true;
  }
  if (Matched && !Listing.StandardFormat)
    PrintHiiMessage(Text::LsSummary, Totals.Files, Totals.Bytes, Totals.Directories);
  return {};
}

// A directory of that very name comes first, as one may have a '[' in its name.
Result<FileList> FindEntries(StringView Directory) {
  // Opened with a separator at its end, a directory of U-Boot's FAT does not know its own name.
  auto Opened = OpenFileByPathText(TrimEnd(Directory, u"\\"));
  if (Opened) return FindFilesInDirectory(*Opened);
  if (Opened.Status() == EFI_OUT_OF_RESOURCES || !HasWildcards(Directory)) return Opened.error();
  return FindFilesMatchingPattern(TRY(JoinPath(Directory, u"*")));
}

Result<> ListDirectory(LISTING& Listing, StringView Path, bool IsTop) {
  auto Directory = TRY(NormalizedPath(TRY(JoinPath(Path, {}))));
  auto Entries = FindEntries(Directory);
  if (Entries.Status() == EFI_OUT_OF_RESOURCES) return Entries.error();
  if (!Entries) {
    if (!IsTop && Entries.error() != EFI_NOT_FOUND)
      Listing.Status = Fail(ToShellStatus(Entries.error()), Text::CannotOpenFile, Path);
    return {};
  }

  TRY(ShowMatchingEntries(Listing, Directory, *Entries));
  Entries->EraseIf([](const LISTED_FILE& Entry) { return !Entry.IsDirectory() || Entry.IsDotEntry(); });
  if (!Listing.Recursive) return {};
  for (const LISTED_FILE& Entry : *Entries) {
    if (auto Depth = CheckTreeDepth(Entry.FullName); !Depth)
      return Fail(ToShellStatus(Depth.error()), Text::CannotOpenFile, Entry.FullName);
    TRY(ListDirectory(Listing, Entry.FullName, /*IsTop=*/false));
  }
  return {};
}

Result<String> ExpandToFullPath(StringView Typed) {
  auto Path = TRY(CopyStringWithoutQuotes(Typed));
  for (char16_t& Character : Path)
    if (Character == u'/') Character = u'\\';
  auto Full = MakeAbsolutePath(Path);
  if (Full.Status() == EFI_NOT_FOUND) return Fail(SHELL_NOT_FOUND, Text::NoCurrentDirectory);
  return Full;
}

Result<> List(const ParameterPackage& Arguments) {
  auto Filter = TRY(ParseFilter(Arguments));
  auto Path = TRY(ExpandToFullPath(Arguments.GetPositionalParameter(1).value_or(u"")));
  EFI_STATUS AsDirectory = CheckPathIsDirectory(TRY(NormalizedPath(Path))).Status();
  if (AsDirectory == EFI_OUT_OF_RESOURCES) return AsDirectory;

  StringView Root = Path;
  StringView Pattern = u"*";
  if (Failed(AsDirectory) && StripLastPathItem(Root)) Pattern = Path.View().substr(Root.size());
  auto Now = ReadClock();
  LISTING Listing{Arguments.IsOptionPresent(u"-r"), Arguments.IsOptionPresent(u"-sfo"), Filter, Pattern,
                  Now ? Now->TimeZone : EFI_UNSPECIFIED_TIMEZONE};
  TRY(ListDirectory(Listing, Root, /*IsTop=*/true));
  TRY(Listing.Status);
  return Listing.Found ? EFI_SUCCESS : Fail(SHELL_NOT_FOUND, Text::LsNotFound, Root);
}

Result<SHELL_STATUS> CommandLs(const ParameterPackage& Arguments) { return ConcludeCommand(List(Arguments)); }

}  // namespace

extern const COMMAND LsCommand{
    .Name = u"ls",
    .Handler = CommandLs,
    .Manual = Text::LsManual,
    .Options = Options,
    .MaxOperands = 1,
};

// Reading a manual page. A line `.TH ls 0 "title"` opens it, a line `.SH NAME` each of its sections, and a line that
// begins with '#' is a comment.
#pragma once

#include "platform/base/file.h"

// Section names with commas between them; none stands for every section.
using SectionList = std::optional<StringView>;

// Both give the lines of the wanted sections of a command's page, each with CR LF, and EFI_NOT_FOUND where there is no
// such page or no such line. The command may have a path before its name.

// The page may stand anywhere in the text. One whose title is not closed is EFI_DEVICE_ERROR.
Result<String> ReadManPageFromText(StringView Text, StringView Command, SectionList Sections);

// The page must be the file's first.
Result<String> ReadManPageFromFile(const File& Source, StringView Command, SectionList Sections);

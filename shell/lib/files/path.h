// Shell paths, such as "fs0:\efi\boot": working on their text, and asking what they name.
#pragma once

#include "platform/base/string.h"

// Turns '/' into '\', and takes out doubled separators and what "." and ".." cancel. A trailing separator stays.
void NormalizeFilePath(String& Path);
Result<String> NormalizedPath(StringView Path);

// "fs0:\a\b" and "fs0:\a\b\" become "fs0:\a\", and "fs0:a" becomes "fs0:". Says whether there was an item to take.
bool StripLastPathItem(StringView& Path);
bool StripLastPathItem(String& Path);

// The text up to and including the first ':'; none for a relative path.
constexpr StringView MappingNameOf(StringView Path) { return Path.substr(0, Path.find(u':') + 1); }

// The text behind the last separator, or behind the mapping name.
constexpr StringView LastItemOf(StringView Path) { return Path.substr(Path.find_last_of(u"\\:") + 1); }

// Ends a walk through a tree where a damaged volume has a directory inside itself: EFI_VOLUME_CORRUPTED for a path of
// more items than the 260 characters of a FAT path have room for.
Result<> CheckTreeDepth(StringView Path);

// With one separator between the two.
Result<String> JoinPath(StringView Directory, StringView Name);

// Puts the current directory, or its root, before a path without a mapping; EFI_NOT_FOUND where there is none.
Result<String> MakeAbsolutePath(StringView Path);

Result<String> CopyStringWithoutQuotes(StringView Text);

// Without its quotes, absolute and normalised.
Result<String> ResolveTypedPath(StringView Typed);

// For these four, EFI_NOT_FOUND means no; any other error, that it could not be found out.
Result<> CheckFileExists(StringView Pattern);  // a file or a directory
Result<> CheckPathIsFile(StringView Path);
Result<> CheckPathIsDirectory(StringView Path);        // the root of any mapping is one
Result<String> FindFileInSearchPath(StringView Name);  // as it is, in the current directory, and along "path"

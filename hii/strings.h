// Reading and writing the strings of a published package list.
#pragma once

#include "platform/base/string.h"
#include "platform/uefi/hii.h"

// In the language that suits "PlatformLang" best, or else in the list's first.
Result<String> LookupStringForPlatformLanguage(EFI_HII_HANDLE Handle, EFI_STRING_ID Id);

// Gives a string the same text in every language but the keyword languages ("x-UEFI..."), and returns its id. After a
// failure, the languages that came before it keep the new text.
Result<EFI_STRING_ID> StoreStringInAllLanguages(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, StringView Text);

// Gives a string, in each language, the text that another string has in that language, followed by Then.
Result<> CopyStringInEachLanguage(EFI_HII_HANDLE Handle, EFI_STRING_ID From, EFI_STRING_ID To, StringView Then = {});

// As Id, asks for a new string.
inline constexpr EFI_STRING_ID NewStringId = 0;

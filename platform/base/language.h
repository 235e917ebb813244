// Choosing a language from a list such as "en-US;fr-FR" (RFC 4646 tags, matched as in RFC 4647, 3.4).
#pragma once

#include "platform/base/string.h"

// The language of Supported that suits the first of the wishes that any suits, or no text. A wish is tried as it is
// and then without its last subtag, until it equals or begins a tag: "en-GB" finds "en-US". Of a wish that is itself a
// list, the first language counts.
AsciiView GetBestLanguage(AsciiView Supported, std::initializer_list<AsciiView> Wishes);

// The same for a list of three-letter ISO 639-2 codes without separators, such as "engfra".
AsciiView GetBestIso639Language(AsciiView Supported, std::initializer_list<AsciiView> Wishes);

// Whether a ';'-separated list holds exactly this tag, in any case.
bool ListsLanguage(AsciiView Supported, AsciiView Language);

// The variable "PlatformLang"; no text where there is none.
Result<AsciiString> ReadPlatformLanguage();

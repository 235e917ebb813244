// What a platform sets up for its front page.
#pragma once

#include "platform/base/result.h"

// The variable "PlatformLangCodes".
inline constexpr char PlatformLanguages[] = "en-US;fr-FR";

// The languages to choose from, a place for the boot timings, and the Shell as a boot option where there is none.
Result<> PrepareForFoyer();

// Reading the words that several of the set's commands take alike. What is wrong with one is reported here.
#pragma once

#include "shell/lib/parameters.h"

// None for an option that is absent. One that came without its value is refused.
Result<std::optional<StringView>> ValueOfOption(const ParameterPackage& Arguments, StringView Option);

// Reports nothing. A negative number and a bare "0x" are none: they would be converted to 0.
std::optional<uint64_t> ConvertHexNumber(StringView Word);

Result<uint64_t> ParseHexOperand(StringView Word, uint64_t Lowest = 0, uint64_t Highest = UINT64_MAX);

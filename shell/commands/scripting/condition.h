// The condition of an if line.
#pragma once

#include "platform/base/string.h"

// Takes the words behind "if", the closing "then" included. A mistake in them is reported here.
Result<bool> EvaluateCondition(std::span<const StringView> Words);

// The small windows in which the browser tells or asks something. Each draws over the picture that is there.
#pragma once

#include "firmware/services/hii/browser/canvas.h"

// Waits for any key.
Result<> Tell(Canvas& Screen, StringView Text);

enum class SAVE_ANSWER { Save, Discard, Stay };
Result<SAVE_ANSWER> AskWhetherToSave(Canvas& Screen);

struct CHOICE {
  String Name;
  uint64_t Value;
};

// These yield nothing, or false, when the user backs out. There must be a choice.
Result<std::optional<uint64_t>> AskForChoice(Canvas& Screen, StringView Title, std::span<CHOICE> Choices,
                                             uint64_t Current);
Result<bool> AskForOrder(Canvas& Screen, StringView Title, std::span<CHOICE> Choices);

struct LIMITS {
  uint64_t Minimum;
  uint64_t Maximum;
};

Result<std::optional<uint64_t>> AskForNumber(Canvas& Screen, StringView Title, uint64_t Current, LIMITS Range);
Result<std::optional<String>> AskForText(Canvas& Screen, StringView Title, StringView Current, LIMITS Length);
Result<std::optional<String>> AskForPassword(Canvas& Screen, StringView Title, LIMITS Length);

// Where the arrow, page, Home and End keys lead in a list that is not empty. The arrows go round its ends.
size_t MoveInList(size_t Index, size_t Count, size_t PageSize, uint16_t ScanCode);

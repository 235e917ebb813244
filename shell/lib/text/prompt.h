// Asking the user. A question ends its line, and fails with EFI_ABORTED on a break or with the keyboard's own error.
#pragma once

#include "platform/base/message.h"

enum class PROMPT_KIND : uint8_t {
  YesNo,
  YesNoCancel,
  QuitContinue,  // 'q' quits, and any other key continues
  YesNoAllCancel,
  EnterContinue,
  AnyKeyContinue,
};

enum class PROMPT_ANSWER : uint8_t { Yes, No, Cancel, Quit, Continue, All };

Result<PROMPT_ANSWER> PromptUser(PROMPT_KIND Kind, StringView Prompt = {});
Result<PROMPT_ANSWER> PromptUserWithHiiString(PROMPT_KIND Kind, MESSAGE Prompt);

// All that is typed before Enter.
Result<String> PromptUserForText(StringView Prompt = {});

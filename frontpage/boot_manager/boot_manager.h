// The boot manager menu: lists the boot options, and boots the one that the user picks.
#pragma once

#include "frontpage/bootoption/load_option.h"
#include "frontpage/console_geometry.h"
#include "frontpage/string_pool.h"

class BootManager final : public FormSet {
 public:
  BootManager();

 private:
  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                      EFI_BROWSER_ACTION_REQUEST* ActionRequest) override;

  Result<> OpenMenu();
  Result<> ListOptions();
  Result<> AppendOption(OPCODE_BUFFER& Opcodes, EFI_QUESTION_ID Question, const LOAD_OPTION_ENTRY& Option);
  Result<> BootOption(EFI_QUESTION_ID Question);

  SCREEN_GEOMETRY BootGeometry = ReadConsoleGeometry();
  StringPool Strings{*this};
};

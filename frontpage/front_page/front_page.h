// The form that Foyer shows first: the banner, the language, the other menus, and the ways out.
#pragma once

#include "frontpage/string_pool.h"

class FrontPage final : public FormSet {
 public:
  FrontPage();

  // Publishes the form, fills it and shows it until the user leaves. Returns what the browser asks for.
  Result<EFI_BROWSER_ACTION_REQUEST> Run();

 private:
  EFI_STATUS RouteConfig(const char16_t* Configuration, const char16_t*& Progress) override;
  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                      EFI_BROWSER_ACTION_REQUEST* ActionRequest) override;

  Result<> FillForm();
  Result<> AppendLanguageChoice(OPCODE_BUFFER& Opcodes);
  Result<> AppendMenus(OPCODE_BUFFER& Opcodes);
  Result<String> NameOfLanguage(const AsciiString& Code) const;
  EFI_STATUS SelectLanguage(uint8_t Index);

  Vector<AsciiString> Languages;
  uint8_t CurrentLanguage = 0;
  StringPool MenuStrings{*this};
};

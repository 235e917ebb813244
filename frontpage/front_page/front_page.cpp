// The front page's questions, and what their answers do.
#include "frontpage/front_page/front_page.h"

#include "frontpage/bootoption/reporting.h"
#include "frontpage/form_set_links.h"
#include "frontpage/front_page/banner.h"
#include "frontpage/front_page_text.h"
#include "platform/base/language.h"
#include "platform/base/variable.h"

namespace {

using namespace FrontPageText;
using enum BANNER_ALIGNMENT;

constexpr EFI_GUID FrontPageGuid = "9E0C30BC-3F06-4BA6-8288-09179B855DBE"_guid;
constexpr EFI_FORM_ID MainForm = 0x1000;
constexpr uint16_t MenuLabel = 0x1000;

enum : EFI_QUESTION_ID {
  ContinueQuestion = 0x1000,
  ResetQuestion = 0x1001,
  LanguageQuestion = 0x1002,
  FirstMenuQuestion = 0x2000,
};

constexpr auto Forms = Ifr::Package(
    Ifr::FormSet(FrontPageGuid, Title, Help, Ifr::NoClass,
                 Ifr::Form(MainForm, Title, Ifr::Banner(ComputerModel, 1, Left), Ifr::Banner(ProcessorVersion, 2, Left),
                           Ifr::Banner(ProcessorSpeed, 2, Right), Ifr::Banner(FirmwareVersion, 3, Left),
                           Ifr::Banner(MemorySize, 3, Right), Ifr::Banner(Line4Left, 4, Left),
                           Ifr::Banner(Line4Right, 4, Right), Ifr::Banner(Line5Left, 5, Left),
                           Ifr::Banner(Line5Right, 5, Right), Ifr::Label(MenuLabel), Ifr::Label(EndLabel))));

constexpr auto WaysOut = Ifr::Join(Ifr::Subtitle(Blank), Ifr::Action({ContinueQuestion, Continue, Continue}),
                                   Ifr::Action({ResetQuestion, Reset, Reset}));

constexpr FORM_SET_DECLARATION FrontPageFormSet{FrontPageGuid, "8E6D99EE-7531-48F8-8745-7F6144468FF2"_guid, Forms,
                                                Messages};

Result<Vector<AsciiString>> ReadLanguageCodes() {
  constexpr size_t MaxLanguages = UINT8_MAX + 1;
  auto Stored = ReadAsciiVariable(u"PlatformLangCodes");
  if (Stored.Status() == EFI_NOT_FOUND) Stored = AsciiString::From("en;fr;en-US;fr-FR");
  auto List = TRY(Stored);
  Vector<AsciiString> Codes;
  for (AsciiView Rest = List; !Rest.empty() && Codes.size() < MaxLanguages;)
    if (AsciiView Code = TakeField(Rest, ';'); !Code.empty()) TRY(Codes.Append(TRY(AsciiString::From(Code))));
  return Codes;
}

}  // namespace

FrontPage::FrontPage() : FormSet(FrontPageFormSet) {}

Result<EFI_BROWSER_ACTION_REQUEST> FrontPage::Run() {
  TRY(LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>());
  TRY(Publish());
  Ignore(UpdateBanner(*this));  // the menus work without it
  TRY(FillForm());
  ReportProgress(EFI_SW_PC_INPUT_WAIT);
  return Show();
}

Result<> FrontPage::FillForm() {
  OPCODE_BUFFER Opcodes;
  TRY(AppendLanguageChoice(Opcodes));
  TRY(AppendOpcode(Opcodes, Ifr::Subtitle(Blank)));
  TRY(AppendMenus(Opcodes));
  TRY(AppendOpcode(Opcodes, WaysOut));
  return Splice(MainForm, MenuLabel, Opcodes);
}

Result<> FrontPage::AppendLanguageChoice(OPCODE_BUFFER& Opcodes) {
  Languages = TRY(ReadLanguageCodes());
  auto Current = TRY(ReadPlatformLanguage());
  OPCODE_BUFFER Options;
  for (uint8_t Index = 0; const AsciiString& Code : Languages) {
    if (Code == Current) CurrentLanguage = Index;
    EFI_STRING_ID Name = TRY(AddString(TRY(NameOfLanguage(Code))));
    TRY(AppendOpcode(Options, Ifr::Option(Name, Index++, Code == Current)));
  }
  return AppendScope(Opcodes, Ifr::OneOf<uint8_t>({LanguageQuestion, LanguagePrompt, LanguageHelp, Ifr::Callback}),
                     Options);
}

// What the language calls itself, or else its code.
Result<String> FrontPage::NameOfLanguage(const AsciiString& Code) const {
  constexpr EFI_STRING_ID LanguageName = 1;
  auto* Strings = TRY(LocateProtocol<EFI_HII_STRING_PROTOCOL>());
  auto Name = FetchSizedText([&](size_t* Size, char16_t* Text) {
    char16_t NoRoom = 0;
    return Strings->GetString(Strings, Code.CStr(), HiiHandle(), LanguageName, Text ? Text : &NoRoom, Size, nullptr);
  });
  return Name ? std::move(Name) : Widen(Code);
}

Result<> FrontPage::AppendMenus(OPCODE_BUFFER& Opcodes) {
  EFI_QUESTION_ID Question = FirstMenuQuestion;
  MenuStrings.Rewind();
  for (EFI_HII_HANDLE Handle : TRY(CollectHiiHandles()))
    if (auto Menu = FindFormSetByClassGuid(Handle, FRONT_PAGE_CLASS_GUID))
      TRY(AppendFormSetLink(Opcodes, MenuStrings, Question++, Handle, *Menu, MissingString));
  return {};
}

EFI_STATUS FrontPage::RouteConfig(const char16_t*, const char16_t*&) { return EFI_NOT_FOUND; }

EFI_STATUS FrontPage::Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                               EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  if (Action == EFI_BROWSER_ACTION_RETRIEVE && Question == LanguageQuestion) {
    if (!Value) return EFI_INVALID_PARAMETER;
    Value->u8 = CurrentLanguage;
    return EFI_SUCCESS;
  }
  if (Action != EFI_BROWSER_ACTION_CHANGED || Question < ContinueQuestion || Question > LanguageQuestion)
    return EFI_UNSUPPORTED;
  if (!Value || !ActionRequest) return EFI_INVALID_PARAMETER;

  if (Question == LanguageQuestion) return SelectLanguage(Value->u8);
  if (Question == ResetQuestion) RuntimeServices->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  if (Question == ContinueQuestion) *ActionRequest = EFI_BROWSER_ACTION_REQUEST_EXIT;
  return EFI_SUCCESS;
}

EFI_STATUS FrontPage::SelectLanguage(uint8_t Index) {
  if (Index >= Languages.size()) return EFI_SUCCESS;
  CurrentLanguage = Index;
  const AsciiString& Code = Languages[Index];
  auto Written =
      WriteVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, LastingVariable, BytesAt(Code.CStr(), Code.StoredSize()));
  return Written ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

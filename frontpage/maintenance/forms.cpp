// The boot maintenance manager's forms, as far as they never change.
#include "frontpage/maintenance/forms.h"

#include "frontpage/form_set_links.h"
#include "frontpage/maintenance_text.h"

namespace Bmm {
namespace {

using namespace MaintenanceText;

constexpr EFI_GUID VendorGuid = "165A028F-0BB2-4B5F-8747-77592E3F6499"_guid;
constexpr uint8_t MaxTextLength = 75;

constexpr auto Link(EFI_FORM_ID Form, EFI_STRING_ID Prompt, EFI_STRING_ID LinkHelp) {
  return Ifr::Ref({Form, Prompt, LinkHelp, Ifr::Callback}, Form);
}

constexpr auto BackLink(EFI_QUESTION_ID Question) { return Ifr::Ref({Question, BackPrompt, BackHelp}, MainForm); }

constexpr auto Page(EFI_FORM_ID Form, EFI_STRING_ID PageTitle, const auto&... Rest) {
  return Ifr::Form(Form, PageTitle, Ifr::Label(Form), Ifr::Label(EndLabel), Rest...);
}

constexpr auto OptionTexts(OPTION_MENU_KIND Kind, EFI_QUESTION_ID Description, EFI_QUESTION_ID Data) {
  return Ifr::Join(
      Ifr::Subtitle(Blank),
      Ifr::String({Description, DescriptionPrompt, Blank, Ifr::Callback, MaintenanceStore.At(DescriptionOffset(Kind))},
                  0, MaxTextLength),
      Ifr::String({Data, OptionalDataPrompt, Blank, Ifr::Callback, MaintenanceStore.At(OptionalDataOffset(Kind))}, 0,
                  sizeof NEW_OPTION_TEXTS::OptionalData / sizeof(char16_t) - 1));
}

constexpr auto Footer(EFI_QUESTION_ID Commit, EFI_QUESTION_ID Discard) {
  return Ifr::Join(Ifr::Subtitle(Blank), Ifr::Action({Commit, CommitPrompt, Blank}),
                   Ifr::Action({Discard, DiscardPrompt, Blank}));
}

constexpr auto Main =
    Ifr::Form(MainForm, Title, Ifr::SuppressIf(Ifr::Always(), Ifr::Action({MainFormTrigger, Blank, Blank})),
              Ifr::Label(MainStartLabel), Ifr::Label(MainEndLabel));

// The two references that pick a file have done their work by the time they are followed: they lead to the menu.
constexpr auto OptionForms = Ifr::Join(
    Ifr::Form(BootOptionsForm, BootOptionsTitle, BackLink(BackFromBootQuestion),
              Ifr::Ref({NewBootForm, AddBootTitle, AddBootHelp, Ifr::Callback}, BootOptionsForm),
              Link(DeleteBootForm, DeleteBootTitle, NextBootHelp), Link(BootOrderForm, BootOrderTitle, NextBootHelp)),
    Ifr::Form(DriverOptionsForm, DriverOptionsTitle, BackLink(BackFromDriversQuestion),
              Link(AddDriverForm, AddDriverTitle, AddDriverHelp),
              Link(DeleteDriverForm, DeleteDriverTitle, NextBootHelp),
              Link(DriverOrderForm, DriverOrderTitle, NextBootHelp)),
    Page(NewBootForm, NewBootTitle, OptionTexts(BootMenu, BootDescriptionQuestion, BootDataQuestion),
         Footer(CommitBootQuestion, DiscardBootQuestion)),
    Page(DeleteBootForm, DeleteBootTitle), Page(BootOrderForm, BootOrderTitle),
    Ifr::Form(AddDriverForm, AddDriverTitle, BackLink(BackFromAddDriverQuestion),
              Ifr::Ref({NewDriverForm, DriverFromFilePrompt, AddDriverHelp, Ifr::Callback}, DriverOptionsForm)),
    Page(NewDriverForm, NewDriverTitle, OptionTexts(DriverMenu, DriverDescriptionQuestion, DriverDataQuestion),
         Ifr::CheckBox({ReconnectQuestion, ReconnectPrompt, ReconnectPrompt, 0,
                        MaintenanceStore.At(offsetof(BMM_DATA, ForceReconnect))}),
         Footer(CommitDriverQuestion, DiscardDriverQuestion)),
    Page(DeleteDriverForm, DeleteDriverTitle), Page(DriverOrderForm, DriverOrderTitle),
    Page(FirstSpareForm, AddBootTitle), Page(SecondSpareForm, AddBootTitle), Page(HandleListForm, HandleListTitle),
    Page(HandleForm, NewDriverTitle));

constexpr auto ConsoleForms = Ifr::Join(
    Ifr::Form(ConsoleOptionsForm, ConsoleOptionsTitle, BackLink(BackFromConsolesQuestion),
              Link(InputForm, InputTitle, InputHelp), Link(OutputForm, OutputTitle, OutputHelp),
              Link(ErrorForm, ErrorTitle, ErrorHelp), Link(TextModeForm, TextModeTitle, TextModeHelp),
              Link(TerminalListForm, TerminalListTitle, TerminalListHelp)),
    Page(TextModeForm, TextModeTitle), Page(TerminalListForm, TerminalListTitle), Page(TerminalForm, TerminalTitle),
    Page(InputForm, InputTitle), Page(OutputForm, OutputTitle), Page(ErrorForm, ErrorTitle));

constexpr auto Forms =
    Ifr::Package(Ifr::FormSet(MaintenanceFormSetGuid, Title, Help, FRONT_PAGE_CLASS_GUID, Ifr::DefaultStores(),
                              Ifr::VarStore<MaintenanceStore>(), Main, OptionForms, ConsoleForms));

}  // namespace

constinit const FORM_SET_DECLARATION Declaration{MaintenanceFormSetGuid, VendorGuid, Forms, Messages};

}  // namespace Bmm

// The menu's list, in which the n-th option of "BootOrder" is question n.
#include "frontpage/boot_manager/boot_manager.h"

#include <algorithm>

#include "frontpage/boot_manager_text.h"
#include "frontpage/bootoption/enumerate.h"
#include "frontpage/form_set_links.h"
#include "frontpage/leave_setup.h"
#include "platform/base/device_path_text.h"
#include "platform/base/event.h"
#include "platform/base/format.h"
#include "platform/uefi/console.h"

namespace {

using namespace BootManagerText;

constexpr EFI_GUID BootManagerGuid = "847BC3FE-B974-446D-9449-5AD5412E993B"_guid;
constexpr EFI_FORM_ID MenuForm = 0x1000;
constexpr uint16_t ListStart = 0x0000, ListEnd = 0x0001;

// Never shown: it is there to hear that the form opens.
constexpr EFI_QUESTION_ID OpeningQuestion = 0x1212;

constexpr auto Forms = Ifr::Package(
    Ifr::FormSet(BootManagerGuid, Title, Help, FRONT_PAGE_CLASS_GUID,
                 Ifr::Form(MenuForm, Title, Ifr::Subtitle(Blank), Ifr::Subtitle(Heading), Ifr::Subtitle(Blank),
                           Ifr::SuppressIf(Ifr::Always(), Ifr::Action({OpeningQuestion, Blank, Blank})),
                           Ifr::Label(ListStart), Ifr::Label(ListEnd), Ifr::Subtitle(Blank), Ifr::Subtitle(KeyHints))));

constexpr FORM_SET_DECLARATION BootManagerFormSet{BootManagerGuid, "1DDDBE15-481D-4D2B-8277-B191EAF66525"_guid, Forms,
                                                  Messages};

constexpr EFI_STRING_ID LegacyTitles[] = {LegacyBev,    LegacyFloppy, LegacyHardDrive, LegacyCdRom,
                                          LegacyPcmcia, LegacyUsb,    LegacyNetwork,   LegacyUnknown};
constexpr size_t UnknownLegacyGroup = std::size(LegacyTitles) - 1;

std::optional<uint16_t> LegacyTypeOf(const LOAD_OPTION_ENTRY& Option) {
  auto Node = LegacyNodeOf(Option);
  return Node ? std::optional{uint16_t{Node->DeviceType}} : std::nullopt;
}

size_t LegacyGroupOf(uint16_t DeviceType) { return std::min<size_t>(DeviceType & 0xF, UnknownLegacyGroup); }

// Moves each legacy option of a known group up behind the last one of that group.
Result<> RegroupLegacyOptions() {
  auto Order = TRY(ReadOptionOrder(LOAD_OPTION_KIND::Boot));
  size_t GroupEnds[UnknownLegacyGroup] = {};  // 0 for a group that has not begun
  bool Moved = false;
  for (size_t Index = 0; Index < Order.size(); ++Index) {
    auto Option = ReadLoadOption(OptionVariableName{LOAD_OPTION_KIND::Boot, Order[Index]});
    auto Type = Option ? LegacyTypeOf(*Option) : std::nullopt;
    if (!Type || LegacyGroupOf(*Type) == UnknownLegacyGroup) continue;
    size_t& GroupEnd = GroupEnds[LegacyGroupOf(*Type)];
    if (GroupEnd == 0) {
      GroupEnd = Index + 1;
      continue;
    }
    size_t Place = GroupEnd;
    Moved |= Place != Index;
    TRY(Order.Insert(Place, Order.Take(Index)));
    for (size_t& End : GroupEnds) End += End >= Place;
  }
  return Moved ? WriteOptionOrder(LOAD_OPTION_KIND::Boot, Order) : EFI_SUCCESS;
}

void WaitForAnyKey() {
  auto* Input = SystemTable->ConIn;
  EFI_INPUT_KEY Key;
  if (WaitFor(Input->WaitForKey)) Input->ReadKeyStroke(Input, &Key);
}

}  // namespace

BootManager::BootManager() : FormSet(BootManagerFormSet) {}

EFI_STATUS BootManager::Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                                 EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  if (Action == EFI_BROWSER_ACTION_FORM_OPEN) return Question == OpeningQuestion ? OpenMenu().Status() : EFI_SUCCESS;
  if (Action != EFI_BROWSER_ACTION_CHANGED) return EFI_UNSUPPORTED;
  return Value && ActionRequest ? BootOption(Question).Status() : EFI_INVALID_PARAMETER;
}

Result<> BootManager::OpenMenu() {
  // The stored options can be listed even if they cannot be brought up to date.
  Ignore(RefreshBootOptions());
  Ignore(RegroupLegacyOptions());
  return ListOptions();
}

Result<> BootManager::ListOptions() {
  Strings.Rewind();
  OPCODE_BUFFER Opcodes;
  std::optional<uint16_t> OpenGroup;
  EFI_QUESTION_ID Question = 0;
  for (const LOAD_OPTION_ENTRY& Option : TRY(ReadBootOptions())) {
    ++Question;
    if (!Option.IsListed()) continue;
    if (auto Group = LegacyTypeOf(Option); Group != OpenGroup) {
      if (std::exchange(OpenGroup, Group)) TRY(AppendOpcode(Opcodes, Ifr::End()));
      if (Group) TRY(AppendOpcode(Opcodes, Ifr::Opening(Ifr::Subtitle(LegacyTitles[LegacyGroupOf(*Group)]))));
    }
    TRY(AppendOption(Opcodes, Question, Option));
  }
  if (OpenGroup) TRY(AppendOpcode(Opcodes, Ifr::End()));
  return Splice(MenuForm, ListStart, Opcodes, ListEnd);
}

Result<> BootManager::AppendOption(OPCODE_BUFFER& Opcodes, EFI_QUESTION_ID Question, const LOAD_OPTION_ENTRY& Option) {
  EFI_STRING_ID Description = TRY(Strings.Add(Option.Description));
  EFI_STRING_ID Path = TRY(Strings.Add(DevicePathLead, TRY(DevicePathToText(Option.FilePath))));
  return AppendOpcode(Opcodes, Ifr::Action({Question, Description, Path}));
}

Result<> BootManager::BootOption(EFI_QUESTION_ID Question) {
  auto Options = TRY(ReadBootOptions());
  if (Question == 0 || Question > Options.size()) return {};
  LOAD_OPTION_ENTRY& Option = Options[Question - 1];
  BootFromSetup(Option, BootGeometry);
  if (Failed(Option.Status)) {
    PrintToConsole("%s", OrEmpty(LookupString(PressAnyKey)));
    WaitForAnyKey();
  }
  // What was booted may have changed "BootOrder", and a stale row would boot another option than it names.
  return ListOptions();
}

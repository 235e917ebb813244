// Reading the option menus from the variables, and writing changes back.
#include "frontpage/maintenance/option_menu.h"

#include "frontpage/bootoption/enumerate.h"

namespace {

constexpr StringView BootNextVariable = u"BootNext";

// An order may name an option twice; a menu has it once.
Result<> AppendOnce(OPTION_MENU& Menu, OPTION_MENU_ENTRY Entry) {
  if (Menu.FindIf([&](const OPTION_MENU_ENTRY& Other) { return Other.OrderValue() == Entry.OrderValue(); })) return {};
  return Menu.Append(std::move(Entry));
}

Result<> UnlessAbsent(Result<> Deleted) { return Deleted.Status() == EFI_NOT_FOUND ? Result<>{} : Deleted; }

Result<> DeleteBootNext() { return UnlessAbsent(DeleteVariable(BootNextVariable, EFI_GLOBAL_VARIABLE)); }

}  // namespace

Result<OPTION_MENU> BuildBootOptionMenu() {
  auto Next = ReadVariableAs<uint16_t>(BootNextVariable);
  if (Next.Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
  OPTION_MENU Menu;
  for (LOAD_OPTION_ENTRY& Option : TRY(ReadBootOptions())) {
    bool IsBootNext = Next && *Next == Option.OptionNumber;
    if (Option.IsListed()) TRY(AppendOnce(Menu, {std::move(Option), IsBootNext}));
  }
  return Menu;
}

Result<OPTION_MENU> BuildDriverOptionMenu() {
  OPTION_MENU Menu;
  for (uint16_t Number : TRY(ReadOptionOrder(LOAD_OPTION_KIND::Driver))) {
    auto Option = ReadLoadOption(OptionVariableName{LOAD_OPTION_KIND::Driver, Number});
    if (Option.Status() != EFI_NOT_FOUND && Option.Status() != EFI_INVALID_PARAMETER)
      TRY(AppendOnce(Menu, {TRY(Option)}));
  }
  return Menu;
}

void FillOrderList(const OPTION_MENU& Menu, ORDER_LIST& List) {
  List = {};
  size_t Count = 0;
  std::optional<uint16_t> LastLegacyType;
  for (const OPTION_MENU_ENTRY& Entry : Menu) {
    if (auto Legacy = LegacyNodeOf(Entry.Option); Legacy && Entry.Option.OptionType == LOAD_OPTION_KIND::Boot) {
      uint16_t Type = Legacy->DeviceType;
      if (std::exchange(LastLegacyType, Type) == Type) continue;
    }
    if (Count < List.size()) List[Count++] = Entry.OrderValue();
  }
}

Result<> WriteBootNext(OPTION_MENU& Menu, uint32_t Choice) {
  if (Choice == NoBootNextChoice) {
    TRY(DeleteBootNext());
  } else {
    if (Choice >= Menu.size() || Menu[Choice].IsDeleted) return EFI_NOT_FOUND;
    uint16_t Number = Menu[Choice].Option.OptionNumber;
    TRY(WriteVariable(BootNextVariable, EFI_GLOBAL_VARIABLE, LastingVariable, BytesOf(Number)));
  }
  for (size_t Index = 0; Index < Menu.size(); ++Index) Menu[Index].IsBootNext = Index == Choice;
  return {};
}

Result<> DeleteCheckedOptions(OPTION_MENU& Menu, const ENTRY_BYTES& Checks) {
  for (size_t Index = 0; OPTION_MENU_ENTRY & Entry : ShownOf(Menu)) {
    if (!Checks[Index++] || Entry.IsDeleted) continue;
    TRY(UnlessAbsent(DeleteLoadOption(Entry.Option.OptionNumber, Entry.Option.OptionType)));
    if (Entry.IsBootNext) TRY(DeleteBootNext());
    Entry.IsDeleted = true;
  }
  return {};
}

Result<> ReorderOptions(LOAD_OPTION_KIND Kind, const ORDER_LIST& List) {
  auto Order = TRY(ReadOptionOrder(Kind));
  if (Order.empty()) return EFI_OUT_OF_RESOURCES;
  size_t Placed = 0;
  for (uint32_t Value : List) {
    if (Value == 0) break;
    size_t Place = Placed;
    while (Place < Order.size() && Order[Place] != Value - 1) ++Place;
    if (Place < Order.size()) TRY(Order.Insert(Placed++, Order.Take(Place)));
  }
  return WriteOptionOrder(Kind, Order);
}

Result<> AddNewOption(LOAD_OPTION_KIND Kind, DevicePathView Path, StringView Description, StringView OptionalData,
                      bool ForceReconnect) {
  uint16_t Number = TRY(FindFreeOptionNumber(Kind));
  OptionVariableName Name{Kind, Number};
  Bytes Data;
  if (!OptionalData.empty()) TRY(AppendText(Data, OptionalData));
  uint32_t Attributes = LOAD_OPTION_ACTIVE | (ForceReconnect ? LOAD_OPTION_FORCE_RECONNECT : 0);
  auto Option =
      TRY(InitializeLoadOption(Number, Kind, Attributes, Description.empty() ? Name : Description, Path, Data));
  return AddLoadOption(Option);
}

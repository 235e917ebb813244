// Forms as source. Each function yields the bytes of an IFR opcode, with those of the opcodes in its scope, so that a
// form set is declared as its questions and becomes a package at compile time:
//
//   constexpr auto Forms = Ifr::Package(Ifr::FormSet(
//       FormSetGuid, Title, Help, EFI_HII_PLATFORM_SETUP_FORMSET_GUID, Ifr::VarStore<Store>(),
//       Ifr::Form(MainForm, Title,
//                 Ifr::CheckBox({DhcpQuestion, DhcpPrompt, DhcpHelp, Ifr::Callback, Store.At(offsetof(DATA, Dhcp))}),
//                 Ifr::SuppressIf(Ifr::Equals(DhcpQuestion, 1), Ifr::Action({SaveQuestion, SavePrompt, SaveHelp})),
//                 Ifr::Label(ListLabel), Ifr::Label(EndLabel))));
//
// The same functions serve at run time, for what is spliced between two labels (hii/forms.h).
#pragma once

#include <array>
#include <bit>

#include "hii/varstore.h"
#include "platform/uefi/ifr.h"

// The label that by convention closes the part of a form that its owner rewrites.
inline constexpr uint16_t EndLabel = 0xFFFF;

struct QUESTION {
  EFI_QUESTION_ID Id;
  EFI_STRING_ID Prompt;
  EFI_STRING_ID Help;
  uint8_t Flags = 0;
  VARSTORE_FIELD Field = {};  // none for a question without storage

  constexpr operator EFI_IFR_QUESTION_HEADER() const { return {{Prompt, Help}, Id, Field.Store, Field.Offset, Flags}; }
};

namespace Ifr {

inline constexpr uint8_t Callback = EFI_IFR_FLAG_CALLBACK;
inline constexpr uint8_t ResetRequired = EFI_IFR_FLAG_RESET_REQUIRED;

// The bytes of some records, numbers and opcodes, one after the other.
template <class... Parts>
constexpr auto Join(const Parts&... Values) {
  std::array<uint8_t, (sizeof(Parts) + ...)> Joined{};
  uint8_t* Next = Joined.data();
  auto Put = [&Next]<class Part>(const Part& Value) {
    auto Raw = std::bit_cast<std::array<uint8_t, sizeof(Part)>>(Value);
    __builtin_memcpy(Next, Raw.data(), Raw.size());
    Next += Raw.size();
  };
  (Put(Values), ...);
  return Joined;
}

// One opcode: its record, whose header is filled in here, and what follows the record.
constexpr auto Opcode(EFI_IFR_OPCODE Code, const auto& Record, const auto&... Tail) {
  auto Joined = Join(Record, Tail...);
  static_assert(sizeof Joined < EFI_IFR_OP_HEADER::ScopeBit);
  Joined[0] = Code;
  Joined[1] = sizeof Joined;
  return Joined;
}

constexpr auto Bare(EFI_IFR_OPCODE Code) { return Opcode(Code, EFI_IFR_OP_HEADER{}); }
constexpr auto End() { return Bare(EFI_IFR_END_OP); }

// An opcode that opens a scope, which a later End closes.
constexpr auto Opening(auto Head) {
  Head[1] |= EFI_IFR_OP_HEADER::ScopeBit;
  return Head;
}

constexpr auto Scope(const auto& Head, const auto&... Contents) { return Join(Opening(Head), Contents..., End()); }

// What is no question.

constexpr auto Subtitle(EFI_STRING_ID Prompt) {
  return Opcode(EFI_IFR_SUBTITLE_OP, EFI_IFR_SUBTITLE{{}, {Prompt, 0}, 0});
}

constexpr auto Text(EFI_STRING_ID Prompt, EFI_STRING_ID Help, EFI_STRING_ID Second = 0) {
  return Opcode(EFI_IFR_TEXT_OP, EFI_IFR_TEXT{{}, {Prompt, Help}, Second});
}

constexpr auto Extension(IFR_EXTENSION Kind, uint16_t Number) {
  return Opcode(EFI_IFR_GUID_OP, IFR_EXTENSION_NUMBER{{}, IFR_EXTENSION_GUID, Kind, Number});
}

constexpr auto Label(uint16_t Number) { return Extension(IFR_EXTENSION::Label, Number); }

constexpr auto Banner(EFI_STRING_ID Title, uint16_t Line, BANNER_ALIGNMENT Side) {
  return Opcode(EFI_IFR_GUID_OP,
                IFR_EXTENSION_BANNER{{}, IFR_EXTENSION_GUID, IFR_EXTENSION::Banner, Title, Line, Side});
}

// Questions. Number is the unsigned type of the question's field.

constexpr auto Ref(const QUESTION& Question, EFI_FORM_ID Form) {
  return Opcode(EFI_IFR_REF_OP, EFI_IFR_REF{{}, Question, Form});
}

// An action does nothing but call back, so it always carries that flag.
constexpr auto Action(QUESTION Question) {
  Question.Flags |= Callback;
  return Opcode(EFI_IFR_ACTION_OP, EFI_IFR_ACTION{{}, Question, 0});
}

constexpr auto CheckBox(const QUESTION& Question, bool Default = false) {
  return Opcode(EFI_IFR_CHECKBOX_OP, EFI_IFR_CHECKBOX{{}, Question, Default ? EFI_IFR_CHECKBOX_DEFAULT : uint8_t{0}});
}

// A size's code is the same as the flags of a question and as the type of an option.
template <class Number>
inline constexpr uint8_t SizeCode = std::countr_zero(sizeof(Number));

template <class Number>
constexpr auto Numeric(const QUESTION& Question, Number Minimum, Number Maximum) {
  constexpr uint8_t Flags = SizeCode<Number> | EFI_IFR_DISPLAY_UINT_DEC;
  return Opcode(EFI_IFR_NUMERIC_OP, EFI_IFR_NUMERIC{{}, Question, Flags}, Minimum, Maximum, Number{0});
}

// OneOf and OrderedList take their options in a Scope, or through AppendScope.
template <class Number>
constexpr auto OneOf(const QUESTION& Question, Number Minimum = 0, Number Maximum = 0) {
  return Opcode(EFI_IFR_ONE_OF_OP, EFI_IFR_ONE_OF{{}, Question, SizeCode<Number>}, Minimum, Maximum, Number{0});
}

constexpr auto OrderedList(const QUESTION& Question, uint8_t MaxEntries) {
  return Opcode(EFI_IFR_ORDERED_LIST_OP, EFI_IFR_ORDERED_LIST{{}, Question, MaxEntries, 0});
}

template <class Number>
constexpr auto Option(EFI_STRING_ID Name, Number Value, bool Default = false) {
  uint8_t Flags = Default ? EFI_IFR_OPTION_DEFAULT : 0;
  return Opcode(EFI_IFR_ONE_OF_OPTION_OP, EFI_IFR_ONE_OF_OPTION{{}, Name, Flags, EFI_IFR_TYPE{SizeCode<Number>}},
                Value);
}

constexpr auto String(const QUESTION& Question, uint8_t MinLength, uint8_t MaxLength) {
  return Opcode(EFI_IFR_STRING_OP, EFI_IFR_STRING{{}, Question, MinLength, MaxLength, 0});
}

constexpr auto Password(const QUESTION& Question, uint16_t MinLength, uint16_t MaxLength) {
  return Opcode(EFI_IFR_PASSWORD_OP, EFI_IFR_PASSWORD{{}, Question, MinLength, MaxLength});
}

// Conditions, in postfix order. One of several opcodes is a scope that its first opens.

constexpr auto Always() { return Bare(EFI_IFR_TRUE_OP); }

constexpr auto Equals(EFI_QUESTION_ID Question, uint16_t Value) {
  return Opcode(EFI_IFR_EQ_ID_VAL_OP, EFI_IFR_EQ_ID_VAL{{}, Question, Value});
}

constexpr auto Not(const auto& Condition) { return Join(Condition, Bare(EFI_IFR_NOT_OP)); }
constexpr auto Or(const auto& Left, const auto& Right) { return Join(Left, Right, Bare(EFI_IFR_OR_OP)); }

template <size_t Size>
constexpr auto SuppressIf(const std::array<uint8_t, Size>& Condition, const auto&... Statements) {
  if constexpr (Size <= sizeof(EFI_IFR_EQ_ID_VAL)) {
    return Scope(Bare(EFI_IFR_SUPPRESS_IF_OP), Condition, Statements...);
  } else {
    return Scope(Bare(EFI_IFR_SUPPRESS_IF_OP), Scope(Condition), Statements...);
  }
}

// The frame.

constexpr auto Form(EFI_FORM_ID Id, EFI_STRING_ID Title, const auto&... Statements) {
  return Scope(Opcode(EFI_IFR_FORM_OP, EFI_IFR_FORM{{}, Id, Title}), Statements...);
}

template <const VARSTORE& Store>
constexpr auto VarStore() {
  std::array<char, Store.Name.size() + 1> Name{};
  for (size_t Index = 0; Index < Store.Name.size(); ++Index) Name[Index] = static_cast<char>(Store.Name[Index]);
  return Opcode(EFI_IFR_VARSTORE_OP, EFI_IFR_VARSTORE{{}, Store.Guid, Store.Id, Store.Size}, Name);
}

// The standard and the manufacturing default store, without names.
constexpr auto DefaultStores() {
  return Join(Opcode(EFI_IFR_DEFAULTSTORE_OP, EFI_IFR_DEFAULTSTORE{{}, 0, EFI_HII_DEFAULT_CLASS_STANDARD}),
              Opcode(EFI_IFR_DEFAULTSTORE_OP, EFI_IFR_DEFAULTSTORE{{}, 0, EFI_HII_DEFAULT_CLASS_MANUFACTURING}));
}

// Classes is one GUID, an array of up to three, or NoClass.
inline constexpr struct NO_CLASS {
} NoClass;

template <class Guids>
constexpr auto FormSet(const EFI_GUID& Guid, EFI_STRING_ID Title, EFI_STRING_ID Help, const Guids& Classes,
                       const auto&... Contents) {
  EFI_IFR_FORM_SET Record{{}, Guid, Title, Help, sizeof Classes / sizeof(EFI_GUID)};
  if constexpr (std::is_same_v<Guids, NO_CLASS>) {
    return Scope(Opcode(EFI_IFR_FORM_SET_OP, Record), Contents...);
  } else {
    return Scope(Opcode(EFI_IFR_FORM_SET_OP, Record, Classes), Contents...);
  }
}

// The form package of some form sets, as RegisterHiiPackageList takes it.
consteval auto Package(const auto&... FormSets) {
  constexpr uint32_t Size = sizeof(EFI_HII_PACKAGE_HEADER) + (sizeof FormSets + ...);
  return Join(Size | uint32_t{EFI_HII_PACKAGE_FORMS} << 24, FormSets...);
}

}  // namespace Ifr

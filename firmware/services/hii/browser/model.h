// A form set as the browser understands it, read from its IFR. Opcodes that it does not know are passed over.
#pragma once

#include "platform/base/hii_reader.h"

inline constexpr size_t NoCondition = SIZE_MAX;

// A suppress-if, and the one that it stands in.
struct CONDITION {
  ByteView Expression;
  size_t Outer;
};

struct OPTION {
  EFI_STRING_ID Name;
  uint64_t Value;
  size_t Condition;
};

// A subtitle, a text or a question. A copy stays good when the form set is read again, but for its two kinds of index.
struct STATEMENT {
  EFI_IFR_OPCODE Kind;
  EFI_FORM_ID Form;
  EFI_IFR_QUESTION_HEADER Question;  // all but the prompt and the help are zero for what is no question
  size_t Condition;
  size_t FirstOption;
  size_t OptionCount;

  EFI_STRING_ID SecondText;
  EFI_HII_REF Target;
  uint8_t UnitSize;  // of the number, of a character, or of an entry of the list; zero without a value
  uint64_t Minimum;  // of the number, or of the length of the text or list
  uint64_t Maximum;
  std::optional<uint64_t> Default;

  bool IsQuestion() const { return Kind != EFI_IFR_SUBTITLE_OP && Kind != EFI_IFR_TEXT_OP; }
  bool HoldsText() const { return Kind == EFI_IFR_STRING_OP || Kind == EFI_IFR_PASSWORD_OP; }
  bool HoldsNumber() const { return UnitSize && !HoldsText() && Kind != EFI_IFR_ORDERED_LIST_OP; }
  bool IsStored() const { return UnitSize && Question.VarStoreId; }
  bool CallsBack() const { return (Question.Flags & EFI_IFR_FLAG_CALLBACK) != 0; }
  size_t ValueSize() const { return HoldsNumber() ? UnitSize : UnitSize * Maximum; }
};

struct FORM {
  EFI_FORM_ID Id;
  EFI_STRING_ID Title;
  Vector<STATEMENT> Statements;
  Vector<IFR_EXTENSION_BANNER> Banners;
};

struct VARSTORE_DECLARATION {
  EFI_IFR_VARSTORE Record;
  AsciiView Name;
};

struct FORM_SET_MODEL {
  Bytes PackageList;  // what the views below point into
  EFI_GUID Guid;
  EFI_STRING_ID Title;
  Vector<VARSTORE_DECLARATION> VarStores;
  Vector<FORM> Forms;
  Vector<OPTION> Options;
  Vector<CONDITION> Conditions;

  const FORM* FindForm(EFI_FORM_ID Id) const;
  const STATEMENT* FindQuestion(EFI_QUESTION_ID Id) const;
  std::span<const OPTION> OptionsOf(const STATEMENT& Question) const {
    return std::span{Options}.subspan(Question.FirstOption, Question.OptionCount);
  }
};

// The first form set of a package list whose own GUID, or one of whose classes, is Wanted; else EFI_NOT_FOUND.
Result<FORM_SET_MODEL> ReadFormSet(Bytes PackageList, const EFI_GUID& Wanted);

// Up to eight bytes as a little-endian number.
uint64_t NumberIn(ByteView Data);

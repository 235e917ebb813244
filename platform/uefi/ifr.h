// The Internal Forms Representation: the opcodes in which a form package describes its forms (UEFI 2.10, 33.3.8), and
// the platform's own extensions for labels and banners.
#pragma once

#include "platform/uefi/hii.h"

enum EFI_IFR_OPCODE : uint8_t {
  EFI_IFR_FORM_OP = 0x01,
  EFI_IFR_SUBTITLE_OP = 0x02,
  EFI_IFR_TEXT_OP = 0x03,
  EFI_IFR_ONE_OF_OP = 0x05,
  EFI_IFR_CHECKBOX_OP = 0x06,
  EFI_IFR_NUMERIC_OP = 0x07,
  EFI_IFR_PASSWORD_OP = 0x08,
  EFI_IFR_ONE_OF_OPTION_OP = 0x09,
  EFI_IFR_SUPPRESS_IF_OP = 0x0A,
  EFI_IFR_ACTION_OP = 0x0C,
  EFI_IFR_FORM_SET_OP = 0x0E,
  EFI_IFR_REF_OP = 0x0F,
  EFI_IFR_EQ_ID_VAL_OP = 0x12,
  EFI_IFR_AND_OP = 0x15,
  EFI_IFR_OR_OP = 0x16,
  EFI_IFR_NOT_OP = 0x17,
  EFI_IFR_GRAY_OUT_IF_OP = 0x19,
  EFI_IFR_STRING_OP = 0x1C,
  EFI_IFR_ORDERED_LIST_OP = 0x23,
  EFI_IFR_VARSTORE_OP = 0x24,
  EFI_IFR_END_OP = 0x29,
  EFI_IFR_TRUE_OP = 0x46,
  EFI_IFR_FALSE_OP = 0x47,
  EFI_IFR_DEFAULT_OP = 0x5B,
  EFI_IFR_DEFAULTSTORE_OP = 0x5C,
  EFI_IFR_FORM_MAP_OP = 0x5D,
  EFI_IFR_GUID_OP = 0x5F,
};

// The standard's two bit fields are one byte here, so that an opcode can become bytes at compile time.
struct EFI_IFR_OP_HEADER {
  static constexpr uint8_t ScopeBit = 0x80;

  EFI_IFR_OPCODE OpCode;
  uint8_t LengthAndScope;

  constexpr size_t Length() const { return LengthAndScope & ~ScopeBit; }
  constexpr bool Scope() const { return (LengthAndScope & ScopeBit) != 0; }
};

enum EFI_IFR_TYPE : uint8_t {
  EFI_IFR_TYPE_NUM_SIZE_8 = 0x00,
  EFI_IFR_TYPE_NUM_SIZE_16 = 0x01,
  EFI_IFR_TYPE_NUM_SIZE_32 = 0x02,
  EFI_IFR_TYPE_NUM_SIZE_64 = 0x03,
  EFI_IFR_TYPE_BOOLEAN = 0x04,
  EFI_IFR_TYPE_TIME = 0x05,
  EFI_IFR_TYPE_DATE = 0x06,
  EFI_IFR_TYPE_STRING = 0x07,
  EFI_IFR_TYPE_OTHER = 0x08,
  EFI_IFR_TYPE_UNDEFINED = 0x09,
  EFI_IFR_TYPE_ACTION = 0x0A,
  EFI_IFR_TYPE_BUFFER = 0x0B,
  EFI_IFR_TYPE_REF = 0x0C,
};

struct [[gnu::packed]] EFI_HII_REF {
  EFI_QUESTION_ID QuestionId;
  EFI_FORM_ID FormId;
  EFI_GUID FormSetGuid;
  EFI_STRING_ID DevicePath;
};

union [[gnu::packed]] EFI_IFR_TYPE_VALUE {
  EFI_HII_REF ref;  // first, as the largest: {} clears the whole value
  uint8_t u8;
  uint16_t u16;
  uint32_t u32;
  uint64_t u64;
  bool b;
  EFI_STRING_ID string;
};
static_assert(sizeof(EFI_IFR_TYPE_VALUE) == 22);

// The flags of a question.
inline constexpr uint8_t EFI_IFR_FLAG_READ_ONLY = 0x01;
inline constexpr uint8_t EFI_IFR_FLAG_CALLBACK = 0x04;
inline constexpr uint8_t EFI_IFR_FLAG_RESET_REQUIRED = 0x10;

// The flags of a numeric or one-of question.
inline constexpr uint8_t EFI_IFR_NUMERIC_SIZE = 0x03;
inline constexpr uint8_t EFI_IFR_NUMERIC_SIZE_1 = 0x00;
inline constexpr uint8_t EFI_IFR_NUMERIC_SIZE_2 = 0x01;
inline constexpr uint8_t EFI_IFR_NUMERIC_SIZE_4 = 0x02;
inline constexpr uint8_t EFI_IFR_NUMERIC_SIZE_8 = 0x03;
inline constexpr uint8_t EFI_IFR_DISPLAY = 0x30;
inline constexpr uint8_t EFI_IFR_DISPLAY_INT_DEC = 0x00;
inline constexpr uint8_t EFI_IFR_DISPLAY_UINT_DEC = 0x10;
inline constexpr uint8_t EFI_IFR_DISPLAY_UINT_HEX = 0x20;

inline constexpr uint8_t EFI_IFR_CHECKBOX_DEFAULT = 0x01;
inline constexpr uint8_t EFI_IFR_OPTION_DEFAULT = 0x10;
inline constexpr uint8_t EFI_IFR_OPTION_DEFAULT_MFG = 0x20;
inline constexpr uint16_t EFI_HII_DEFAULT_CLASS_STANDARD = 0;
inline constexpr uint16_t EFI_HII_DEFAULT_CLASS_MANUFACTURING = 1;

struct [[gnu::packed]] EFI_IFR_STATEMENT_HEADER {
  EFI_STRING_ID Prompt;
  EFI_STRING_ID Help;
};

struct [[gnu::packed]] EFI_IFR_QUESTION_HEADER {
  EFI_IFR_STATEMENT_HEADER Header;
  EFI_QUESTION_ID QuestionId;
  EFI_VARSTORE_ID VarStoreId;
  uint16_t VarOffset;
  uint8_t Flags;
};
static_assert(sizeof(EFI_IFR_QUESTION_HEADER) == 11);

// Followed by as many class GUIDs as the low two bits of Flags say.
struct [[gnu::packed]] EFI_IFR_FORM_SET {
  static constexpr uint8_t ClassCountMask = 0x03;

  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  EFI_STRING_ID FormSetTitle;
  EFI_STRING_ID Help;
  uint8_t Flags;
};
static_assert(sizeof(EFI_IFR_FORM_SET) == 23);

struct [[gnu::packed]] EFI_IFR_FORM {
  EFI_IFR_OP_HEADER Header;
  EFI_FORM_ID FormId;
  EFI_STRING_ID FormTitle;
};

struct [[gnu::packed]] EFI_IFR_DEFAULTSTORE {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID DefaultName;
  uint16_t DefaultId;
};

// Followed by the name, in ASCII, and its NUL.
struct [[gnu::packed]] EFI_IFR_VARSTORE {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  EFI_VARSTORE_ID VarStoreId;
  uint16_t Size;
};
static_assert(sizeof(EFI_IFR_VARSTORE) == 22);

struct [[gnu::packed]] EFI_IFR_SUBTITLE {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
  uint8_t Flags;
};
static_assert(sizeof(EFI_IFR_SUBTITLE) == 7);

struct [[gnu::packed]] EFI_IFR_TEXT {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
  EFI_STRING_ID TextTwo;
};
static_assert(sizeof(EFI_IFR_TEXT) == 8);

struct [[gnu::packed]] EFI_IFR_REF {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
};
static_assert(sizeof(EFI_IFR_REF) == 15);

// The longest form of a reference. EFI_IFR_REF2 and EFI_IFR_REF3 are its first 17 and 33 bytes.
struct [[gnu::packed]] EFI_IFR_REF4 {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
  EFI_QUESTION_ID QuestionId;
  EFI_GUID FormSetId;
  EFI_STRING_ID DevicePath;
};
static_assert(sizeof(EFI_IFR_REF4) == 35);

struct [[gnu::packed]] EFI_IFR_ACTION {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_STRING_ID QuestionConfig;
};
static_assert(sizeof(EFI_IFR_ACTION) == 15);

struct [[gnu::packed]] EFI_IFR_CHECKBOX {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  uint8_t Flags;
};
static_assert(sizeof(EFI_IFR_CHECKBOX) == 14);

// Followed by the minimum, the maximum and the step, each of the size that Flags gives.
struct [[gnu::packed]] EFI_IFR_NUMERIC {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  uint8_t Flags;
};
using EFI_IFR_ONE_OF = EFI_IFR_NUMERIC;

// Followed by a value of the size of Type.
struct [[gnu::packed]] EFI_IFR_ONE_OF_OPTION {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID Option;
  uint8_t Flags;
  EFI_IFR_TYPE Type;
};
static_assert(sizeof(EFI_IFR_ONE_OF_OPTION) == 6);

// Followed by a value of the size of Type.
struct [[gnu::packed]] EFI_IFR_DEFAULT {
  EFI_IFR_OP_HEADER Header;
  uint16_t DefaultId;
  EFI_IFR_TYPE Type;
};

struct [[gnu::packed]] EFI_IFR_STRING {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  uint8_t MinSize;
  uint8_t MaxSize;
  uint8_t Flags;
};
static_assert(sizeof(EFI_IFR_STRING) == 16);

struct [[gnu::packed]] EFI_IFR_PASSWORD {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  uint16_t MinSize;
  uint16_t MaxSize;
};
static_assert(sizeof(EFI_IFR_PASSWORD) == 17);

struct [[gnu::packed]] EFI_IFR_ORDERED_LIST {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  uint8_t MaxContainers;
  uint8_t Flags;
};
static_assert(sizeof(EFI_IFR_ORDERED_LIST) == 15);

struct [[gnu::packed]] EFI_IFR_EQ_ID_VAL {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId;
  uint16_t Value;
};

// The GUID opcodes with this GUID are the platform's extensions; the byte behind the GUID says which. No standard gives
// the value: it is Corvane's own, and must be that of the form browser on the firmware that the images run on.
inline constexpr EFI_GUID IFR_EXTENSION_GUID = "B6D04F60-5125-4C44-8233-904CD4369F44"_guid;

enum class IFR_EXTENSION : uint8_t { Label = 0, Banner = 1, Class = 3, Subclass = 4 };
enum class BANNER_ALIGNMENT : uint8_t { Left = 0, Center = 1, Right = 2 };

// An extension that carries one number: a label, a class or a subclass.
struct [[gnu::packed]] IFR_EXTENSION_NUMBER {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  IFR_EXTENSION Extension;
  uint16_t Number;
};
static_assert(sizeof(IFR_EXTENSION_NUMBER) == 21);

struct [[gnu::packed]] IFR_EXTENSION_BANNER {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  IFR_EXTENSION Extension;
  EFI_STRING_ID Title;
  uint16_t LineNumber;
  BANNER_ALIGNMENT Alignment;
};
static_assert(sizeof(IFR_EXTENSION_BANNER) == 24);

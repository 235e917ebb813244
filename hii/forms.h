// Published forms: rewriting a part of one, and finding the form sets in the HII database.
#pragma once

#include "hii/opcodes.h"

// Opcodes that are gathered at run time.
using OPCODE_BUFFER = Bytes;

// AppendOpcode(Buffer, Ifr::Subtitle(Title))
inline Result<> AppendOpcode(OPCODE_BUFFER& Buffer, ByteView Opcode) { return Buffer.AppendAll(Opcode); }

// AppendScope(Buffer, Ifr::OneOf<uint8_t>(Question), Options): Head, then Contents in its scope.
Result<> AppendScope(OPCODE_BUFFER& Buffer, ByteView Head, ByteView Contents);

// A reference to the first form of another form set. DevicePath is a string with the text of its driver's path, or 0.
Result<> AppendRefToFormSetOpcode(OPCODE_BUFFER& Buffer, const QUESTION& Question, const EFI_GUID& FormSet,
                                  EFI_STRING_ID DevicePath);

struct SPLICE_PLACE {
  const EFI_GUID* FormSet;  // null for any
  EFI_FORM_ID Form;
  uint16_t Start;
  std::optional<uint16_t> End = EndLabel;  // without one, nothing is removed
};

// Puts Opcodes in place of all between two labels of a form. Without that form or its labels: EFI_NOT_FOUND.
Result<> SpliceFormOpcodes(EFI_HII_HANDLE Handle, const SPLICE_PLACE& Place, ByteView Opcodes);

// The same on the bytes of a package list, yielding the new list.
Result<Bytes> SplicePackageList(ByteView List, const SPLICE_PLACE& Place, ByteView Opcodes);

// Every package list in the database.
Result<Vector<EFI_HII_HANDLE>> CollectHiiHandles();

// What the opcode that opens a form set says.
struct FORM_SET_SUMMARY {
  EFI_GUID Guid;
  EFI_STRING_ID Title;
  EFI_STRING_ID Help;
  uint8_t ClassCount;
  EFI_GUID Classes[EFI_IFR_FORM_SET::ClassCountMask];

  bool HasClass(const EFI_GUID& Class) const;
};

// The first form set of each form package in a package list; none for a list without forms.
Result<Vector<FORM_SET_SUMMARY>> CollectFormSetOpcodes(EFI_HII_HANDLE Handle);

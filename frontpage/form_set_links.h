// Links to the form sets of others, which ask for a place in one of Foyer's menus by a class GUID.
#pragma once

#include "frontpage/string_pool.h"

inline constexpr EFI_GUID FRONT_PAGE_CLASS_GUID = "E58809F8-FBC1-48E2-883A-A30FDC4B441E"_guid;

// The last form set of a package list that has the class; EFI_NOT_FOUND if none has.
Result<FORM_SET_SUMMARY> FindFormSetByClassGuid(EFI_HII_HANDLE Handle, const EFI_GUID& Class);

// The device path of the driver that registered a package list; EFI_NOT_FOUND if there is none.
Result<String> GetHiiDriverPathText(EFI_HII_HANDLE Handle);

// A reference, in a form of the pool's form set, to the form set Target of the package list Handle. Its title, its
// help and its driver's path become strings of the pool, in each of the form set's languages; Missing is the string of
// that form set that stands for a title or help that is not there.
Result<> AppendFormSetLink(OPCODE_BUFFER& Opcodes, StringPool& Strings, EFI_QUESTION_ID Question, EFI_HII_HANDLE Handle,
                           const FORM_SET_SUMMARY& Target, EFI_STRING_ID Missing);

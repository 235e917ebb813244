// The HOB list, which on a board the phase before DXE would leave.
#pragma once

#include "platform/base/bytes.h"

// A list of GUID extension HOBs of one name.
Result<Bytes> BuildHobList(const EFI_GUID& Name, std::initializer_list<ByteView> Contents);

// The pieces of an HII configuration string (UEFI 2.10, 35.2), which both the owners of forms and the browser write.
#pragma once

#include "platform/base/bytes.h"

// Two lower-case digits for each byte, in the order of memory; and for the bytes as one little-endian number.
Result<> AppendConfigBytes(String& Text, ByteView Data);
Result<> AppendConfigNumber(String& Text, ByteView Number);

// "GUID=...&NAME=...&PATH=..."
Result<String> FormatConfigHeader(const EFI_GUID& Guid, StringView Name, ByteView Path);

// The request for all of a buffer of this size.
Result<String> FormatBlockRequest(StringView Header, size_t Size);

// The browser exchanges values without a header, but the routing protocol wants one: this stands in for it.
inline constexpr StringView TemplateConfigHeader = u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00";

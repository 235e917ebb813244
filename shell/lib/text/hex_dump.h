// Bytes in hex and as characters, sixteen to a line.
#pragma once

#include "platform/base/bytes.h"

// Offset is what the first byte is to be called.
void PrintHexDump(size_t Indent, uint64_t Offset, ByteView Data);

// With an indent of four, and offsets from 0.
Result<> AppendHexDumpText(String& Text, ByteView Data);

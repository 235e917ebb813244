// The HII configuration routing protocol, for buffer varstores. ExportConfig and GetAltConfig are EFI_UNSUPPORTED.
#pragma once

#include "platform/base/bytes.h"

Result<> InstallConfigRouting();

// Answers a request "<header>&OFFSET=..&WIDTH=.." with the same and each "&VALUE=..". Both functions take what they
// have done off the front of their text, so that after a failure it begins at the '&' of the element at fault.
Result<String> BlockToConfig(StringView& Request, ByteView Block);

// Writes the values that fit into Block, and returns the size that all of them need.
Result<size_t> ConfigToBlock(StringView& Configuration, ByteSpan Block);

// How often the protocol's ConfigToBlock has been called.
size_t CountUnpackedConfigurations();

// The UEFI compression format (UEFI 2.10, chapter 19): our encoder, and the firmware's decoder.
#pragma once

#include "platform/base/bytes.h"

// A source too large for the format's 32-bit sizes is EFI_BAD_BUFFER_SIZE.
Result<Bytes> CompressToUefiFormat(ByteView Source);

// What the header says that the data expand to.
Result<size_t> QueryDecompressedSize(ByteView Compressed);
Result<Bytes> DecompressUefiFormat(ByteView Compressed);

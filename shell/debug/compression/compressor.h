// The UEFI compression format (UEFI 2.10, chapter 19): our encoder, and the firmware's decoder.
#pragma once

#include "platform/base/bytes.h"

// Writes the stream into the destination as far as DestinationLength reaches, and sets DestinationLength to the
// stream's full size: EFI_BUFFER_TOO_SMALL when that is more. A caller asks first with no destination and a length of
// 0. A source too large for the format's 32-bit sizes is EFI_BAD_BUFFER_SIZE.
[[nodiscard]] EFI_STATUS CompressToUefiFormat(ByteView Source, uint8_t* Destination, size_t& DestinationLength);
// Asks for the size, then compresses into a buffer of that size.
Result<Bytes> CompressToUefiFormat(ByteView Source);

// What the header says that the data expand to.
Result<size_t> QueryDecompressedSize(ByteView Compressed);
Result<Bytes> DecompressUefiFormat(ByteView Compressed);

// The MD5 message digest (RFC 1321), which CHAP asks for.
#pragma once

#include <array>

#include "platform/base/bytes.h"

using MD5_DIGEST = std::array<uint8_t, 16>;

// Of the pieces, one after the other. Nothing of them stays behind in memory.
MD5_DIGEST ComputeMd5Digest(std::initializer_list<ByteView> Pieces);

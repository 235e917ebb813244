// The non-volatile variable in which a controller's settings last. Its name is the controller's MAC text.
#pragma once

#include <array>

#include "platform/base/bytes.h"
#include "platform/uefi/ip4.h"

// The data of each item, by its type. An empty one is not stored.
template <class Data>
using PerDataType = std::array<Data, Ip4Config2DataTypeMaximum>;

// A corrupt variable is deleted, and is EFI_NOT_FOUND too.
Result<PerDataType<Bytes>> ReadIp4ConfigVariable(StringView MacText);

Result<> WriteIp4ConfigVariable(StringView MacText, const PerDataType<ByteView>& Items);

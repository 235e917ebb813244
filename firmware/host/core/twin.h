// An image's twin: the same sources, built as a shared object for the host.
#pragma once

#include <memory>
#include <string>

#include "platform/base/bytes.h"
#include "platform/uefi/image.h"

namespace Host {

// One load of a twin, with globals of its own in their initial state.
struct TWIN {
  EFI_IMAGE_ENTRY_POINT Entry = nullptr;
  ByteView Code;
};

struct TWIN_RELEASER {
  void operator()(TWIN* Twin) const;
};
using TwinLease = std::unique_ptr<TWIN, TWIN_RELEASER>;

// Null if there is no such twin.
TwinLease LeaseTwin(const std::string& Path);

}  // namespace Host

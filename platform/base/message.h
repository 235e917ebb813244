// What the build makes of *.messages and *.man files (see tools/compile_messages.py).
#pragma once

#include "platform/base/bytes.h"

// The HII string packages of one set of messages, a package for each language.
struct MESSAGE_SET {
  ByteView Packages;
  EFI_HII_HANDLE Handle = nullptr;  // of the package list, while it is registered
};

struct MESSAGE {
  MESSAGE_SET* Set;
  EFI_STRING_ID Id;

  constexpr operator EFI_STRING_ID() const { return Id; }
};

// Checking a file of HII package lists. The database trusts the lengths in what it is given, so nothing reaches it
// that has not passed here.
#pragma once

#include "platform/base/bytes.h"

// The lists, each with its header; there is at least one. Any damage, in whichever of them, is EFI_VOLUME_CORRUPTED.
Result<Vector<ByteView>> SplitCheckedPackageLists(ByteView Data);

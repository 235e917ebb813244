// The glyphs that Foyer's screens need beyond Latin-1, for a graphical console whose own font may lack them.
#pragma once

#include "platform/base/bytes.h"

// An HII simple-font package.
ByteView FontPackage();

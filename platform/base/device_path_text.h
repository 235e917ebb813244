// Device paths as text, in both directions (UEFI 2.10, 10.6): "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)".
#pragma once

#include "platform/base/device_path.h"

// DisplayOnly picks the short forms, which leave fields out; AllowShortcuts the names of well-known vendor nodes, such
// as "VenVt100()". A node that is unknown, or that its own form cannot express, is shown as its bytes: "Msg(99,0102)".
Result<String> DevicePathToText(DevicePathView Path, bool DisplayOnly = false, bool AllowShortcuts = false);

Result<String> DeviceNodeToText(DeviceNode Node, bool DisplayOnly = false, bool AllowShortcuts = false);

// Text that is not the call of a known form is a file's name. Arguments go by position, and one that is left out has
// its default; one that is malformed, too large for its field or too many is EFI_INVALID_PARAMETER.
Result<DevicePath> DevicePathFromText(StringView Text);
Result<Bytes> DeviceNodeFromText(StringView Text);

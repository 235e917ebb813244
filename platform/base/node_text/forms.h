// The text forms of device nodes: a name, and the fields that become the arguments behind it.
#pragma once

#include "platform/base/node_text/fields.h"
#include "platform/uefi/device_path.h"

namespace NodeText {

enum class USE : uint8_t {
  Always,
  Shortcut,  // printed only where shortcuts are allowed
  Display,   // printed only for display, and never read: it leaves something out
};

// The nodes that a form is for. The length is that of the fixed part; only a form with a tail takes a longer node.
struct NODE_KIND {
  EFI_DEVICE_PATH_PROTOCOL Header;
  uint8_t GuidOffset = 0;
  const EFI_GUID* Guid = nullptr;  // that the node must hold there
};

// As a type or sub-type: any, for it is one of the fields.
inline constexpr uint8_t Any = 0;

struct FORM {
  StringView Name;
  NODE_KIND Node;
  std::initializer_list<FIELD> Fields;
  USE Use = USE::Always;
};

// In both directions the first form that fits is taken, so the special ones come before the general.
std::span<const FORM> AllForms();

}  // namespace NodeText

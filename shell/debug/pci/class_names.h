// The names of PCI class codes.
#pragma once

#include <stdint.h>

struct PCI_CLASS_NAMES {
  const char* BaseClass;
  const char* SubClass;
  const char* Interface;
};

// A level without a name is "UNDEFINED", and so are those below it.
PCI_CLASS_NAMES LookUpPciClassNames(uint32_t ClassCode);

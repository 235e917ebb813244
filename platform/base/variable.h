// The firmware's variables.
#pragma once

#include "platform/base/bytes.h"
#include "platform/base/firmware.h"

inline constexpr uint32_t VolatileVariable = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
inline constexpr uint32_t LastingVariable = VolatileVariable | EFI_VARIABLE_NON_VOLATILE;

// EFI_NOT_FOUND means that there is no such variable; any other error, that there may be one.
Result<Bytes> ReadVariable(StringView Name, const EFI_GUID& Vendor = EFI_GLOBAL_VARIABLE,
                           uint32_t* Attributes = nullptr);

// A variable that is one T; one of another size is EFI_BAD_BUFFER_SIZE.
template <PlainData T>
Result<T> ReadVariableAs(StringView Name, const EFI_GUID& Vendor = EFI_GLOBAL_VARIABLE) {
  auto Data = TRY(ReadVariable(Name, Vendor));
  if (Data.size() != sizeof(T)) return EFI_BAD_BUFFER_SIZE;
  return ReadAt<T>(Data);
}

// A variable that is narrow text, terminated or not.
Result<AsciiString> ReadAsciiVariable(StringView Name, const EFI_GUID& Vendor = EFI_GLOBAL_VARIABLE);

Result<> WriteVariable(StringView Name, const EFI_GUID& Vendor, uint32_t Attributes, ByteView Data);
Result<> DeleteVariable(StringView Name, const EFI_GUID& Vendor);

struct VARIABLE_NAME {
  String Name;
  EFI_GUID Vendor;
};

// In the store's order. A list, not a walk, so that the caller may change variables on the way.
Result<Vector<VARIABLE_NAME>> ListVariables();

// The shell protocol's members for environment variables and aliases. The texts that they return are lent until the
// current command line has run.
#pragma once

#include "platform/uefi/types.h"

namespace Member {

const char16_t* GetEnv(const char16_t* Name);
const char16_t* GetEnvEx(const char16_t* Name, uint32_t* Attributes);
EFI_STATUS SetEnv(const char16_t* Name, const char16_t* Value, bool Volatile);
const char16_t* GetAlias(const char16_t* Alias, bool* Volatile);
EFI_STATUS SetAlias(const char16_t* Command, const char16_t* Alias, bool Replace, bool Volatile);

}  // namespace Member

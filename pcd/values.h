// Reading and writing tokens' values, in the database or in variables, and telling those who asked of a write.
#pragma once

#include "pcd/database.h"

// Ledgerly's one database. The protocols' members take no instance.
extern constinit PcdDatabase Database;

// The room of a token's value, brought up to date from its variable; empty for an unknown token.
// Size is how much the caller will read, or 0 for all of it.
ByteSpan GetTokenValueAddress(size_t LocalToken, size_t Size);

// 0 for an unknown token.
size_t GetTokenSize(size_t LocalToken);

enum class SET_KIND { FixedSize, Pointer };

// A pointer set that is too large is answered with the token's maximum in Size.
Result<> WriteTokenValue(size_t LocalToken, void* Data, size_t& Size, SET_KIND Kind);
Result<> WriteTokenValueInSpace(const EFI_GUID* Space, size_t ExtendedToken, void* Data, size_t& Size, SET_KIND Kind);

// Without a space, Number is a local one.
EFI_STATUS CallbackOnSet(const EFI_GUID* Space, size_t Number, EFI_PCD_PROTOCOL_CALLBACK Function);
EFI_STATUS CancelCallback(const EFI_GUID* Space, size_t Number, EFI_PCD_PROTOCOL_CALLBACK Function);

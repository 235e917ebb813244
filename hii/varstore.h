// A form set's buffer varstore as its owner sees it: the header that names it in configuration strings (UEFI 2.10,
// 35.2), the browser's working copy of it, and the answers to the configuration access protocol.
#pragma once

#include "platform/base/bytes.h"
#include "platform/uefi/hii.h"

struct VARSTORE_FIELD {
  EFI_VARSTORE_ID Store = 0;
  uint16_t Offset = 0;
};

struct VARSTORE {
  EFI_GUID Guid;
  StringView Name;  // a literal: the firmware reads it up to its terminator
  EFI_VARSTORE_ID Id;
  uint16_t Size;

  constexpr VARSTORE_FIELD At(size_t Offset) const { return {Id, static_cast<uint16_t>(Offset)}; }
};

// "GUID=...&NAME=...&PATH=...", with the device path of Driver, or an empty path without one.
Result<String> BuildConfigHeader(const VARSTORE& Store, EFI_HANDLE Driver);

// Whether a configuration string names the varstore by GUID and name. Its path is not compared.
bool CheckConfigHeader(const VARSTORE& Store, StringView Configuration);

// The values that the browser shows, saved or not. They are there while it calls the form set's owner.
Result<> GetBrowserBuffer(const VARSTORE& Store, ByteSpan Buffer);
Result<> SetBrowserBuffer(const VARSTORE& Store, ByteView Buffer);

// All of ExtractConfig for a varstore whose values are in Buffer. No request, or one without an offset, asks for all.
EFI_STATUS ExtractBufferConfig(const VARSTORE& Store, EFI_HANDLE Driver, ByteView Buffer, const char16_t* Request,
                               const char16_t*& Progress, char16_t*& Results);

// Writes the values of a configuration into Buffer, whatever varstore its header names.
Result<> ConfigToBuffer(const char16_t* Configuration, ByteSpan Buffer, const char16_t*& Progress);

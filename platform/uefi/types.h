// The vocabulary of UEFI: handles, GUIDs, statuses and time (UEFI 2.10, 2.3.1 and appendices A and D).
//
// Throughout platform/uefi the standard's UINTN is size_t, BOOLEAN is bool, CHAR16 is char16_t and the other numbers
// are the sized types. A protocol carries its GUID as the static member `Guid`, which the base library looks for.
#pragma once

#include <stddef.h>
#include <stdint.h>

using EFI_HANDLE = struct OPAQUE_HANDLE*;
using EFI_EVENT = struct OPAQUE_EVENT*;
using EFI_HII_HANDLE = struct OPAQUE_HII_HANDLE*;
using EFI_STRING_ID = uint16_t;
using EFI_TPL = size_t;
using EFI_LBA = uint64_t;
using EFI_PHYSICAL_ADDRESS = uint64_t;
using EFI_VIRTUAL_ADDRESS = uint64_t;

struct EFI_GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  bool operator==(const EFI_GUID&) const = default;
};
static_assert(sizeof(EFI_GUID) == 16);

// A GUID in registry format: "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"_guid. A malformed one does not compile.
consteval EFI_GUID operator""_guid(const char* Text, size_t Length) {
  if (Length != 36 || Text[8] != '-' || Text[13] != '-' || Text[18] != '-' || Text[23] != '-') __builtin_trap();
  auto Hex = [Text](size_t Start, size_t Digits) {
    uint32_t Value = 0;
    for (size_t Index = Start; Index < Start + Digits; ++Index) {
      char Digit = Text[Index];
      if ((Digit < '0' || Digit > '9') && (Digit < 'A' || Digit > 'F')) __builtin_trap();
      Value = Value * 16 + (Digit <= '9' ? Digit - '0' : Digit - 'A' + 10);
    }
    return Value;
  };
  EFI_GUID Guid{Hex(0, 8), static_cast<uint16_t>(Hex(9, 4)), static_cast<uint16_t>(Hex(14, 4)), {}};
  for (size_t Byte = 0; Byte < 8; ++Byte)
    Guid.Data4[Byte] = static_cast<uint8_t>(Hex((Byte < 2 ? 19 : 20) + 2 * Byte, 2));
  return Guid;
}

inline constexpr uint64_t EFI_ERROR_BIT = uint64_t{1} << 63;

enum class EFI_STATUS : uint64_t {
  EFI_SUCCESS = 0,

  EFI_WARN_UNKNOWN_GLYPH = 1,
  EFI_WARN_DELETE_FAILURE = 2,
  EFI_WARN_WRITE_FAILURE = 3,
  EFI_WARN_BUFFER_TOO_SMALL = 4,
  EFI_WARN_STALE_DATA = 5,
  EFI_WARN_FILE_SYSTEM = 6,
  EFI_WARN_RESET_REQUIRED = 7,

  EFI_LOAD_ERROR = EFI_ERROR_BIT | 1,
  EFI_INVALID_PARAMETER = EFI_ERROR_BIT | 2,
  EFI_UNSUPPORTED = EFI_ERROR_BIT | 3,
  EFI_BAD_BUFFER_SIZE = EFI_ERROR_BIT | 4,
  EFI_BUFFER_TOO_SMALL = EFI_ERROR_BIT | 5,
  EFI_NOT_READY = EFI_ERROR_BIT | 6,
  EFI_DEVICE_ERROR = EFI_ERROR_BIT | 7,
  EFI_WRITE_PROTECTED = EFI_ERROR_BIT | 8,
  EFI_OUT_OF_RESOURCES = EFI_ERROR_BIT | 9,
  EFI_VOLUME_CORRUPTED = EFI_ERROR_BIT | 10,
  EFI_VOLUME_FULL = EFI_ERROR_BIT | 11,
  EFI_NO_MEDIA = EFI_ERROR_BIT | 12,
  EFI_MEDIA_CHANGED = EFI_ERROR_BIT | 13,
  EFI_NOT_FOUND = EFI_ERROR_BIT | 14,
  EFI_ACCESS_DENIED = EFI_ERROR_BIT | 15,
  EFI_NO_RESPONSE = EFI_ERROR_BIT | 16,
  EFI_NO_MAPPING = EFI_ERROR_BIT | 17,
  EFI_TIMEOUT = EFI_ERROR_BIT | 18,
  EFI_NOT_STARTED = EFI_ERROR_BIT | 19,
  EFI_ALREADY_STARTED = EFI_ERROR_BIT | 20,
  EFI_ABORTED = EFI_ERROR_BIT | 21,
  EFI_ICMP_ERROR = EFI_ERROR_BIT | 22,
  EFI_TFTP_ERROR = EFI_ERROR_BIT | 23,
  EFI_PROTOCOL_ERROR = EFI_ERROR_BIT | 24,
  EFI_INCOMPATIBLE_VERSION = EFI_ERROR_BIT | 25,
  EFI_SECURITY_VIOLATION = EFI_ERROR_BIT | 26,
  EFI_CRC_ERROR = EFI_ERROR_BIT | 27,
  EFI_END_OF_MEDIA = EFI_ERROR_BIT | 28,
  EFI_END_OF_FILE = EFI_ERROR_BIT | 31,
  EFI_INVALID_LANGUAGE = EFI_ERROR_BIT | 32,
  EFI_COMPROMISED_DATA = EFI_ERROR_BIT | 33,
  EFI_IP_ADDRESS_CONFLICT = EFI_ERROR_BIT | 34,
  EFI_HTTP_ERROR = EFI_ERROR_BIT | 35,

  // The network protocols' own errors.
  EFI_NETWORK_UNREACHABLE = EFI_ERROR_BIT | 100,
  EFI_HOST_UNREACHABLE = EFI_ERROR_BIT | 101,
  EFI_PROTOCOL_UNREACHABLE = EFI_ERROR_BIT | 102,
  EFI_PORT_UNREACHABLE = EFI_ERROR_BIT | 103,
  EFI_CONNECTION_FIN = EFI_ERROR_BIT | 104,
  EFI_CONNECTION_RESET = EFI_ERROR_BIT | 105,
  EFI_CONNECTION_REFUSED = EFI_ERROR_BIT | 106,
};
using enum EFI_STATUS;

// True for an error; a warning is none.
constexpr bool Failed(EFI_STATUS Status) { return (static_cast<uint64_t>(Status) & EFI_ERROR_BIT) != 0; }

struct EFI_TIME {
  uint16_t Year;
  uint8_t Month;
  uint8_t Day;
  uint8_t Hour;
  uint8_t Minute;
  uint8_t Second;
  uint8_t Pad1;
  uint32_t Nanosecond;
  int16_t TimeZone;  // minutes to add to local time to get UTC
  uint8_t Daylight;
  uint8_t Pad2;
};
static_assert(sizeof(EFI_TIME) == 16 && offsetof(EFI_TIME, TimeZone) == 12);

inline constexpr int16_t EFI_UNSPECIFIED_TIMEZONE = 2047;
inline constexpr uint8_t EFI_TIME_ADJUST_DAYLIGHT = 0x01;
inline constexpr uint8_t EFI_TIME_IN_DAYLIGHT = 0x02;

struct EFI_MAC_ADDRESS {
  uint8_t Addr[32];

  bool operator==(const EFI_MAC_ADDRESS&) const = default;
};

struct EFI_IPv4_ADDRESS {
  uint8_t Addr[4];

  bool operator==(const EFI_IPv4_ADDRESS&) const = default;
};

struct EFI_IPv6_ADDRESS {
  uint8_t Addr[16];

  bool operator==(const EFI_IPv6_ADDRESS&) const = default;
};

union EFI_IP_ADDRESS {
  uint32_t Addr[4];
  EFI_IPv4_ADDRESS v4;
  EFI_IPv6_ADDRESS v6;
};
static_assert(sizeof(EFI_IP_ADDRESS) == 16 && alignof(EFI_IP_ADDRESS) == 4);

// A link of a circular, doubly linked list, and the head of one.
struct LIST_ENTRY {
  LIST_ENTRY* ForwardLink;
  LIST_ENTRY* BackLink;
};
static_assert(sizeof(LIST_ENTRY) == 16);

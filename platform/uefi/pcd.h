// The platform configuration database's protocols: the two of PI 1.8, volume 3, chapter 8, and the firmware's own two,
// which also reach a token by its local number. No member takes an instance.
#pragma once

#include "platform/uefi/types.h"

// Gives the binary interface for reading, setting, watching and listing the tokens of the platform
// configuration database. A token is named by a space GUID and a number, or in the firmware's own
// protocols also by a local number alone. The access protocols carry the values and the info
// protocols describe a token's type, size and name. Since no instance is passed, all callers work
// on the same database, and a choice of SKU holds for all of them. The assertions count the
// members, as a missing or misplaced one would shift each later call to the wrong function.
enum EFI_PCD_TYPE : uint32_t {
  EFI_PCD_TYPE_8,
  EFI_PCD_TYPE_16,
  EFI_PCD_TYPE_32,
  EFI_PCD_TYPE_64,
  EFI_PCD_TYPE_BOOL,
  EFI_PCD_TYPE_PTR,
};

struct EFI_PCD_INFO {
  EFI_PCD_TYPE PcdType;
  // In bytes; padding after the four-byte type puts it at 8.
  size_t PcdSize;
  char* PcdName;  // the caller frees it; null where the database has no names
};
static_assert(sizeof(EFI_PCD_INFO) == 24);

using EFI_PCD_PROTOCOL_CALLBACK = void (*)(const EFI_GUID* Guid, size_t CallBackToken, void* TokenData,
                                           size_t TokenDataSize);

struct EFI_PCD_PROTOCOL {
  static constexpr EFI_GUID Guid = "13A3F0F6-264A-3EF0-F2E0-DEC512342F34"_guid;

  void (*SetSku)(size_t SkuId);
  // The readers return the bare value and have no way to report a failure, so the token and its
  // type must be known to be right beforehand. Use the reader whose width matches the token.
  uint8_t (*Get8)(const EFI_GUID* Space, size_t TokenNumber);
  uint16_t (*Get16)(const EFI_GUID* Space, size_t TokenNumber);
  uint32_t (*Get32)(const EFI_GUID* Space, size_t TokenNumber);
  uint64_t (*Get64)(const EFI_GUID* Space, size_t TokenNumber);
  // Points to the value and carries no length; GetSize supplies it.
  void* (*GetPtr)(const EFI_GUID* Space, size_t TokenNumber);
  bool (*GetBool)(const EFI_GUID* Space, size_t TokenNumber);
  size_t (*GetSize)(const EFI_GUID* Space, size_t TokenNumber);
  EFI_STATUS (*Set8)(const EFI_GUID* Space, size_t TokenNumber, uint8_t Value);
  EFI_STATUS (*Set16)(const EFI_GUID* Space, size_t TokenNumber, uint16_t Value);
  EFI_STATUS (*Set32)(const EFI_GUID* Space, size_t TokenNumber, uint32_t Value);
  EFI_STATUS (*Set64)(const EFI_GUID* Space, size_t TokenNumber, uint64_t Value);
  // SizeOfBuffer goes both ways: when it exceeds the token's maximum, the call fails and puts that
  // maximum there.
  EFI_STATUS (*SetPtr)(const EFI_GUID* Space, size_t TokenNumber, size_t* SizeOfBuffer, void* Buffer);
  EFI_STATUS (*SetBool)(const EFI_GUID* Space, size_t TokenNumber, bool Value);
  // CallBackToken is the number of the token to watch, not a handle for the registration;
  // cancelling takes the same space, token and function.
  EFI_STATUS (*CallbackOnSet)(const EFI_GUID* Space, size_t CallBackToken, EFI_PCD_PROTOCOL_CALLBACK Function);
  EFI_STATUS (*CancelCallback)(const EFI_GUID* Space, size_t CallBackToken, EFI_PCD_PROTOCOL_CALLBACK Function);
  // A cursor: start with TokenNumber at 0 and pass each result back in to get the next token of
  // the space.
  EFI_STATUS (*GetNextToken)(const EFI_GUID* Space, size_t* TokenNumber);
  // Also a cursor, over spaces: start with *Space null. The GUIDs it yields belong to the database
  // and are not to be changed or freed.
  EFI_STATUS (*GetNextTokenSpace)(const EFI_GUID** Space);
};
// One member for the SKU, seven readers, six writers, two for callbacks and two for listing make
// 18.
static_assert(sizeof(EFI_PCD_PROTOCOL) == 18 * 8);

struct EFI_GET_PCD_INFO_PROTOCOL {
  static constexpr EFI_GUID Guid = "FD0F4478-0EFD-461D-BA2D-E58C45FD5F5E"_guid;

  EFI_STATUS (*GetInfo)(const EFI_GUID* Space, size_t TokenNumber, EFI_PCD_INFO* PcdInfo);
  // Takes no token, because the SKU applies to the database as a whole.
  size_t (*GetSku)();
};
static_assert(sizeof(EFI_GET_PCD_INFO_PROTOCOL) == 2 * 8);

// Offers the same operations as the PI protocol, but the order differs: seven readers by local
// number come before the seven by space, and the writers follow suit. A pointer to one protocol
// can't stand in for the other.
struct PCD_TOKEN_ACCESS_PROTOCOL {
  static constexpr EFI_GUID Guid = "11B34006-D85B-4D0A-A290-D5A571310EF7"_guid;

  void (*SelectSku)(size_t SkuId);
  // A local number needs no space. It is a different numbering from the one used within a space,
  // so the two kinds must not be mixed.
  uint8_t (*ReadUint8)(size_t TokenNumber);
  uint16_t (*ReadUint16)(size_t TokenNumber);
  uint32_t (*ReadUint32)(size_t TokenNumber);
  uint64_t (*ReadUint64)(size_t TokenNumber);
  void* (*ReadPointer)(size_t TokenNumber);
  bool (*ReadBoolean)(size_t TokenNumber);
  size_t (*ReadSize)(size_t TokenNumber);
  uint8_t (*ReadUint8InSpace)(const EFI_GUID* Space, size_t TokenNumber);
  uint16_t (*ReadUint16InSpace)(const EFI_GUID* Space, size_t TokenNumber);
  uint32_t (*ReadUint32InSpace)(const EFI_GUID* Space, size_t TokenNumber);
  uint64_t (*ReadUint64InSpace)(const EFI_GUID* Space, size_t TokenNumber);
  void* (*ReadPointerInSpace)(const EFI_GUID* Space, size_t TokenNumber);
  bool (*ReadBooleanInSpace)(const EFI_GUID* Space, size_t TokenNumber);
  size_t (*ReadSizeInSpace)(const EFI_GUID* Space, size_t TokenNumber);
  EFI_STATUS (*WriteUint8)(size_t TokenNumber, uint8_t Value);
  EFI_STATUS (*WriteUint16)(size_t TokenNumber, uint16_t Value);
  EFI_STATUS (*WriteUint32)(size_t TokenNumber, uint32_t Value);
  EFI_STATUS (*WriteUint64)(size_t TokenNumber, uint64_t Value);
  // SizeOfBuffer is a pointer here too, so pass a variable that may be overwritten and not a
  // shared constant.
  EFI_STATUS (*WritePointer)(size_t TokenNumber, size_t* SizeOfBuffer, void* Buffer);
  EFI_STATUS (*WriteBoolean)(size_t TokenNumber, bool Value);
  EFI_STATUS (*WriteUint8InSpace)(const EFI_GUID* Space, size_t TokenNumber, uint8_t Value);
  EFI_STATUS (*WriteUint16InSpace)(const EFI_GUID* Space, size_t TokenNumber, uint16_t Value);
  EFI_STATUS (*WriteUint32InSpace)(const EFI_GUID* Space, size_t TokenNumber, uint32_t Value);
  EFI_STATUS (*WriteUint64InSpace)(const EFI_GUID* Space, size_t TokenNumber, uint64_t Value);
  EFI_STATUS (*WritePointerInSpace)(const EFI_GUID* Space, size_t TokenNumber, size_t* SizeOfBuffer, void* Buffer);
  EFI_STATUS (*WriteBooleanInSpace)(const EFI_GUID* Space, size_t TokenNumber, bool Value);
  // Callbacks exist only in the form with a space; there is no variant for a local number alone.
  EFI_STATUS (*RegisterSetCallback)(const EFI_GUID* Space, size_t TokenNumber, EFI_PCD_PROTOCOL_CALLBACK Function);
  EFI_STATUS (*UnregisterSetCallback)(const EFI_GUID* Space, size_t TokenNumber, EFI_PCD_PROTOCOL_CALLBACK Function);
  EFI_STATUS (*NextToken)(const EFI_GUID* Space, size_t* TokenNumber);
  EFI_STATUS (*NextTokenSpace)(const EFI_GUID** Space);
};
// 1 + 7 + 7 + 6 + 6 + 2 + 2 = 31 members.
static_assert(sizeof(PCD_TOKEN_ACCESS_PROTOCOL) == 31 * 8);

struct PCD_TOKEN_INFO_PROTOCOL {
  static constexpr EFI_GUID Guid = "5BE40F57-FA68-4610-BBBF-E9C5FCDAD365"_guid;

  // Fills the same structure as GetInfo, so the rule about freeing PcdName holds here as well.
  EFI_STATUS (*DescribeToken)(size_t TokenNumber, EFI_PCD_INFO* PcdInfo);
  EFI_STATUS (*DescribeTokenInSpace)(const EFI_GUID* Space, size_t TokenNumber, EFI_PCD_INFO* PcdInfo);
  size_t (*ReadSku)();
};
static_assert(sizeof(PCD_TOKEN_INFO_PROTOCOL) == 3 * 8);

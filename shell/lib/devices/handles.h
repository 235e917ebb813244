// The handle database as the commands show it: the small numbers that users type for handles, and how drivers,
// controllers and their children are related.
#pragma once

#include "platform/base/string.h"

// Handles are numbered from 1: those that exist at the first question in the firmware's order, later ones as they are
// asked about. A number is never given twice.
Result<> BuildHandleIndexList();
void ReleaseHandleIndexes();

// EFI_NOT_FOUND for a number that was not given, or whose handle is gone.
Result<EFI_HANDLE> GetHandleByIndex(uint64_t Index);

// 0 for null, and for a handle that is gone.
Result<size_t> GetIndexOfHandle(EFI_HANDLE Handle);

// What a handle is, by itself and to the driver and the controller in question.
using HANDLE_RELATION = size_t;
namespace Relation {
inline constexpr HANDLE_RELATION Image = 0x002;
inline constexpr HANDLE_RELATION DriverBinding = 0x004;
inline constexpr HANDLE_RELATION DeviceDriver = 0x008;  // manages the controller
inline constexpr HANDLE_RELATION BusDriver = 0x010;     // made children of the controller
inline constexpr HANDLE_RELATION Configuration = 0x020;
inline constexpr HANDLE_RELATION Diagnostics = 0x040;
inline constexpr HANDLE_RELATION ComponentName = 0x080;
inline constexpr HANDLE_RELATION Device = 0x100;
inline constexpr HANDLE_RELATION Parent = 0x200;      // of the controller
inline constexpr HANDLE_RELATION Controller = 0x400;  // the controller itself, or one that the driver manages
inline constexpr HANDLE_RELATION Child = 0x800;       // of the controller, or made by the driver
}  // namespace Relation

struct RELATED_HANDLE {
  EFI_HANDLE Handle;
  HANDLE_RELATION Relations;
};

// Every handle, in the firmware's order. Driver, Controller or both may be null.
Result<Vector<RELATED_HANDLE>> ComputeHandleRelations(EFI_HANDLE Driver, EFI_HANDLE Controller);

// The handles that have all the wanted relations. As everywhere here, where there are none the list is empty.
Result<Vector<EFI_HANDLE>> SelectRelatedHandles(EFI_HANDLE Driver, EFI_HANDLE Controller, HANDLE_RELATION Wanted);

// The same, but EFI_INVALID_PARAMETER for a relation that does not exist, or for children without a driver.
Result<Vector<EFI_HANDLE>> QueryRelatedHandles(EFI_HANDLE Driver, EFI_HANDLE Controller, HANDLE_RELATION Wanted);

// The children that any of its drivers made of a controller. EFI_NOT_FOUND where it has no driver.
Result<Vector<EFI_HANDLE>> CollectChildControllers(EFI_HANDLE Controller);

// The handles that carry a protocol; for null, all handles.
Result<Vector<EFI_HANDLE>> CollectHandlesForProtocol(const EFI_GUID* Protocol);

// The handles that carry any of the protocols, each once.
Result<Vector<EFI_HANDLE>> CollectHandlesForProtocolList(std::initializer_list<EFI_GUID> Protocols);

// Of a driver's languages the one asked for, else the platform's, else its first.
enum class LANGUAGE_CODES { Rfc4646, Iso639 };
Result<AsciiString> ChooseDriverLanguage(const char* Supported, LANGUAGE_CODES Codes, AsciiView Language);

// The text is the driver's own. EFI_NOT_FOUND where it tells no name.
Result<StringView> GetDriverNameForHandle(EFI_HANDLE Driver, AsciiView Language = {});

// Connects every handle, recursively. A break ends it with EFI_ABORTED.
Result<> ConnectAllControllers();

// What a shell offers the images that it runs, and what a driver offers a shell (UEFI Shell 2.2, chapter 2 and
// appendix C).
#pragma once

#include "platform/uefi/types.h"

struct EFI_DEVICE_PATH_PROTOCOL;
struct EFI_FILE_INFO;
struct EFI_FILE_PROTOCOL;
struct EFI_SYSTEM_TABLE;

// The standard leaves a file's handle opaque. Shells hand theirs to one another, and all of them mean this.
using SHELL_FILE_HANDLE = EFI_FILE_PROTOCOL*;

// What a command returns: the number of the like-named EFI_STATUS, without the error bit.
enum class SHELL_STATUS : uint64_t {
  SHELL_SUCCESS = 0,
  SHELL_LOAD_ERROR = 1,
  SHELL_INVALID_PARAMETER = 2,
  SHELL_UNSUPPORTED = 3,
  SHELL_BAD_BUFFER_SIZE = 4,
  SHELL_BUFFER_TOO_SMALL = 5,
  SHELL_NOT_READY = 6,
  SHELL_DEVICE_ERROR = 7,
  SHELL_WRITE_PROTECTED = 8,
  SHELL_OUT_OF_RESOURCES = 9,
  SHELL_VOLUME_CORRUPTED = 10,
  SHELL_VOLUME_FULL = 11,
  SHELL_NO_MEDIA = 12,
  SHELL_MEDIA_CHANGED = 13,
  SHELL_NOT_FOUND = 14,
  SHELL_ACCESS_DENIED = 15,
  SHELL_TIMEOUT = 18,
  SHELL_NOT_STARTED = 19,
  SHELL_ALREADY_STARTED = 20,
  SHELL_ABORTED = 21,
  SHELL_INCOMPATIBLE_VERSION = 25,
  SHELL_SECURITY_VIOLATION = 26,
  SHELL_NOT_EQUAL = 27,
};
using enum SHELL_STATUS;

// One file of a list. The list's head is a record of the same type that holds nothing but its link.
struct EFI_SHELL_FILE_INFO {
  LIST_ENTRY Link;
  EFI_STATUS Status;  // of opening the file
  const char16_t* FullName;
  const char16_t* FileName;
  SHELL_FILE_HANDLE Handle;
  EFI_FILE_INFO* Info;
};
static_assert(sizeof(EFI_SHELL_FILE_INFO) == 56 && offsetof(EFI_SHELL_FILE_INFO, Handle) == 40);

using EFI_SHELL_DEVICE_NAME_FLAGS = uint32_t;
inline constexpr EFI_SHELL_DEVICE_NAME_FLAGS EFI_DEVICE_NAME_USE_COMPONENT_NAME = 0x1;
inline constexpr EFI_SHELL_DEVICE_NAME_FLAGS EFI_DEVICE_NAME_USE_DEVICE_PATH = 0x2;

struct EFI_SHELL_PROTOCOL {
  static constexpr EFI_GUID Guid = "6302D008-7F9B-4F30-87AC-60C9FEF5DA4E"_guid;

  EFI_STATUS (*Execute)(const EFI_HANDLE* ParentImageHandle, const char16_t* CommandLine,
                        const char16_t* const* Environment, EFI_STATUS* StatusCode);
  const char16_t* (*GetEnv)(const char16_t* Name);
  EFI_STATUS (*SetEnv)(const char16_t* Name, const char16_t* Value, bool Volatile);
  const char16_t* (*GetAlias)(const char16_t* Alias, bool* Volatile);
  EFI_STATUS (*SetAlias)(const char16_t* Command, const char16_t* Alias, bool Replace, bool Volatile);
  EFI_STATUS (*GetHelpText)(const char16_t* Command, const char16_t* Sections, char16_t** HelpText);
  const EFI_DEVICE_PATH_PROTOCOL* (*GetDevicePathFromMap)(const char16_t* Mapping);
  const char16_t* (*GetMapFromDevicePath)(const EFI_DEVICE_PATH_PROTOCOL** DevicePath);
  EFI_DEVICE_PATH_PROTOCOL* (*GetDevicePathFromFilePath)(const char16_t* Path);
  char16_t* (*GetFilePathFromDevicePath)(const EFI_DEVICE_PATH_PROTOCOL* Path);
  EFI_STATUS (*SetMap)(const EFI_DEVICE_PATH_PROTOCOL* DevicePath, const char16_t* Mapping);
  const char16_t* (*GetCurDir)(const char16_t* FileSystemMapping);
  EFI_STATUS (*SetCurDir)(const char16_t* FileSystem, const char16_t* Dir);
  EFI_STATUS (*OpenFileList)(char16_t* Path, uint64_t OpenMode, EFI_SHELL_FILE_INFO** FileList);
  EFI_STATUS (*FreeFileList)(EFI_SHELL_FILE_INFO** FileList);
  EFI_STATUS (*RemoveDupInFileList)(EFI_SHELL_FILE_INFO** FileList);
  bool (*BatchIsActive)();
  bool (*IsRootShell)();
  void (*EnablePageBreak)();
  void (*DisablePageBreak)();
  bool (*GetPageBreak)();
  EFI_STATUS (*GetDeviceName)(EFI_HANDLE DeviceHandle, EFI_SHELL_DEVICE_NAME_FLAGS Flags, const char* Language,
                              char16_t** BestDeviceName);
  EFI_FILE_INFO* (*GetFileInfo)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS (*SetFileInfo)(SHELL_FILE_HANDLE FileHandle, const EFI_FILE_INFO* FileInfo);
  EFI_STATUS (*OpenFileByName)(const char16_t* FileName, SHELL_FILE_HANDLE* FileHandle, uint64_t OpenMode);
  EFI_STATUS (*CloseFile)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS (*CreateFile)(const char16_t* FileName, uint64_t FileAttribs, SHELL_FILE_HANDLE* FileHandle);
  EFI_STATUS (*ReadFile)(SHELL_FILE_HANDLE FileHandle, size_t* ReadSize, void* Buffer);
  EFI_STATUS (*WriteFile)(SHELL_FILE_HANDLE FileHandle, size_t* BufferSize, const void* Buffer);
  EFI_STATUS (*DeleteFile)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS (*DeleteFileByName)(const char16_t* FileName);
  EFI_STATUS (*GetFilePosition)(SHELL_FILE_HANDLE FileHandle, uint64_t* Position);
  EFI_STATUS (*SetFilePosition)(SHELL_FILE_HANDLE FileHandle, uint64_t Position);
  EFI_STATUS (*FlushFile)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS (*FindFiles)(const char16_t* FilePattern, EFI_SHELL_FILE_INFO** FileList);
  EFI_STATUS (*FindFilesInDir)(SHELL_FILE_HANDLE FileDirHandle, EFI_SHELL_FILE_INFO** FileList);
  EFI_STATUS (*GetFileSize)(SHELL_FILE_HANDLE FileHandle, uint64_t* Size);
  EFI_STATUS (*OpenRoot)(const EFI_DEVICE_PATH_PROTOCOL* DevicePath, SHELL_FILE_HANDLE* FileHandle);
  EFI_STATUS (*OpenRootByHandle)(EFI_HANDLE DeviceHandle, SHELL_FILE_HANDLE* FileHandle);
  EFI_EVENT ExecutionBreak;
  uint32_t MajorVersion;
  uint32_t MinorVersion;
  EFI_STATUS (*RegisterGuidName)(const EFI_GUID* Guid, const char16_t* GuidName);
  EFI_STATUS (*GetGuidName)(const EFI_GUID* Guid, const char16_t** GuidName);
  EFI_STATUS (*GetGuidFromName)(const char16_t* GuidName, EFI_GUID* Guid);
  const char16_t* (*GetEnvEx)(const char16_t* Name, uint32_t* Attributes);
};
static_assert(sizeof(EFI_SHELL_PROTOCOL) == 360 && offsetof(EFI_SHELL_PROTOCOL, GetFileInfo) == 176);
static_assert(offsetof(EFI_SHELL_PROTOCOL, ExecutionBreak) == 312 && offsetof(EFI_SHELL_PROTOCOL, GetEnvEx) == 352);

// On the handle of an image that a shell started.
struct EFI_SHELL_PARAMETERS_PROTOCOL {
  static constexpr EFI_GUID Guid = "752F3136-4E16-4FDC-A22A-E5F46812F4CA"_guid;

  char16_t** Argv;
  size_t Argc;
  SHELL_FILE_HANDLE StdIn;
  SHELL_FILE_HANDLE StdOut;
  SHELL_FILE_HANDLE StdErr;
};
static_assert(sizeof(EFI_SHELL_PARAMETERS_PROTOCOL) == 40);

// A command that a driver adds to the shell.
struct EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL {
  static constexpr EFI_GUID Guid = "3C7200E9-005F-4EA4-87DE-A3DFAC8A27C3"_guid;

  const char16_t* CommandName;
  SHELL_STATUS (*Handler)(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* This, EFI_SYSTEM_TABLE* SystemTable,
                          EFI_SHELL_PARAMETERS_PROTOCOL* ShellParameters, EFI_SHELL_PROTOCOL* Shell);
  char16_t* (*GetHelp)(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* This, const char* Language);
};
static_assert(sizeof(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL) == 24);

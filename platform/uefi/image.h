// Images: the protocols that describe a loaded one and supply its file (UEFI 2.10, 9.1, 9.2, 13.1 and 13.2), and the
// headers of that file (PE Format).
#pragma once

#include "platform/uefi/system.h"

using EFI_IMAGE_ENTRY_POINT = EFI_STATUS (*)(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);

inline constexpr uint32_t EFI_LOADED_IMAGE_PROTOCOL_REVISION = 0x1000;

// Revision takes four bytes and four of padding follow, so ParentHandle sits at 8; the same
// happens after LoadOptionsSize, which puts LoadOptions at 56 and ImageBase at 64. The static Guid
// takes no room in the structure.
struct EFI_LOADED_IMAGE_PROTOCOL {
  static constexpr EFI_GUID Guid = "5B1B31A1-9562-11D2-8E3F-00A0C969723B"_guid;

  uint32_t Revision;
  EFI_HANDLE ParentHandle;
  EFI_SYSTEM_TABLE* SystemTable;
  EFI_HANDLE DeviceHandle;
  // Only the part of the path below DeviceHandle; the whole path is under the separate GUID that
  // follows this structure.
  EFI_DEVICE_PATH_PROTOCOL* FilePath;
  void* Reserved;
  // In bytes, not characters: LoadOptions is untyped, and nothing promises that a string in it
  // ends with a NUL.
  uint32_t LoadOptionsSize;
  void* LoadOptions;
  void* ImageBase;
  uint64_t ImageSize;
  EFI_MEMORY_TYPE ImageCodeType;
  EFI_MEMORY_TYPE ImageDataType;
  EFI_STATUS (*Unload)(EFI_HANDLE ImageHandle);
};
static_assert(sizeof(EFI_LOADED_IMAGE_PROTOCOL) == 96 && offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageBase) == 64);

// Its interface is the whole device path that the image was loaded from, or null.
inline constexpr EFI_GUID EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID = "BC62157E-3E33-4FEC-9920-2D3B36D750DF"_guid;

struct EFI_LOAD_FILE_PROTOCOL {
  static constexpr EFI_GUID Guid = "56EC3091-954C-11D2-8E3F-00A0C969723B"_guid;

  // BufferSize goes both ways: the caller passes the room in Buffer and gets back the size of the
  // file. A null Buffer therefore asks for the size, and a second call fetches the data.
  EFI_STATUS (*LoadFile)(EFI_LOAD_FILE_PROTOCOL* This, const EFI_DEVICE_PATH_PROTOCOL* FilePath, bool BootPolicy,
                         size_t* BufferSize, void* Buffer);
};

// The signature matches the protocol above, but the GUID and the type of This differ, so the two
// cannot be swapped. This one serves files that are not boot options, and BootPolicy must be
// false.
struct EFI_LOAD_FILE2_PROTOCOL {
  static constexpr EFI_GUID Guid = "4006C0C1-FCB3-403E-996D-4A6C8724E06D"_guid;

  EFI_STATUS (*LoadFile)(EFI_LOAD_FILE2_PROTOCOL* This, const EFI_DEVICE_PATH_PROTOCOL* FilePath, bool BootPolicy,
                         size_t* BufferSize, void* Buffer);
};

// The file that a removable medium boots on AArch64 (UEFI 2.10, 3.5.1.1).
inline constexpr char16_t EFI_REMOVABLE_MEDIA_FILE_NAME[] = u"\\EFI\\BOOT\\BOOTAA64.EFI";

// Signatures are compared as little-endian integers: the file's bytes 4D 5A read as 0x5A4D.
inline constexpr uint16_t IMAGE_DOS_SIGNATURE = 0x5A4D;     // "MZ"
inline constexpr uint32_t IMAGE_NT_SIGNATURE = 0x00004550;  // "PE\0\0", followed by the file and optional headers

struct IMAGE_DOS_HEADER {
  uint16_t Magic;
  uint8_t Unused[58];
  // At offset 2 + 58 = 60. It counts from the start of the file and comes from the file itself, so
  // check it against the file's size before following it.
  uint32_t NtHeaderOffset;
};
static_assert(sizeof(IMAGE_DOS_HEADER) == 64);

inline constexpr uint16_t IMAGE_FILE_MACHINE_I386 = 0x014C;
inline constexpr uint16_t IMAGE_FILE_MACHINE_IA64 = 0x0200;
inline constexpr uint16_t IMAGE_FILE_MACHINE_EBC = 0x0EBC;
inline constexpr uint16_t IMAGE_FILE_MACHINE_AMD64 = 0x8664;
inline constexpr uint16_t IMAGE_FILE_MACHINE_ARM64 = 0xAA64;

// When this is set the file has no base relocations, and the image can run only at its preferred
// ImageBase.
inline constexpr uint16_t IMAGE_FILE_RELOCS_STRIPPED = 0x0001;

struct IMAGE_FILE_HEADER {
  uint16_t Machine;
  uint16_t NumberOfSections;
  uint32_t TimeDateStamp;
  uint32_t PointerToSymbolTable;
  uint32_t NumberOfSymbols;
  // Section headers start this many bytes after the file header, so find them by this value and
  // not by sizeof. With 16 directories it is 112 + 16 * 8 = 240.
  uint16_t SizeOfOptionalHeader;
  uint16_t Characteristics;
};
static_assert(sizeof(IMAGE_FILE_HEADER) == 20);

// Check the magic before using the structure below: the 32-bit header has narrower fields from
// ImageBase on and is laid out differently.
inline constexpr uint16_t IMAGE_NT_OPTIONAL_HDR32_MAGIC = 0x010B;
inline constexpr uint16_t IMAGE_NT_OPTIONAL_HDR64_MAGIC = 0x020B;

inline constexpr uint16_t IMAGE_SUBSYSTEM_EFI_APPLICATION = 10;
inline constexpr uint16_t IMAGE_SUBSYSTEM_EFI_BOOT_SERVICE_DRIVER = 11;
inline constexpr uint16_t IMAGE_SUBSYSTEM_EFI_RUNTIME_DRIVER = 12;

// NumberOfRvaAndSizes data directories follow it.
struct IMAGE_OPTIONAL_HEADER64 {
  uint16_t Magic;
  uint8_t MajorLinkerVersion;
  uint8_t MinorLinkerVersion;
  uint32_t SizeOfCode;
  uint32_t SizeOfInitializedData;
  uint32_t SizeOfUninitializedData;
  uint32_t AddressOfEntryPoint;
  uint32_t BaseOfCode;
  uint64_t ImageBase;
  uint32_t SectionAlignment;
  uint32_t FileAlignment;
  uint16_t MajorOperatingSystemVersion;
  uint16_t MinorOperatingSystemVersion;
  uint16_t MajorImageVersion;
  uint16_t MinorImageVersion;
  uint16_t MajorSubsystemVersion;
  uint16_t MinorSubsystemVersion;
  uint32_t Win32VersionValue;
  // The span in memory with headers included, which can exceed the size of the file.
  uint32_t SizeOfImage;
  uint32_t SizeOfHeaders;
  uint32_t CheckSum;
  uint16_t Subsystem;
  uint16_t DllCharacteristics;
  uint64_t SizeOfStackReserve;
  uint64_t SizeOfStackCommit;
  uint64_t SizeOfHeapReserve;
  uint64_t SizeOfHeapCommit;
  uint32_t LoaderFlags;
  // Check an index against this before reading its directory. Entry i lies 112 + 8 * i bytes into
  // the optional header, so the base relocations, entry 5, are at 152.
  uint32_t NumberOfRvaAndSizes;
};
static_assert(sizeof(IMAGE_OPTIONAL_HEADER64) == 112 && offsetof(IMAGE_OPTIONAL_HEADER64, Subsystem) == 68);

struct IMAGE_DATA_DIRECTORY {
  uint32_t VirtualAddress;
  uint32_t Size;
};

inline constexpr size_t IMAGE_DIRECTORY_ENTRY_IMPORT = 1;
inline constexpr size_t IMAGE_DIRECTORY_ENTRY_BASERELOC = 5;
inline constexpr size_t IMAGE_DIRECTORY_ENTRY_DEBUG = 6;
inline constexpr size_t IMAGE_NUMBEROF_DIRECTORY_ENTRIES = 16;

struct IMAGE_SECTION_HEADER {
  // A name of eight characters fills the array and has no NUL, so bound every read of it to eight.
  char Name[8];
  // Where this exceeds SizeOfRawData, the rest of the section is zeros in memory: 0x1800 over
  // 0x1000 bytes of data leaves 0x800 to clear.
  uint32_t VirtualSize;
  uint32_t VirtualAddress;
  uint32_t SizeOfRawData;
  uint32_t PointerToRawData;
  uint32_t PointerToRelocations;
  uint32_t PointerToLinenumbers;
  uint16_t NumberOfRelocations;
  uint16_t NumberOfLinenumbers;
  uint32_t Characteristics;
};
static_assert(sizeof(IMAGE_SECTION_HEADER) == 40);

inline constexpr uint32_t IMAGE_DEBUG_TYPE_CODEVIEW = 2;

// The debug data directory's Size is in bytes, so dividing it by 28 gives the number of these
// entries.
struct IMAGE_DEBUG_DIRECTORY {
  uint32_t Characteristics;
  uint32_t TimeDateStamp;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint32_t Type;
  uint32_t SizeOfData;
  // The address once loaded, relative to the image base; PointerToRawData finds the same data in
  // the file.
  uint32_t AddressOfRawData;
  uint32_t PointerToRawData;
};
static_assert(sizeof(IMAGE_DEBUG_DIRECTORY) == 28);

inline constexpr uint32_t CODEVIEW_SIGNATURE_RSDS = 0x53445352;

// The image's debug name follows it, in ASCII with a NUL.
struct CODEVIEW_RSDS_HEADER {
  uint32_t Signature;
  EFI_GUID Identifier;
  uint32_t Age;
};
// The name therefore starts 24 bytes into the record, and SizeOfData - 24 bounds its length.
static_assert(sizeof(CODEVIEW_RSDS_HEADER) == 24);

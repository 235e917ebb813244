// The load-option variables, "Boot####" and its kin, and the variables that put them in order (UEFI 2.10, 3.1). This is
// the library load_option, which the Shell's bcfg links too.
#pragma once

#include "platform/base/device_path.h"
#include "platform/base/variable.h"

enum class LOAD_OPTION_KIND : uint32_t { Driver, SysPrep, Boot, PlatformRecovery };

inline constexpr uint32_t LOAD_OPTION_ACTIVE = 0x1;
inline constexpr uint32_t LOAD_OPTION_FORCE_RECONNECT = 0x2;
inline constexpr uint32_t LOAD_OPTION_HIDDEN = 0x8;

// The number of an option that has none yet.
inline constexpr size_t UnassignedOptionNumber = 0x10000;

struct LOAD_OPTION_ENTRY {
  size_t OptionNumber = UnassignedOptionNumber;
  LOAD_OPTION_KIND OptionType = LOAD_OPTION_KIND::Boot;
  uint32_t Attributes = 0;
  String Description;
  DevicePath FilePath;
  Bytes FurtherPaths;  // the rest of the file path list, which belongs to the operating system and is only kept
  Bytes OptionalData;
  EFI_GUID VendorGuid = EFI_GLOBAL_VARIABLE;

  // Of the last attempt to boot it.
  EFI_STATUS Status = EFI_SUCCESS;
  Bytes ExitData;

  // Whether menus show it.
  bool IsListed() const { return (Attributes & (LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN)) == LOAD_OPTION_ACTIVE; }
};

struct LOAD_OPTION_NAME {
  LOAD_OPTION_KIND Kind;
  uint16_t Number;
};

// A kind's prefix and exactly four upper-case hex digits; anything else is EFI_INVALID_PARAMETER.
Result<LOAD_OPTION_NAME> ParseLoadOptionName(StringView Name);

// "Boot000A", made without an allocation.
class OptionVariableName {
 public:
  OptionVariableName(LOAD_OPTION_KIND Kind, uint16_t Number);
  const char16_t* CStr() const { return Text; }
  operator StringView() const { return Text; }

 private:
  char16_t Text[sizeof "PlatformRecovery####"];
};

Result<LOAD_OPTION_ENTRY> InitializeLoadOption(size_t Number, LOAD_OPTION_KIND Kind, uint32_t Attributes,
                                               StringView Description, DevicePathView FilePath,
                                               ByteView OptionalData = {});

// Between an entry and the data of its variable. Data that is no load option is EFI_INVALID_PARAMETER.
Result<LOAD_OPTION_ENTRY> DecodeLoadOption(LOAD_OPTION_NAME Name, ByteView Data);
Result<Bytes> EncodeLoadOption(const LOAD_OPTION_ENTRY& Option);

// EFI_NOT_FOUND if there is no such variable, EFI_INVALID_PARAMETER if it is malformed. Any other error says nothing
// about the option.
Result<LOAD_OPTION_ENTRY> ReadLoadOption(StringView Name, const EFI_GUID& Vendor = EFI_GLOBAL_VARIABLE);
Result<> WriteLoadOption(const LOAD_OPTION_ENTRY& Option);

// "BootOrder" and its kin: an absent variable is an empty order. Platform recovery has none: EFI_INVALID_PARAMETER.
Result<Vector<uint16_t>> ReadOptionOrder(LOAD_OPTION_KIND Kind);
Result<> WriteOptionOrder(LOAD_OPTION_KIND Kind, std::span<const uint16_t> Order);

// Writes an option and then puts it last in its order. One without a number is given a free one; a number that is in
// the order already, or whose variable is there, is EFI_ALREADY_STARTED.
Result<> AddLoadOption(LOAD_OPTION_ENTRY& Option);

// Takes the number out of its order, once, and deletes the variable.
Result<> DeleteLoadOption(size_t Number, LOAD_OPTION_KIND Kind);

// The smallest number below Limit (at most 0x10000) that is neither in Order nor, for a boot option, in "BootNext",
// and whose variable is not there; Limit where there is none.
Result<size_t> FindUnusedOptionNumber(LOAD_OPTION_KIND Kind, std::span<const uint16_t> Order, size_t Limit);

// The same for the kind's stored order, of all numbers; EFI_OUT_OF_RESOURCES where there is none.
Result<uint16_t> FindFreeOptionNumber(LOAD_OPTION_KIND Kind);

// The numbers of the kind's stored options, listed in its order or not, from the smallest up. The store's names are
// walked once, rather than each number's variable read.
Result<Vector<uint16_t>> ListStoredOptionNumbers(LOAD_OPTION_KIND Kind);

// The first that is equal in kind, attributes, description, file path and optional data; or null.
const LOAD_OPTION_ENTRY* FindLoadOptionInArray(const LOAD_OPTION_ENTRY& Wanted,
                                               std::span<const LOAD_OPTION_ENTRY> Options);

// The options of "BootOrder", in its order. Those that are absent or malformed are deleted and left out.
Result<Vector<LOAD_OPTION_ENTRY>> ReadBootOptions();

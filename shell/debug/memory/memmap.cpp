// memmap: prints the firmware's memory map, and how much there is of each type of memory.
#include "platform/base/memory_map.h"
#include "shell/debug/set.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-sfo"}};

constexpr uint64_t Megabyte = 0x100000;

struct MEMORY_TYPE_NAME {
  AsciiView InTable;
  AsciiView InStandardFormat;
  bool CountsInTotal = true;
};

// By EFI_MEMORY_TYPE. Any further type is shown by its number.
constexpr MEMORY_TYPE_NAME TypeNames[] = {
    {"Reserved", "Reserved", false},
    {"LoaderCode", "LoaderCode"},
    {"LoaderData", "LoaderData"},
    {"BS_Code", "BootServiceCode"},
    {"BS_Data", "BootServiceData"},
    {"RT_Code", "RuntimeCode"},
    {"RT_Data", "RuntimeData"},
    {"Available", "Available"},
    {"Unusable", "UnusableMemory", false},
    {"ACPI_Recl", "ACPIReclaimMemory"},
    {"ACPI_NVS", "ACPIMemoryNVS"},
    {"MMIO", "MemoryMappedIO", false},
    {"MMIO_Port", "MemoryMappedIOPortSpace", false},
    {"PalCode", "PalCode"},
    {"Persistent", "Persistent"},
};
constexpr size_t NamedTypeCount = std::size(TypeNames);

constexpr EFI_MEMORY_TYPE SummaryOrder[] = {
    EfiReservedMemoryType,
    EfiLoaderCode,
    EfiLoaderData,
    EfiBootServicesCode,
    EfiBootServicesData,
    EfiRuntimeServicesCode,
    EfiRuntimeServicesData,
    EfiACPIReclaimMemory,
    EfiACPIMemoryNVS,
    EfiMemoryMappedIO,
    EfiMemoryMappedIOPortSpace,
    EfiPalCode,
    EfiConventionalMemory,
    EfiPersistentMemory,
};

struct MEMORY_TYPE_TOTAL {
  uint32_t Type;
  uint64_t Pages;
};

struct PAGE_COUNTS {
  uint64_t Named[NamedTypeCount]{};
  Vector<MEMORY_TYPE_TOTAL> Others;  // in the order of their types
  uint64_t Total = 0;

  Result<> Add(uint32_t Type, uint64_t Pages) {
    if (Type >= NamedTypeCount || TypeNames[Type].CountsInTotal) Total += Pages;
    if (Type < NamedTypeCount) {
      Named[Type] += Pages;
      return {};
    }
    size_t Index = 0;
    while (Index < Others.size() && Others[Index].Type < Type) ++Index;
    if (Index == Others.size() || Others[Index].Type != Type) TRY(Others.Insert(Index, {Type, 0}));
    Others[Index].Pages += Pages;
    return {};
  }
};

void PrintRange(const EFI_MEMORY_DESCRIPTOR& Range, bool StandardFormat) {
  auto Print = [&](MESSAGE Line, FORMAT_ARGUMENT Type) {
    uint64_t End = Range.PhysicalStart + Range.NumberOfPages * EFI_PAGE_SIZE - 1;
    PrintHiiMessage(Line, Type, Range.PhysicalStart, End, Range.NumberOfPages, Range.Attribute);
  };
  if (Range.Type >= NamedTypeCount) {
    if (!StandardFormat) Print(Text::MemmapOtherRange, Range.Type);
  } else if (StandardFormat) {
    Print(Text::MemmapRangeRecord, TypeNames[Range.Type].InStandardFormat);
  } else {
    Print(Text::MemmapRange, TypeNames[Range.Type].InTable);
  }
}

void PrintSummary(const PAGE_COUNTS& Counts) {
  PrintFormatted(u"\r\n");
  for (auto Type : SummaryOrder)
    PrintHiiMessage(Text::MemmapTypeTotal, TypeNames[Type].InTable, Counts.Named[Type],
                    Counts.Named[Type] * EFI_PAGE_SIZE);
  for (auto [Type, Pages] : Counts.Others) PrintHiiMessage(Text::MemmapOtherTotal, Type, Pages, Pages * EFI_PAGE_SIZE);
  PrintHiiMessage(Text::MemmapTotal, Counts.Total * EFI_PAGE_SIZE / Megabyte, Counts.Total * EFI_PAGE_SIZE);
}

void PrintSummaryRecord(const PAGE_COUNTS& Counts) {
  auto Size = [&](EFI_MEMORY_TYPE Type) { return Counts.Named[Type] * EFI_PAGE_SIZE; };
  PrintHiiMessage(Text::MemmapSummaryRecord, Counts.Total * EFI_PAGE_SIZE, Size(EfiReservedMemoryType),
                  Size(EfiBootServicesCode), Size(EfiBootServicesData), Size(EfiRuntimeServicesCode),
                  Size(EfiRuntimeServicesData), Size(EfiLoaderCode), Size(EfiLoaderData), Size(EfiConventionalMemory),
                  Size(EfiMemoryMappedIO), Size(EfiMemoryMappedIOPortSpace), Size(EfiUnusableMemory),
                  Size(EfiACPIReclaimMemory), Size(EfiACPIMemoryNVS), Size(EfiPalCode), Size(EfiPersistentMemory));
}

Result<SHELL_STATUS> CommandMemmap(const ParameterPackage& Arguments) {
  auto Map = ReadMemoryMap();
  if (!Map) return Fail(SHELL_ACCESS_DENIED, Text::MemmapUnavailable);

  bool StandardFormat = Arguments.IsOptionPresent(u"-sfo");
  Report(StandardFormat ? Text::StandardFormatHeader : Text::MemmapHeading);
  PAGE_COUNTS Counts;
  for (const auto& Range : *Map) {
    PrintRange(Range, StandardFormat);
    TRY(Counts.Add(Range.Type, Range.NumberOfPages));
  }
  StandardFormat ? PrintSummaryRecord(Counts) : PrintSummary(Counts);
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND MemmapCommand{
    .Name = u"memmap",
    .Handler = CommandMemmap,
    .Manual = Text::MemmapManual,
    .Options = Options,
    .MaxOperands = 0,
};

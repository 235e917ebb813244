// dmem: dumps a block of memory or of memory-mapped I/O; without an address, the system table.
#include <algorithm>

#include "platform/base/protocol.h"
#include "shell/debug/arguments.h"
#include "shell/debug/memory/access.h"
#include "shell/debug/set.h"
#include "shell/lib/text/hex_dump.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-mmio"}};

constexpr uint64_t DefaultSize = 512;
constexpr size_t Indent = 2;
constexpr size_t PieceSize = 256;  // whole lines, between which the user can break off

// Dumps the bytes that lie at Source, and numbers them from Address.
Result<> DumpBytes(uint64_t Source, uint64_t Address, uint64_t Size) {
  uint8_t Buffer[PieceSize];
  for (uint64_t Done = 0; Done < Size;) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    auto Piece = ByteSpan{Buffer}.first(std::min<uint64_t>(PieceSize, Size - Done));
    for (size_t Index = 0; Index < Piece.size(); ++Index) {
      uint64_t Value = 0;
      TRY(AccessMmTarget({ACCESS_KIND::Memory, Source + Done + Index, 1}, ACCESS_DIRECTION::Read, Value));
      Piece[Index] = static_cast<uint8_t>(Value);
    }
    PrintHexDump(Indent, Address + Done, Piece);
    Done += Piece.size();
  }
  return {};
}

Result<> DumpMappedIo(uint64_t Address, uint64_t Size) {
  auto* Bridge = OrEmpty(LocateProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>());
  if (!Bridge) return Fail(SHELL_NOT_FOUND, Text::NoRootBridge);
  auto Copy = TRY(Bytes::OfSize(Size));
  if (Size > 0 && Failed(Bridge->Mem.Read(Bridge, EfiPciWidthUint8, Address, Size, Copy.data())))
    return Fail(SHELL_NOT_FOUND, Text::DmemReadFailed);
  PrintHiiMessage(Text::DmemMappedIoHeading, Address, Size);
  return DumpBytes(reinterpret_cast<uintptr_t>(Copy.data()), Address, Size);
}

// Of the configuration tables with one of these GUIDs, the last; null if there is none.
void* FindLastTable(std::initializer_list<EFI_GUID> Guids) {
  void* Found = nullptr;
  for (const auto& Entry : std::span{SystemTable->ConfigurationTable, SystemTable->NumberOfTableEntries})
    if (std::ranges::find(Guids, Entry.VendorGuid) != Guids.end()) Found = Entry.VendorTable;
  return Found;
}

void PrintSystemTable() {
  const auto& Table = *SystemTable;
  PrintHiiMessage(Text::DmemSystemTable, &Table, Table.Hdr.HeaderSize, Table.Hdr.Revision, Table.ConIn, Table.ConOut,
                  Table.StdErr, Table.RuntimeServices, Table.BootServices, FindLastTable({SAL_SYSTEM_TABLE_GUID}),
                  FindLastTable({ACPI_TABLE_GUID}), FindLastTable({EFI_ACPI_20_TABLE_GUID}),
                  FindLastTable({MPS_TABLE_GUID}), FindLastTable({SMBIOS_TABLE_GUID, SMBIOS3_TABLE_GUID}));
}

Result<SHELL_STATUS> CommandDmem(const ParameterPackage& Arguments) {
  const auto SystemTableAddress = reinterpret_cast<uintptr_t>(SystemTable);
  auto Words = Arguments.Operands();
  Result<uint64_t> Address = Words.empty() ? SystemTableAddress : ParseHexOperand(Words[0]);
  Result<uint64_t> Size = Words.size() < 2 ? DefaultSize : ParseHexOperand(Words[1]);
  if (!Address || !Size) return SHELL_INVALID_PARAMETER;

  if (Arguments.IsOptionPresent(u"-mmio")) {
    TRY(DumpMappedIo(*Address, *Size));
  } else {
    PrintHiiMessage(Text::DmemHeading, *Address, *Size);
    TRY(DumpBytes(*Address, *Address, *Size));
    if (*Address == SystemTableAddress) PrintSystemTable();
  }
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND DmemCommand{
    .Name = u"dmem",
    .Handler = CommandDmem,
    .Manual = Text::DmemManual,
    .Options = Options,
    .MaxOperands = 2,
};

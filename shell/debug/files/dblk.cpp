// dblk: dumps blocks of a device.
#include <algorithm>

#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "shell/debug/arguments.h"
#include "shell/debug/set.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/text/hex_dump.h"

namespace {

constexpr uint64_t MaxBlocks = 0x10;
constexpr size_t DumpIndent = 2;
constexpr StringView ProtocolName = u"BlockIo";

Result<> DumpBlocks(EFI_BLOCK_IO_PROTOCOL& Device, EFI_LBA First, size_t Count) {
  size_t Size = Count * Device.Media->BlockSize;
  size_t Alignment = std::max<size_t>(Device.Media->IoAlign, 1);
  if (Size == 0) PrintHiiMessage(Text::DblkNoBlocks, Device.Media->BlockSize, Count);
  auto Buffer = Bytes::OfSize(Size + Alignment);
  if (Size == 0 || !Buffer) return Fail(SHELL_DEVICE_ERROR, Text::ReadFileError, ProtocolName);

  auto Address = reinterpret_cast<uintptr_t>(Buffer->data());
  ByteSpan Blocks = ByteSpan{*Buffer}.subspan(AlignUp(Address, Alignment) - Address, Size);
  if (Failed(Device.ReadBlocks(&Device, Device.Media->MediaId, First, Size, Blocks.data())))
    return Fail(SHELL_DEVICE_ERROR, Text::ReadFileError, ProtocolName);
  PrintHiiMessage(Text::DblkHeading, First, Size, &Device);
  PrintHexDump(DumpIndent, 0, Blocks);
  return {};
}

Result<SHELL_STATUS> CommandDblk(const ParameterPackage& Arguments) {
  auto First = ParseHexOperand(Arguments.GetPositionalParameter(2).value_or(u"0"));
  auto Count = ParseHexOperand(Arguments.GetPositionalParameter(3).value_or(u"1"), 1);
  if (!First || !Count) return SHELL_INVALID_PARAMETER;

  StringView Name = Arguments.Operands()[0];
  const DEVICE_MAPPING* Mapping = FindDeviceMapping(Name);
  if (!Mapping) return Refuse(Text::InvalidArgument, Name);
  auto Located = LocateDevice(EFI_BLOCK_IO_PROTOCOL::Guid, Mapping->Device);
  if (!Located) return Refuse(Text::DblkNoProtocol, Name, ProtocolName);
  auto Device = HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(Located->Handle);
  if (!Device) return SHELL_NOT_FOUND;
  TRY(DumpBlocks(**Device, *First, std::min(*Count, MaxBlocks)));
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND DblkCommand{
    .Name = u"dblk",
    .Handler = CommandDblk,
    .Manual = Text::DblkManual,
    .MinOperands = 1,
    .MaxOperands = 3,
};

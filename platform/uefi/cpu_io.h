// Access to memory and to I/O ports as the processor sees them (PI 1.8, volume 5, 15).
#pragma once

#include "platform/uefi/types.h"

// A Fifo access stays at one address, and a Fill access at the buffer's first item.
enum EFI_CPU_IO_PROTOCOL_WIDTH : uint32_t {
  EfiCpuIoWidthUint8,
  EfiCpuIoWidthUint16,
  EfiCpuIoWidthUint32,
  EfiCpuIoWidthUint64,
  EfiCpuIoWidthFifoUint8,
  EfiCpuIoWidthFifoUint16,
  EfiCpuIoWidthFifoUint32,
  EfiCpuIoWidthFifoUint64,
  EfiCpuIoWidthFillUint8,
  EfiCpuIoWidthFillUint16,
  EfiCpuIoWidthFillUint32,
  EfiCpuIoWidthFillUint64,
  EfiCpuIoWidthMaximum,
};

struct EFI_CPU_IO2_PROTOCOL;

using EFI_CPU_IO_PROTOCOL_IO_MEM = EFI_STATUS (*)(EFI_CPU_IO2_PROTOCOL* This, EFI_CPU_IO_PROTOCOL_WIDTH Width,
                                                  uint64_t Address, size_t Count, void* Buffer);

struct EFI_CPU_IO_PROTOCOL_ACCESS {
  EFI_CPU_IO_PROTOCOL_IO_MEM Read;
  EFI_CPU_IO_PROTOCOL_IO_MEM Write;
};

struct EFI_CPU_IO2_PROTOCOL {
  static constexpr EFI_GUID Guid = "AD61F191-AE5F-4C0E-B9FA-E869D288C64F"_guid;

  EFI_CPU_IO_PROTOCOL_ACCESS Mem;
  EFI_CPU_IO_PROTOCOL_ACCESS Io;
};
static_assert(sizeof(EFI_CPU_IO2_PROTOCOL) == 32);

// One function of a PCI device (UEFI 2.10, 14.4).
#pragma once

#include "platform/uefi/types.h"

enum EFI_PCI_IO_PROTOCOL_WIDTH : uint32_t {
  EfiPciIoWidthUint8,
  EfiPciIoWidthUint16,
  EfiPciIoWidthUint32,
  EfiPciIoWidthUint64,
};

// The members that reach the device's memory and ports are not called here, and only keep their places.
struct EFI_PCI_IO_PROTOCOL {
  static constexpr EFI_GUID Guid = "4CF5B200-68B8-4CA5-9EEC-B23E3F50029A"_guid;

  using CONFIG_ACCESS = EFI_STATUS (*)(EFI_PCI_IO_PROTOCOL* This, EFI_PCI_IO_PROTOCOL_WIDTH Width, uint32_t Offset,
                                       size_t Count, void* Buffer);

  void* PollMem;
  void* PollIo;
  void* Mem[2];
  void* Io[2];
  struct {
    CONFIG_ACCESS Read;
    CONFIG_ACCESS Write;
  } Pci;
  void* CopyMem;
  void* Map;
  void* Unmap;
  void* AllocateBuffer;
  void* FreeBuffer;
  void* Flush;
  EFI_STATUS (*GetLocation)(EFI_PCI_IO_PROTOCOL* This, size_t* SegmentNumber, size_t* BusNumber, size_t* DeviceNumber,
                            size_t* FunctionNumber);
  void* Attributes;
  void* GetBarAttributes;
  void* SetBarAttributes;
  uint64_t RomSize;
  void* RomImage;
};
static_assert(sizeof(EFI_PCI_IO_PROTOCOL) == 160 && offsetof(EFI_PCI_IO_PROTOCOL, Pci) == 48);

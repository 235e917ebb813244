// Serial ports (UEFI 2.10, 12.8).
#pragma once

#include "platform/uefi/types.h"

enum EFI_PARITY_TYPE : uint32_t { DefaultParity, NoParity, EvenParity, OddParity, MarkParity, SpaceParity };
enum EFI_STOP_BITS_TYPE : uint32_t { DefaultStopBits, OneStopBit, OneFiveStopBits, TwoStopBits };

inline constexpr uint32_t EFI_SERIAL_INPUT_BUFFER_EMPTY = 0x0100;
inline constexpr uint32_t EFI_SERIAL_OUTPUT_BUFFER_EMPTY = 0x0200;

struct SERIAL_IO_MODE {
  uint32_t ControlMask;
  uint32_t Timeout;  // in microseconds
  uint64_t BaudRate;
  uint32_t ReceiveFifoDepth;
  uint32_t DataBits;
  uint32_t Parity;
  uint32_t StopBits;
};
static_assert(sizeof(SERIAL_IO_MODE) == 32 && offsetof(SERIAL_IO_MODE, BaudRate) == 8);

inline constexpr uint32_t EFI_SERIAL_IO_PROTOCOL_REVISION = 0x00010000;

struct EFI_SERIAL_IO_PROTOCOL {
  static constexpr EFI_GUID Guid = "BB25CF6F-F1D4-11D2-9A0C-0090273FC1FD"_guid;

  uint32_t Revision;
  EFI_STATUS (*Reset)(EFI_SERIAL_IO_PROTOCOL* This);
  EFI_STATUS (*SetAttributes)(EFI_SERIAL_IO_PROTOCOL* This, uint64_t BaudRate, uint32_t ReceiveFifoDepth,
                              uint32_t Timeout, EFI_PARITY_TYPE Parity, uint8_t DataBits, EFI_STOP_BITS_TYPE StopBits);
  EFI_STATUS (*SetControl)(EFI_SERIAL_IO_PROTOCOL* This, uint32_t Control);
  EFI_STATUS (*GetControl)(EFI_SERIAL_IO_PROTOCOL* This, uint32_t* Control);
  EFI_STATUS (*Write)(EFI_SERIAL_IO_PROTOCOL* This, size_t* BufferSize, const void* Buffer);
  EFI_STATUS (*Read)(EFI_SERIAL_IO_PROTOCOL* This, size_t* BufferSize, void* Buffer);
  SERIAL_IO_MODE* Mode;
};
static_assert(sizeof(EFI_SERIAL_IO_PROTOCOL) == 64);

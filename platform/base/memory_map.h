// The firmware's memory map, as plain records.
#pragma once

#include "platform/base/bytes.h"
#include "platform/base/firmware.h"

// In the firmware's order.
inline Result<Vector<EFI_MEMORY_DESCRIPTOR>> ReadMemoryMap() {
  size_t Key = 0, Stride = 0;
  uint32_t Version = 0;
  auto Raw = TRY(FetchSized([&](size_t* Size, uint8_t* Buffer) {
    auto* Records = reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(Buffer);
    return BootServices->GetMemoryMap(Size, Records, &Key, &Stride, &Version);
  }));
  if (Stride < sizeof(EFI_MEMORY_DESCRIPTOR)) return EFI_DEVICE_ERROR;
  Vector<EFI_MEMORY_DESCRIPTOR> Map;
  TRY(Map.Reserve(Raw.size() / Stride));
  for (ByteReader Reader{Raw}; Reader.Remaining() >= Stride;)
    TRY(Map.Append(TRY(ReadAt<EFI_MEMORY_DESCRIPTOR>(TRY(Reader.Take(Stride))))));
  return Map;
}

// What the hex editor works on: the bytes of a file, of some blocks of a disk, or of a range of memory.
#pragma once

#include "platform/uefi/cpu_io.h"
#include "shell/debug/editor/bars.h"
#include "shell/debug/editor/gap_buffer.h"

enum class IMAGE_KIND : uint8_t { Disk, Memory, File };

struct IMAGE_SOURCE {
  IMAGE_KIND Kind = IMAGE_KIND::File;
  StringView Name;     // of the file, or of the disk's mapping
  uint64_t Start = 0;  // the first block, or the address
  uint64_t Count = 0;  // of blocks, or of bytes
};

struct HEX_BUFFER_IMAGE {
  IMAGE_SOURCE Source() const { return {ImageKind, Name, Start, Count}; }

  // Only a file may change its length.
  bool HasWrongLength() const { return ImageKind != IMAGE_KIND::File && Content.size() != LoadedSize; }

  IMAGE_KIND ImageKind = IMAGE_KIND::File;
  String Name;
  uint64_t Start = 0;
  uint64_t Count = 0;
  GapBuffer<uint8_t> Content;
  size_t LoadedSize = 0;
  uint32_t MediaId = 0;  // so that the blocks never go to another medium
  bool ReadOnly = false;
};

// A failure is explained on the status bar.
Result<HEX_BUFFER_IMAGE> ReadHexImage(const IMAGE_SOURCE& Source, EFI_CPU_IO2_PROTOCOL* CpuIo, StatusBar& Status);

// For a disk or memory image of the right length.
Result<> WriteDeviceImage(HEX_BUFFER_IMAGE& Image, EFI_CPU_IO2_PROTOCOL* CpuIo);

// An image file, checked as a firmware checks it before it trusts any offset in it.
#pragma once

#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/uefi/image.h"

namespace Host {

// It refers to the bytes that it was parsed from.
class PeFile {
 public:
  // A damaged file is EFI_LOAD_ERROR; a sound one that is no AArch64 UEFI image is EFI_UNSUPPORTED.
  static Result<PeFile> Parse(ByteView Content);

  uint16_t Subsystem() const { return Header.Subsystem; }
  size_t SizeInMemory() const { return Header.SizeOfImage; }

  // Empty if it has none.
  std::string DebugName() const;

  // Puts the headers and sections at their places in SizeInMemory bytes.
  void LayOut(ByteSpan Memory) const;

 private:
  Result<> ReadHeaders();
  Result<> CheckLayout() const;
  Result<ByteView> BytesAtAddress(uint32_t Address, uint32_t Size) const;

  ByteView Content;
  IMAGE_OPTIONAL_HEADER64 Header{};
  IMAGE_DATA_DIRECTORY Directories[IMAGE_NUMBEROF_DIRECTORY_ENTRIES]{};
  std::vector<IMAGE_SECTION_HEADER> Sections;
};

}  // namespace Host

// Reading the headers of a PE32+ file.
#include "firmware/host/core/pe_file.h"

#include <string.h>

#include <algorithm>

namespace Host {
namespace {

// The file may hold padding behind a section, or less than the section takes in memory.
uint32_t StoredSize(const IMAGE_SECTION_HEADER& Section) {
  return std::min(Section.SizeOfRawData, Section.VirtualSize);
}

bool Fits(uint64_t Start, uint64_t Size, uint64_t Limit) { return Start + Size <= Limit; }

}  // namespace

Result<PeFile> PeFile::Parse(ByteView Content) {
  PeFile File;
  File.Content = Content;
  if (auto Read = File.ReadHeaders(); !Read) return Read.error() == EFI_UNSUPPORTED ? EFI_UNSUPPORTED : EFI_LOAD_ERROR;
  TRY(File.CheckLayout());
  return File;
}

Result<> PeFile::ReadHeaders() {
  auto Dos = TRY(ReadAt<IMAGE_DOS_HEADER>(Content));
  ByteReader Reader{Content};
  TRY(Reader.Skip(Dos.NtHeaderOffset));
  if (Dos.Magic != IMAGE_DOS_SIGNATURE || TRY(Reader.Read<uint32_t>()) != IMAGE_NT_SIGNATURE) return EFI_LOAD_ERROR;
  auto FileHeader = TRY(Reader.Read<IMAGE_FILE_HEADER>());
  if (FileHeader.Machine != IMAGE_FILE_MACHINE_ARM64) return EFI_UNSUPPORTED;

  ByteReader Optional{TRY(Reader.Take(FileHeader.SizeOfOptionalHeader))};
  Header = TRY(Optional.Read<IMAGE_OPTIONAL_HEADER64>());
  if (Header.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC || Header.NumberOfRvaAndSizes > std::size(Directories))
    return EFI_LOAD_ERROR;
  if (Header.Subsystem < IMAGE_SUBSYSTEM_EFI_APPLICATION || Header.Subsystem > IMAGE_SUBSYSTEM_EFI_RUNTIME_DRIVER)
    return EFI_UNSUPPORTED;
  if (FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED) return EFI_LOAD_ERROR;

  for (auto& Directory : std::span{Directories, Header.NumberOfRvaAndSizes})
    Directory = TRY(Optional.Read<IMAGE_DATA_DIRECTORY>());
  while (Sections.size() < FileHeader.NumberOfSections) Sections.push_back(TRY(Reader.Read<IMAGE_SECTION_HEADER>()));
  return Reader.Offset() <= Header.SizeOfHeaders ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

Result<> PeFile::CheckLayout() const {
  if (Header.SizeOfHeaders > std::min<size_t>(Content.size(), Header.SizeOfImage)) return EFI_LOAD_ERROR;
  if (Header.AddressOfEntryPoint >= Header.SizeOfImage) return EFI_LOAD_ERROR;
  for (auto& Section : Sections) {
    if (Section.VirtualAddress < Header.SizeOfHeaders ||
        !Fits(Section.VirtualAddress, Section.VirtualSize, Header.SizeOfImage) ||
        !Fits(Section.PointerToRawData, Section.SizeOfRawData, Content.size()))
      return EFI_LOAD_ERROR;
  }
  auto [Address, Size] = Directories[IMAGE_DIRECTORY_ENTRY_BASERELOC];
  return Size == 0 || BytesAtAddress(Address, Size) ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

Result<ByteView> PeFile::BytesAtAddress(uint32_t Address, uint32_t Size) const {
  for (auto& Section : Sections) {
    if (Address >= Section.VirtualAddress && Fits(Address - Section.VirtualAddress, Size, StoredSize(Section)))
      return Content.subspan(size_t{Section.PointerToRawData} + (Address - Section.VirtualAddress), Size);
  }
  return EFI_LOAD_ERROR;
}

std::string PeFile::DebugName() const {
  auto [Address, Size] = Directories[IMAGE_DIRECTORY_ENTRY_DEBUG];
  ByteReader Entries{OrEmpty(BytesAtAddress(Address, Size))};
  while (auto Entry = Entries.Read<IMAGE_DEBUG_DIRECTORY>()) {
    if (Entry->Type != IMAGE_DEBUG_TYPE_CODEVIEW) continue;
    ByteReader Record{OrEmpty(SliceAt(Content, Entry->PointerToRawData, Entry->SizeOfData))};
    if (OrEmpty(Record.Read<CODEVIEW_RSDS_HEADER>()).Signature == CODEVIEW_SIGNATURE_RSDS)
      return std::string{OrEmpty(Record.ReadAsciiText())};
  }
  return {};
}

void PeFile::LayOut(ByteSpan Memory) const {
  memset(Memory.data(), 0, Memory.size());
  CopyBytes(Memory, Content.first(Header.SizeOfHeaders));
  for (auto& Section : Sections)
    CopyBytes(Memory.subspan(Section.VirtualAddress), Content.subspan(Section.PointerToRawData, StoredSize(Section)));
}

}  // namespace Host

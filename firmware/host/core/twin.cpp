// Opening a shared object is slow, and fuzzers cannot bear one being closed. So a load stays for the life of the
// process, and is used again with its globals put back as they were. Two leases at once need two loads.
#include "firmware/host/core/twin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <vector>

namespace Host {
namespace {

struct SNAPSHOT {
  ByteSpan Globals;
  std::vector<uint8_t> Initial;
};

struct LOAD : TWIN {
  std::string Path;
  std::vector<SNAPSHOT> Snapshots;
  bool Leased = true;
};

// Not memcpy, which AddressSanitizer would stop at the guard zones between the globals.
[[gnu::no_sanitize_address, clang::no_sanitize("undefined", "coverage")]] void CopyUnchecked(uint8_t* To,
                                                                                             const uint8_t* From,
                                                                                             size_t Size) {
  using Word [[gnu::may_alias, gnu::aligned(1)]] = uint64_t;
  size_t Done = 0;
  for (; Done + sizeof(Word) <= Size; Done += sizeof(Word))
    *reinterpret_cast<volatile Word*>(To + Done) = *reinterpret_cast<const Word*>(From + Done);
  for (; Done < Size; ++Done) *static_cast<volatile uint8_t*>(To + Done) = From[Done];
}

// The loader takes the same file for the same object, so a further load needs a copy. Its descriptor stays open, or
// the next copy would get the same name.
std::string CopyToMemory(const std::string& Path) {
  constexpr size_t Chunk = 1 << 30;
  int Source = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  int Copy = memfd_create("twin", MFD_CLOEXEC);
  while (sendfile(Copy, Source, nullptr, Chunk) > 0) continue;
  close(Source);
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(Copy);
}

// Finds the code and the globals of the object in which the load's entry point lies.
int Survey(dl_phdr_info* Object, size_t, void* Context) {
  LOAD& Load = *static_cast<LOAD*>(Context);
  std::span Segments{Object->dlpi_phdr, Object->dlpi_phnum};
  auto Extent = [&](auto& Segment) {
    return WritableBytesAt(reinterpret_cast<void*>(Object->dlpi_addr + Segment.p_vaddr), Segment.p_memsz);
  };
  auto Code = std::ranges::find_if(Segments, [&](auto& Segment) {
    return Segment.p_type == PT_LOAD &&
           reinterpret_cast<uintptr_t>(Load.Entry) - Object->dlpi_addr - Segment.p_vaddr < Segment.p_memsz;
  });
  if (Code == Segments.end()) return 0;
  Load.Code = Extent(*Code);

  // lld gives what is read-only after relocation a segment of its own.
  auto Sealed = std::ranges::find(Segments, PT_GNU_RELRO, &ElfW(Phdr)::p_type);
  for (auto& Segment : Segments) {
    if (Segment.p_type != PT_LOAD || !(Segment.p_flags & PF_W)) continue;
    if (Sealed != Segments.end() && Sealed->p_vaddr == Segment.p_vaddr) continue;
    auto& [Globals, Initial] = Load.Snapshots.emplace_back(Extent(Segment), std::vector<uint8_t>(Segment.p_memsz));
    CopyUnchecked(Initial.data(), Globals.data(), Globals.size());
  }
  return 1;
}

}  // namespace

void TWIN_RELEASER::operator()(TWIN* Twin) const { static_cast<LOAD*>(Twin)->Leased = false; }

TwinLease LeaseTwin(const std::string& Path) {
  [[clang::no_destroy]] static std::list<LOAD> Loads;
  bool LoadedBefore = false;
  for (LOAD& Load : Loads) {
    if (Load.Path != Path) continue;
    LoadedBefore = true;
    if (std::exchange(Load.Leased, true)) continue;
    for (auto& [Globals, Initial] : Load.Snapshots) CopyUnchecked(Globals.data(), Initial.data(), Globals.size());
    return TwinLease{&Load};
  }

  if (access(Path.c_str(), F_OK) != 0) return nullptr;
  void* Object = dlopen((LoadedBefore ? CopyToMemory(Path) : Path).c_str(), RTLD_NOW | RTLD_LOCAL);
  void* Entry = Object ? dlsym(Object, "ImageEntry") : nullptr;
  if (!Entry) {
    fprintf(stderr, "corvane: %s\n", dlerror());
    return nullptr;
  }
  LOAD& Load = Loads.emplace_back(TWIN{reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(Entry)}, Path);
  dl_iterate_phdr(Survey, &Load);
  return TwinLease{&Load};
}

}  // namespace Host

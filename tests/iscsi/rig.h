// What Tarrock's tests share: a machine with a card and the driver, and ways to see what it has published.
#pragma once

#include <dlfcn.h>
#include <gmock/gmock.h>
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif

#include "firmware/host/network/network_card.h"
#include "firmware/host/network/simulated_wire.h"
#include "platform/base/byte_sum.h"
#include "platform/uefi/acpi.h"
#include "tests/fixture/fixture.h"
#include "tests/iscsi/scripted_target.h"

inline std::string TextOf(ByteView Data) { return {Data.begin(), Data.end()}; }

inline std::string Pattern(size_t Size) {
  std::string Data(Size, 0);
  for (size_t Index = 0; Index < Size; ++Index) Data[Index] = static_cast<char>(Index * 2654435761u >> 13);
  return Data;
}

// As an operating system finds it; empty if there is none.
inline std::string FindIbft() {
  auto* Root = static_cast<EFI_ACPI_ROOT_SYSTEM_DESCRIPTION_POINTER*>(FindConfigurationTable(EFI_ACPI_20_TABLE_GUID));
  auto TableAt = [](uint64_t Address) {
    auto* Header = reinterpret_cast<const EFI_ACPI_DESCRIPTION_HEADER*>(Address);
    EXPECT_EQ(BalancingByte(BytesAt(Header, Header->Length)), 0);
    return BytesAt(Header, Header->Length);
  };
  EXPECT_EQ(BalancingByte(BytesOf(*Root).first(20)) | BalancingByte(BytesOf(*Root)), 0);
  ByteView Entries = TableAt(Root->XsdtAddress).subspan(sizeof(EFI_ACPI_DESCRIPTION_HEADER));
  EXPECT_EQ(TableAt(Root->RsdtAddress).size(), sizeof(EFI_ACPI_DESCRIPTION_HEADER) + Entries.size() / 2);
  EXPECT_LE(Entries.size(), sizeof(uint64_t));
  return Entries.empty() ? "" : TextOf(TableAt(*ReadAt<uint64_t>(Entries)));
}

// While it lives, it looks into each block of pool and each page that one image gives back, for a few texts: as ASCII,
// as UCS-2, and as the hex digits in which a form's buffer travels (the bytes from the last to the first). The image
// is known by the file of its twin, so it must not have been loaded before. Only AddressSanitizer knows where a block
// of pool ends.
class FreedMemoryWatch {
 public:
  static constexpr bool CanWatch = __has_feature(address_sanitizer);

  FreedMemoryWatch(const std::string& Image, const std::vector<std::string>& Texts) {
    Twin = "/" + Image + ".so";
    Watched.clear();
    Found.clear();
    Looked = 0;
    for (const std::string& Text : Texts) {
      std::u16string Wide{Text.begin(), Text.end()}, Digits;
      for (char16_t Character : std::u16string{Wide.rbegin(), Wide.rend()})
        for (int Shift = 12; Shift >= 0; Shift -= 4) Digits += u"0123456789abcdef"[Character >> Shift & 15];
      Watched.push_back({Text, Text, TextOf(BytesOf(Wide)), TextOf(BytesOf(Digits))});
    }
    Pool = std::exchange(BootServices->FreePool, FreePool);
    Pages = std::exchange(BootServices->FreePages, FreePages);
  }
  ~FreedMemoryWatch() {
    BootServices->FreePool = Pool;
    BootServices->FreePages = Pages;
  }

  // Each text that was found, once for each time; and how many blocks and pages were looked into.
  static inline std::vector<std::string> Found;
  static inline size_t Looked;

 private:
  static constexpr size_t LongestBlock = 1 << 20;

  struct FORMS {
    std::string Text;
    std::string Ascii, Ucs2, Hex;
  };

  [[gnu::noinline]] static EFI_STATUS FreePool(void* Buffer) {
    const char* End = EndOfBlock(Buffer);
    if (Buffer && End && IsImage(__builtin_return_address(0))) Search({static_cast<const char*>(Buffer), End});
    return Pool(Buffer);
  }

  [[gnu::noinline]] static EFI_STATUS FreePages(EFI_PHYSICAL_ADDRESS Memory, size_t Count) {
    if (IsImage(__builtin_return_address(0))) Search({reinterpret_cast<const char*>(Memory), Count * EFI_PAGE_SIZE});
    return Pages(Memory, Count);
  }

  static const char* EndOfBlock([[maybe_unused]] void* Buffer) {
#if __has_feature(address_sanitizer)
    return static_cast<const char*>(__asan_region_is_poisoned(Buffer, LongestBlock));
#else
    return nullptr;
#endif
  }

  static bool IsImage(const void* Code) {
    Dl_info Caller{};
    return dladdr(Code, &Caller) && Caller.dli_fname && std::string_view{Caller.dli_fname}.ends_with(Twin);
  }

  static void Search(std::string_view Memory) {
    ++Looked;
    for (const auto& [Text, Ascii, Ucs2, Hex] : Watched)
      if (Memory.contains(Ascii) || Memory.contains(Ucs2) || Memory.contains(Hex)) Found.push_back(Text);
  }

  static inline std::string Twin;
  static inline std::vector<FORMS> Watched;
  static inline EFI_STATUS (*Pool)(void*);
  static inline EFI_STATUS (*Pages)(EFI_PHYSICAL_ADDRESS, size_t);
};

class ScriptedRig : public MachineTest {
 protected:
  ScriptedRig() { Assemble(); }

  void Assemble() {
    LoadServices();
    Cable = std::make_shared<SimulatedWire>();
    Nic = &Machine().Add<NetworkCard>(Cable);
    Card = Nic->Handle();
    ConnectAll();
    Target = &Machine().Add<ScriptedTarget>(Card);
    Image = LoadDriver("Tarrock");
    Binding = *HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(Image);
  }

  void StopDriver() {
    for (EFI_HANDLE Child : OrEmpty(HandlesWith(EFI_TCP4_PROTOCOL::Guid)))
      BootServices->DisconnectController(Child, Image, nullptr);
  }

  // Starts the driver anew, with the variables as they are or with Settings.
  EFI_STATUS Restart() {
    StopDriver();
    Target->Received.clear();
    Target->Connections.clear();
    return Binding->Start(Binding, Card, nullptr);
  }
  EFI_STATUS LogIn() {
    Settings.Store();
    return Restart();
  }

  static EFI_EXT_SCSI_PASS_THRU_PROTOCOL* Channel() {
    return OrEmpty(LocateProtocol<EFI_EXT_SCSI_PASS_THRU_PROTOCOL>());
  }

  TEST_ISCSI_SETTINGS Settings;
  std::shared_ptr<SimulatedWire> Cable;
  NetworkCard* Nic;
  ScriptedTarget* Target;
  EFI_HANDLE Card;
  EFI_HANDLE Image;
  EFI_DRIVER_BINDING_PROTOCOL* Binding;
};

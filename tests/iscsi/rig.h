// What Tarrock's tests share: a machine with a card and the driver, and ways to see what it has published.
#pragma once

#include <gmock/gmock.h>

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

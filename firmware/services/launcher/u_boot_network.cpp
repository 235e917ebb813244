#include "firmware/services/launcher/u_boot_network.h"

#include "firmware/services/platform/device_tree.h"
#include "platform/base/protocol.h"
#include "platform/uefi/simple_network.h"

namespace {

// QEMU's machine "virt" has a row of memory-mapped transports, the first of which has this node.
constexpr AsciiView FirstTransportNode = "virtio_mmio@a000000";
constexpr uintptr_t FirstTransport = 0x0A00'0000;
constexpr size_t TransportCount = 32;

// Virtio 1.2, 4.2.2 and 5.1.
struct TRANSPORT {
  uint32_t Identity[2];
  uint32_t DeviceId;
  uint32_t Setup[17];
  uint32_t QueueNotify;
  uint32_t Rest[107];
};
static_assert(offsetof(TRANSPORT, QueueNotify) == 0x50 && sizeof(TRANSPORT) == 0x200);
constexpr uint32_t NetworkDeviceId = 1;
constexpr uint32_t ReceiveQueue = 0;

constinit volatile TRANSPORT* Transport;
constinit decltype(EFI_SIMPLE_NETWORK_PROTOCOL::Receive) OwnReceive;

volatile TRANSPORT* FindNetworkTransport() {
  ByteView Tree = PublishedDeviceTree();
  if (!AsciiView{reinterpret_cast<const char*>(Tree.data()), Tree.size()}.contains(FirstTransportNode)) return nullptr;
  auto* Row = reinterpret_cast<volatile TRANSPORT*>(FirstTransport);
  for (size_t Index = 0; Index < TransportCount; ++Index)
    if (Row[Index].DeviceId == NetworkDeviceId) return &Row[Index];
  return nullptr;
}

EFI_STATUS Receive(EFI_SIMPLE_NETWORK_PROTOCOL* This, size_t* HeaderSize, size_t* Size, void* Buffer,
                   EFI_MAC_ADDRESS* Source, EFI_MAC_ADDRESS* Destination, uint16_t* Type) {
  EFI_STATUS Status = OwnReceive(This, HeaderSize, Size, Buffer, Source, Destination, Type);
  if (Status == EFI_NOT_READY) Transport->QueueNotify = ReceiveQueue;
  return Status;
}

}  // namespace

void RepairUBootNetworkCard() {
  auto* Card = OrEmpty(LocateProtocol<EFI_SIMPLE_NETWORK_PROTOCOL>());
  Transport = Card ? FindNetworkTransport() : nullptr;
  if (Transport) OwnReceive = std::exchange(Card->Receive, Receive);
}

// Opening, reading and writing a tap device.
#include "firmware/host/network/tap_wire.h"

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Moves whole Ethernet frames between the card and a tap device through one non-blocking
// descriptor. Open attaches it, Send writes one frame per call, and Collect reads until nothing is
// left or 64 frames are delivered, so a busy network cannot hold the caller. IsGone, set by
// Collect, takes the descriptor out of ListWakeSources.
constexpr size_t FramesPerCollect = 64;
constexpr size_t LargestFrame = 2048;

}  // namespace

std::expected<std::shared_ptr<TapWire>, std::string> TapWire::Open(const std::string& Name) {
  if (Name.empty() || Name.size() >= IFNAMSIZ) return std::unexpected{"Not a name for a device"};
  Descriptor Device{open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC)};
  // Zeroed, so the name, which is shorter than the field, stays terminated.
  ifreq Request{};
  Name.copy(Request.ifr_name, Name.size());
  Request.ifr_flags = IFF_TAP | IFF_NO_PI;
  // Without a device ioctl is not tried, so errno still tells why open failed.
  if (!Device || ioctl(Device.Get(), TUNSETIFF, &Request) < 0) return std::unexpected{std::strerror(errno)};
  return std::make_shared<TapWire>(std::move(Device));
}

// A frame that the device refuses is lost, as on any wire.
void TapWire::Send(ByteView Data) { Ignore(write(Device.Get(), Data.data(), Data.size())); }

void TapWire::Collect() {
  uint8_t Buffer[LargestFrame];
  for (size_t Count = 0; Count < FramesPerCollect; ++Count) {
    ssize_t Size = read(Device.Get(), Buffer, sizeof Buffer);
    IsGone = Size < 0 && errno == EBADFD;
    if (Size <= 0) return;
    Deliver(BytesAt(Buffer, Size));
  }
}

int TapWire::ListWakeSources(std::vector<pollfd>& Descriptors) {
  // A deleted device would end each wait at once.
  if (!IsGone) Descriptors.push_back({Device.Get(), POLLIN, 0});
  return -1;
}

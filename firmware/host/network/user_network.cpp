// Loading libslirp, feeding it frames and serving its sockets.
#include "firmware/host/network/user_network.h"

#include <dlfcn.h>
#include <slirp/libslirp.h>

#include <algorithm>
#include <climits>
#include <csignal>

#include "firmware/host/device.h"

namespace {

// Runs a libslirp instance as the far end of the wire, made by the first untagged frame that
// parses. Send feeds it frames, joining IPv4 fragments beforehand; Collect lists its sockets,
// polls them and lets it serve them. What the library sends comes back through a callback to
// Deliver, within these calls. Enter sets the clock that the library sees, so it runs before the
// library is given work.
constexpr EFI_IPv4_ADDRESS NetworkAddress{10, 0, 2, 0};

struct POLL_FLAG {
  int Library;
  short System;
};

constexpr POLL_FLAG PollFlags[] = {{SLIRP_POLL_IN, POLLIN},
                                   {SLIRP_POLL_OUT, POLLOUT},
                                   {SLIRP_POLL_PRI, POLLPRI},
                                   {SLIRP_POLL_ERR, POLLERR},
                                   {SLIRP_POLL_HUP, POLLHUP}};

// The index returned is what the library later hands to ReadinessOf, so the list must keep its
// order until the sockets are served.
int AddSocket(int Descriptor, int Wanted, void* Context) {
  auto& Descriptors = *static_cast<std::vector<pollfd>*>(Context);
  pollfd& Added = Descriptors.emplace_back(pollfd{Descriptor, 0, 0});
  for (auto [Library, System] : PollFlags)
    if (Wanted & Library) Added.events |= System;
  return static_cast<int>(Descriptors.size() - 1);
}

int ReadinessOf(int Index, void* Context) {
  short Ready = (*static_cast<std::vector<pollfd>*>(Context))[Index].revents;
  int Found = 0;
  for (auto [Library, System] : PollFlags)
    if (Ready & System) Found |= Library;
  return Found;
}

// The library writes to a socket whose peer has gone without asking for no signal. While it runs, that must not end the
// process; a closed standard output still must.
class BrokenPipeShield {
 public:
  static void Raise() {
    // A second stack finds OnSignal already in place; storing it as Former would make the handler
    // hand over to itself.
    if (auto* Found = std::signal(SIGPIPE, OnSignal); Found != OnSignal) Former = Found;
  }

  // A count, not a flag, so the end of an inner cover leaves an outer one in force.
  static void Cover(const auto& Work) {
    Depth = Depth + 1;
    Work();
    Depth = Depth - 1;
  }

 private:
  static void OnSignal(int) {
    if (Depth != 0) return;
    // Outside a cover the signal is raised again under the former handling, which by default ends
    // the process.
    std::signal(SIGPIPE, Former);
    std::raise(SIGPIPE);
  }

  static inline void (*Former)(int);
  static inline volatile std::sig_atomic_t Depth = 0;
};

template <class Function>
Function* FindInLibrary(const char* Name) {
  static void* const Library = dlopen("libslirp.so.0", RTLD_LAZY);
  void* Found = Library ? dlsym(Library, Name) : nullptr;
  if (!Found) Host::Violation("libslirp.so.0 could not be loaded; without it, run with --net none");
  return reinterpret_cast<Function*>(Found);
}

}  // namespace

struct UserNetwork::STACK {
  explicit STACK(Wire& Owner) : Owner(Owner) {
    SlirpConfig Config{
        .version = 1,
        .in_enabled = true,
        .vnetwork = std::bit_cast<in_addr>(NetworkAddress),
        .vnetmask = std::bit_cast<in_addr>(StationMask),
        .vhost = std::bit_cast<in_addr>(GatewayStation.Address),
        .vdhcp_start = std::bit_cast<in_addr>(CardStation.Address),
        .vnameserver = std::bit_cast<in_addr>(NameServerAddress),
    };
    BrokenPipeShield::Raise();
    // Sets the time before the library can ask for it. The function pointers below are already
    // filled in, as member initialisers run before this body.
    Enter();
    Instance = Create(&Config, &Callbacks, this);
  }
  ~STACK() { Destroy(Instance); }

  void Input(ByteView Data) {
    Enter();
    BrokenPipeShield::Cover([&] { TakeFrame(Instance, Data.data(), static_cast<int>(Data.size())); });
  }

  // The library asks for the time again and again within one call, so it gets the time of the call.
  void Enter() { Now = std::chrono::nanoseconds{Host::Uptime() + std::chrono::seconds{1}}.count(); }

  // The library keeps this pointer and the one to the STACK, so both must stay where they are
  // while Instance lives.
  static const SlirpCb Callbacks;

  Wire& Owner;
  int64_t Now = 0;  // in nanoseconds, as the library counts

  decltype(slirp_new)* Create = FindInLibrary<decltype(slirp_new)>("slirp_new");
  decltype(slirp_cleanup)* Destroy = FindInLibrary<decltype(slirp_cleanup)>("slirp_cleanup");
  decltype(slirp_input)* TakeFrame = FindInLibrary<decltype(slirp_input)>("slirp_input");
  decltype(slirp_pollfds_fill)* ListSockets = FindInLibrary<decltype(slirp_pollfds_fill)>("slirp_pollfds_fill");
  decltype(slirp_pollfds_poll)* ServeSockets = FindInLibrary<decltype(slirp_pollfds_poll)>("slirp_pollfds_poll");
  Slirp* Instance;
};

// Without IPv6 the library starts no timers.
const SlirpCb UserNetwork::STACK::Callbacks{
    .send_packet =
        [](const void* Data, size_t Size, void* Context) {
          static_cast<STACK*>(Context)->Owner.Deliver(BytesAt(Data, Size));
          return static_cast<ssize_t>(Size);
        },
    .guest_error = [](const char*, void*) {},
    .clock_get_ns = [](void* Context) { return static_cast<STACK*>(Context)->Now; },
    .register_poll_fd = [](int, void*) {},
    .unregister_poll_fd = [](int, void*) {},
    .notify = [](void*) {},
};

UserNetwork::UserNetwork() = default;
// Defined here, where STACK is complete, as unique_ptr needs that to delete it.
UserNetwork::~UserNetwork() = default;

void UserNetwork::Send(ByteView Data) {
  auto Parsed = PARSED_FRAME::Parse(Data);
  if (!Parsed || Parsed->Tag) return;  // the library knows no VLANs
  if (!Stack) Stack = std::make_unique<STACK>(*this);
  // ARP and the like get an empty header, which passes for no fragment, and go on as they came.
  auto Header = Parsed->Header.Type == ETHERNET_HEADER::Ipv4 ? OrEmpty(ReadAt<INTERNET_HEADER>(Parsed->Payload))
                                                             : INTERNET_HEADER{};
  if (!Header.IsFragment()) return Stack->Input(Data);

  // libslirp 4.7 crashes when the last fragment of a large datagram comes first, so it gets whole datagrams only.
  auto Fragment = Parsed->Datagram();
  auto Whole = Fragment ? Fragments.Add(*Fragment) : std::nullopt;
  if (!Whole) return;
  // The header comes from whichever fragment arrived last; without its offset and flag it
  // describes a whole datagram.
  Header.Fragmentation = 0;
  Stack->Input(DatagramFrame({Parsed->Header.Source, Header.Source}, {Parsed->Header.Destination, Header.Destination},
                             Header, *Whole));
}

void UserNetwork::Collect() {
  if (!Stack) return;
  Sockets.clear();
  // Lists anew, for after a wait elsewhere the library's indexes point into the caller's list, not
  // into Sockets. It also sets the time for the serving below.
  ListWakeSources(Sockets);
  bool HasFailed = !Sockets.empty() && poll(Sockets.data(), Sockets.size(), 0) < 0;
  BrokenPipeShield::Cover([&] { Stack->ServeSockets(Stack->Instance, HasFailed, ReadinessOf, &Sockets); });
}

int UserNetwork::ListWakeSources(std::vector<pollfd>& Descriptors) {
  if (!Stack) return -1;
  Stack->Enter();
  // The library only lowers this, to its next deadline; INT_MAX still fits the int that is
  // returned.
  uint32_t Timeout = INT_MAX;
  Stack->ListSockets(Stack->Instance, &Timeout, AddSocket, &Descriptors);
  return static_cast<int>(Timeout);
}

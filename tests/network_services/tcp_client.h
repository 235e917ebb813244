// A user of TCP4 and a server on the host's loopback, for the tests and the benchmark.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "firmware/host/linux.h"
#include "firmware/host/network/frames.h"
#include "platform/uefi/tcp4.h"
#include "tests/network_services/service_child.h"

// One transfer at a time in each direction. A token's status is EFI_NOT_READY until it is complete.
struct TCP_CLIENT : ChildOf<EFI_TCP4_SERVICE_BINDING_PROTOCOL, EFI_TCP4_PROTOCOL> {
  // Fixed, so that a scripted peer knows where to send its segments.
  static constexpr uint16_t Port = 50000;

  using ChildOf::ChildOf;
  // Members go before the base's destructor runs, so the child must be destroyed here, while its
  // events and tokens still exist. The base's second Destroy does nothing, as Handle is null by
  // then.
  ~TCP_CLIENT() { Destroy(); }

  // Success means that the attempt has begun; its outcome arrives in Connecting. Configure gets
  // the address of Options, so changes to them must be made before this call.
  EFI_STATUS Connect(uint16_t RemotePort, EFI_IPv4_ADDRESS Remote = GatewayStation.Address) {
    EFI_TCP4_CONFIG_DATA Config{
        0, 64, {false, CardStation.Address, StationMask, Port, Remote, RemotePort, true}, &Options};
    TRY((*this)->Configure(*this, &Config));
    return (*this)->Connect(*this, Arm(Connecting, 0));
  }

  // The fragment points at the caller's bytes, which must stay in place until Sending completes.
  EFI_STATUS Send(ByteSpan Data) {
    auto Size = static_cast<uint32_t>(Data.size());
    Outgoing = {true, false, Size, 1, {{Size, Data.data()}}};
    return (*this)->Transmit(*this, Arm(Sending, 1));
  }

  // May complete with fewer bytes than the buffer holds; Incoming.DataLength then tells how many.
  EFI_STATUS Receive(ByteSpan Buffer) {
    auto Size = static_cast<uint32_t>(Buffer.size());
    Incoming = {false, Size, 1, {{Size, Buffer.data()}}};
    return (*this)->Receive(*this, Arm(Receiving, 2));
  }

  EFI_STATUS Close(bool Abort) {
    Closing.AbortOnClose = Abort;
    return (*this)->Close(*this, Arm(Closing, 3));
  }

  // Polls until the token is complete, with something else to do in between.
  EFI_STATUS Await(const auto& Token, const std::function<void()>& Meanwhile = [] {}) {
    // When patience runs out first, the token is still pending and the result is EFI_NOT_READY.
    Event Limit = TRY(Event::After(PatienceSeconds * TicksPerSecond));
    while (Token.CompletionToken.Status == EFI_NOT_READY && !Limit.Check()) {
      Meanwhile();
      (*this)->Poll(*this);
    }
    return Token.CompletionToken.Status;
  }

  EFI_STATUS ReceiveAll(ByteSpan Buffer, const std::function<void()>& Meanwhile = [] {}) {
    // Moves on by what each transfer brought: of 500 bytes wanted, a first 100 leave a span of
    // 400.
    for (; !Buffer.empty(); Buffer = Buffer.subspan(Incoming.DataLength)) {
      TRY(Receive(Buffer));
      TRY(Await(Receiving, Meanwhile));
    }
    return EFI_SUCCESS;
  }

  // Resets the status before the protocol call is made, so a completion inside that call is not
  // overwritten. Each kind of token has its own event, so all four can be pending together.
  template <class T>
  T* Arm(T& Token, size_t Index) {
    Token.CompletionToken = {Events[Index].Get(), EFI_NOT_READY};
    return &Token;
  }

  uint64_t PatienceSeconds = 600;
  // Buffers of 2 MiB exceed the 65535 bytes that an unscaled window can announce, hence the
  // scaling.
  EFI_TCP4_OPTION Options{
      .ReceiveBufferSize = 2 << 20, .SendBufferSize = 2 << 20, .DataRetries = 6, .EnableWindowScaling = true};
  Event Events[4] = {OrEmpty(Event::Create()), OrEmpty(Event::Create()), OrEmpty(Event::Create()),
                     OrEmpty(Event::Create())};
  EFI_TCP4_TRANSMIT_DATA Outgoing;
  EFI_TCP4_RECEIVE_DATA Incoming;
  EFI_TCP4_CONNECTION_TOKEN Connecting;
  // The tokens point into this very object, which therefore has to stay where it was built.
  EFI_TCP4_IO_TOKEN Sending{.Packet = {.TxData = &Outgoing}};
  EFI_TCP4_IO_TOKEN Receiving{.Packet = {.RxData = &Incoming}};
  EFI_TCP4_CLOSE_TOKEN Closing;
};

// Its sockets block, unless a call says otherwise.
struct HOST_LISTENER {
  // Port 0 lets the kernel choose a free port, and getsockname writes the choice back into Address
  // for Port() to report.
  explicit HOST_LISTENER(EFI_IPv4_ADDRESS Where = {127, 0, 0, 1})
      : Address{.sin_family = AF_INET, .sin_addr = std::bit_cast<in_addr>(Where)} {
    socklen_t Size = sizeof Address;
    auto* Generic = reinterpret_cast<sockaddr*>(&Address);
    if (bind(Socket.Get(), Generic, Size) || listen(Socket.Get(), 1) || getsockname(Socket.Get(), Generic, &Size))
      throw std::runtime_error{"no loopback socket"};
  }

  uint16_t Port() const { return ntohs(Address.sin_port); }

  Descriptor Accept() const {
    Descriptor Accepted{accept4(Socket.Get(), nullptr, nullptr, SOCK_CLOEXEC)};
    const int Yes = 1;
    setsockopt(Accepted.Get(), IPPROTO_TCP, TCP_NODELAY, &Yes, sizeof Yes);
    return Accepted;
  }

  Descriptor Socket{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  sockaddr_in Address;
};

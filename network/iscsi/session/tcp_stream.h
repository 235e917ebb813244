// A TCP4 connection to the target, used one blocking step at a time.
#pragma once

#include "network/common/service_child.h"
#include "network/iscsi/config/settings.h"
#include "platform/base/event.h"
#include "platform/uefi/tcp4.h"

using TcpChild = ServiceChild<EFI_TCP4_SERVICE_BINDING_PROTOCOL, EFI_TCP4_PROTOCOL>;

// A step that runs out of time is EFI_TIMEOUT, after which the stream is good only for being destroyed.
class TcpStream {
 public:
  static constexpr size_t MaxPieces = 4;

  TcpStream() = default;
  TcpStream(const TcpStream&) = delete;
  ~TcpStream();  // resets the connection

  Result<> Connect(EFI_HANDLE Controller, const ISCSI_SESSION_SETTINGS& Settings);
  Result<> SendPacketOverTcp(const std::array<ByteView, MaxPieces>& Pieces);

  // The time for all that is received from now on, in 100 ns; 0 for no limit.
  Result<> LimitTime(uint64_t Ticks);
  Result<> ReceiveTcpIntoPacket(ByteSpan Packet);

  EFI_HANDLE Handle() const { return Tcp.Handle(); }

 private:
  Result<> Configure(const ISCSI_SESSION_SETTINGS& Settings);
  Result<> CloseTcpConnection();

  // Hands a token to a member of the protocol, and waits until it is done.
  template <class Token>
  Result<> Perform(EFI_STATUS (*Member)(EFI_TCP4_PROTOCOL*, Token*), Token& Request);
  Result<> Await(EFI_TCP4_COMPLETION_TOKEN& Token);
  void OnCompletion() { IsDone = true; }

  Event Timer;
  Event Completion;
  volatile bool IsDone = false;
  TcpChild Tcp;
};

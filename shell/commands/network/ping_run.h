// One run of ping over an IP instance that is ready: a request each second, and a line for each reply or time-out.
// Notifications only leave marks. All the work is done by one loop, which may print, and so wait at a page break.
#pragma once

#include "platform/base/list.h"
#include "shell/commands/network/ping_clock.h"
#include "shell/commands/network/set.h"

template <class Ip>
struct PING_REQUEST {
  size_t Count;
  size_t Size;
  StringView SourceText;
  StringView TargetText;
  Ip::Address Source;  // all zero if none was given
  Ip::Address Target;
};

// The start of an echo message; zeros follow. Only we read the two numbers, so they are in our own byte order.
struct [[gnu::packed]] ECHO_MESSAGE {
  uint8_t Type;
  uint8_t Code;
  uint16_t Checksum;
  uint16_t Identifier;
  uint16_t SequenceNumber;
  uint32_t TimeStamp;
};
static_assert(sizeof(ECHO_MESSAGE) == 12);

template <class Ip>
class PING_CONTEXT {
 public:
  PING_CONTEXT(Ip::Protocol& Instance, const PING_REQUEST<Ip>& Request) : Instance(Instance), Request(Request) {}

  ~PING_CONTEXT() {
    Outstanding.Clear();
    if (!ReplyCame) return;
    Instance.Cancel(&Instance, &RxToken);
    Recycle();
  }

  Result<> Run() {
    PrintHiiMessage(Text::PingStart, Request.TargetText, Request.Size);
    ReplyCame = TRY(Event::Create<&PING_CONTEXT::MarkReply>(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, this));
    TRY(AwaitReply());
    auto SendTimer = TRY(Event::Create(EVT_TIMER));
    TRY(Clock.Start());
    TRY(SendFirstRequest());
    TRY(SendTimer.SetTimer(TimerPeriodic, TicksPerSecond));

    while (Totals.Sent < Request.Count || !Outstanding.empty()) {
      Instance.Poll(&Instance);
      if (IsExecutionBreakRequested()) break;
      if (HasReply) {
        OnEchoReplyReceived();
        if (!AwaitReply()) break;
      }
      if (SendTimer.Check()) PingSendTimerTick();
    }
    Totals.Print(Clock.Period());
    return {};
  }

 private:
  static constexpr uint64_t TimeoutInMilliseconds = 5000;

  // A request that waits for its reply.
  struct PING_TX_RECORD : ListNode<> {
    ~PING_TX_RECORD() {
      if (Sender && Failed(Token.Status)) Sender->Cancel(Sender, &Token);
    }

    ECHO_MESSAGE Header{};
    Bytes Message;
    Event Completed;
    Ip::TransmitData TxData{};
    Ip::Token Token{};
    Ip::Protocol* Sender = nullptr;  // once it has taken the token
  };

  void MarkReply() { HasReply = true; }

  void Recycle() {
    if (auto* RxData = std::exchange(RxToken.Packet.RxData, nullptr)) BootServices->SignalEvent(RxData->RecycleSignal);
  }

  Result<> AwaitReply() {
    Recycle();
    HasReply = false;
    RxToken = {ReplyCame.Get(), EFI_NOT_READY, {}};
    EFI_STATUS Status = Instance.Receive(&Instance, &RxToken);
    if (Failed(Status)) PrintHiiMessage(Text::PingReceiveFailed, Status);
    return Status;
  }

  Result<> TransmitEchoRequest() {
    auto Record = TRY(Make<PING_TX_RECORD>());
    Record->Message = TRY(Bytes::OfSize(Request.Size));
    Record->Completed = TRY(Event::Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, [](EFI_EVENT, void*) {}));
    ECHO_MESSAGE& Header = Record->Header;
    Header = {
        .Type = Ip::EchoRequest, .SequenceNumber = static_cast<uint16_t>(Totals.Sent + 1), .TimeStamp = Clock.Now()};
    Header.Checksum = Ip::ChecksumFor(BytesOf(Header));  // the zeros add nothing
    CopyBytes(Record->Message, BytesOf(Header));
    Record->TxData = Ip::Describe(Record->Message, Request.Target);
    Record->Token = {Record->Completed.Get(), EFI_ABORTED, {.TxData = &Record->TxData}};
    TRY(Instance.Transmit(&Instance, &Record->Token));
    Record->Sender = &Instance;
    Outstanding.Append(std::move(Record));
    ++Totals.Sent;
    return {};
  }

  Result<> SendFirstRequest() {
    EFI_STATUS Status = TransmitEchoRequest().Status();
    switch (Status) {
      case EFI_SUCCESS:
      case EFI_NOT_READY: return {};
      case EFI_NOT_FOUND: PrintHiiMessage(Text::PingNoSources, Request.TargetText); break;
      case EFI_NO_MAPPING: PrintHiiMessage(Text::PingNoRoute, Request.TargetText, Request.SourceText); break;
      default: Report(Text::PingNetworkFailed, Status);
    }
    return Status;
  }

  void PingSendTimerTick() {
    if (Totals.Sent < Request.Count && !TransmitEchoRequest() && Totals.Sent != 0)
      PrintHiiMessage(Text::PingRequestFailed, Totals.Sent + 1);
    for (PING_TX_RECORD& Record : Outstanding) {
      if (Clock.MillisecondsSince(Record.Header.TimeStamp) <= TimeoutInMilliseconds) continue;
      PrintHiiMessage(Text::PingTimeout, Record.Header.SequenceNumber);
      Outstanding.Remove(Record);
    }
  }

  // The request that a packet answers, or null.
  PING_TX_RECORD* MatchRequest(const auto& RxData) const {
    bool IsFromTarget = Ip::IsMulticast(Request.Target) || RxData.Header->SourceAddress == Request.Target;
    if (!IsFromTarget || !Ip::CarriesIcmp(*RxData.Header) || RxData.DataLength != Request.Size) return nullptr;

    ECHO_MESSAGE Reply{};
    ByteSpan Unfilled = WritableBytesOf(Reply);
    for (const auto& Fragment : std::span{&RxData.FragmentTable[0], RxData.FragmentCount})
      Unfilled = Unfilled.subspan(CopyBytes(Unfilled, BytesAt(Fragment.FragmentBuffer, Fragment.FragmentLength)));
    if (Reply.Type != Ip::EchoReply || Reply.Code != 0) return nullptr;
    return Outstanding.FindIf([&](const PING_TX_RECORD& Record) {
      return Record.Header.SequenceNumber == Reply.SequenceNumber && Record.Header.TimeStamp == Reply.TimeStamp;
    });
  }

  void OnEchoReplyReceived() {
    const auto* RxData = RxToken.Packet.RxData;
    PING_TX_RECORD* Record = RxData ? MatchRequest(*RxData) : nullptr;
    if (!Record) return;
    uint64_t RoundTrip = Clock.MillisecondsSince(Record->Header.TimeStamp);
    Totals.CountReply(RoundTrip);
    PrintHiiMessage(Text::PingReply, Request.Size, Request.TargetText, Record->Header.SequenceNumber,
                    Ip::HopLimitIn(*RxData->Header), RoundTrip, RoundTrip + Clock.Period());
    Outstanding.Remove(*Record);
  }

  Ip::Protocol& Instance;
  const PING_REQUEST<Ip>& Request;
  RoundTripClock Clock;
  PING_TOTALS Totals;
  OwningList<PING_TX_RECORD> Outstanding;  // the oldest first
  Event ReplyCame;
  Ip::Token RxToken{};
  volatile bool HasReply = false;
};

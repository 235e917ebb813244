// TCP's state machine: arriving segments, time-outs and sending.
#include "firmware/services/network/tcp/connection.h"

namespace {

// Runs the active side of one TCP connection. Open sends the SYN; after that Input takes arriving
// segments, PassTime moves the clock, and Flush sends new data, held-back acknowledgments and
// window updates. Unacknowledged, Next and Highest stand in that order: what the peer has
// confirmed, where sending goes on, and the end of all that was ever sent. Outgoing keeps the data
// from Unacknowledged on, so that a lost segment can be read again. A single Deadline serves for
// repeats, window probes and the wait for the peer's FIN, and Finish leaves the outcome in Error.
constexpr uint16_t DefaultSegmentSize = 536;
constexpr uint16_t SmallestSegmentSize = 64;
constexpr uint8_t LargestScale = 14;
constexpr uint32_t DuplicatesThatMeanLoss = 3;
constexpr uint64_t MillisecondsPerSecond = 1000;

// A burst is acknowledged this often, so that the loss of one acknowledgment does not leave the peer waiting.
constexpr uint32_t SegmentsPerAcknowledgment = 8;

// The no-operation byte fills the scale option up to four bytes. The whole is then 8 bytes and the
// size option alone 4, as a TCP header is counted in units of four.
struct [[gnu::packed]] SYN_OPTIONS {
  uint8_t SizeOption[2] = {TCP_HEADER::MaximumSegmentSize, 4};
  BigEndian<uint16_t> SegmentSize;
  uint8_t ScaleOption[3] = {TCP_HEADER::NoOperation, TCP_HEADER::WindowScale, 3};
  uint8_t Scale;
};

}  // namespace

// The SYN takes up one sequence number: with an initial sequence of 1000, the first data byte is
// 1001, which is also what the peer must acknowledge.
TcpConnection::TcpConnection(SegmentCarrier& Carrier, const TCP_SETTINGS& Settings)
    : Carrier(Carrier),
      Settings(Settings),
      Unacknowledged(Settings.InitialSequence),
      Next(Unacknowledged + 1),
      Highest(Next) {}

Result<> TcpConnection::Open() {
  TRY(Outgoing.Allocate(Settings.Options.SendBufferSize));
  TRY(Incoming.Allocate(Settings.Options.ReceiveBufferSize));
  // Set before the SYN goes out, because WindowField leaves the window unscaled only in this
  // state.
  Current = Tcp4StateSynSent;
  Timed = {Next, Now};
  SendSyn();
  UpdateDeadline();
  return {};
}

void TcpConnection::Close() {
  // Sends nothing itself. The new state makes IsFinQueued true, and a later Flush sends the FIN
  // behind the last queued byte.
  if (CanWrite()) Current = Current == Tcp4StateEstablished ? Tcp4StateFinWait1 : Tcp4StateLastAck;
}

void TcpConnection::Abort(EFI_STATUS Reason) {
  if (Current == Tcp4StateClosed) return;
  // Before the peer has answered, its sequence numbers are unknown, so there is nothing to reset.
  if (Current != Tcp4StateSynSent) Send(TCP_HEADER::Reset | TCP_HEADER::Ack, Highest);
  Finish(Reason);
}

void TcpConnection::Finish(EFI_STATUS Outcome) {
  Current = Tcp4StateClosed;
  Error = Outcome;
  Deadline.reset();
}

// Takes what fits, which may be less than offered or nothing, and leaves the sending to Flush. The
// rewind has to come before Place, as it forgets bytes that are only placed.
size_t TcpConnection::Write(ByteView Data) {
  Data = Data.first(std::min(Data.size(), Outgoing.Room()));
  Outgoing.RewindIfEmpty();
  Outgoing.Place(0, Data);
  Outgoing.Extend(Data.size());
  return Data.size();
}

// Arriving segments (RFC 9293, 3.10.7).

void TcpConnection::Input(const TCP_SEGMENT& Segment) {
  if (Current == Tcp4StateClosed) {
    // In place of the TIME-WAIT state: the peer repeats its FIN when our last acknowledgment was lost.
    if (!Failed(Error) && Segment.Has(TCP_HEADER::Fin)) SendAcknowledgment();
    return;
  }
  if (Current == Tcp4StateSynSent) return InputAnswerToSyn(Segment);
  if (Segment.Has(TCP_HEADER::Reset)) return InputReset(Segment);
  if (!Segment.Has(TCP_HEADER::Ack)) return;

  // The differences wrap around at 32 bits. With 5000 expected next, a segment from 4900 to 5100
  // fails the first test but passes the second, as 100 is less than 200; one from 4900 to 5000 is
  // old and fails both. The first test includes equality, so a segment at the expected number
  // passes even with a shut window.
  bool MeetsWindow = Segment.Start() - Incoming.Next() <= Incoming.Window() ||
                     Incoming.Next() - Segment.Start() < Segment.End() - Segment.Start();
  if (!MeetsWindow || Segment.Has(TCP_HEADER::Syn) || Segment.Acknowledged() > Highest) return SendAcknowledgment();
  InputAcknowledgment(Segment);
  if (Current != Tcp4StateClosed && Segment.End() != Segment.Start()) InputData(Segment);
}

void TcpConnection::InputAnswerToSyn(const TCP_SEGMENT& Segment) {
  if (!Segment.Has(TCP_HEADER::Ack)) return;
  if (Segment.Acknowledged() != Highest) {
    // The peer still holds an earlier connection between these ports.
    if (!Segment.Has(TCP_HEADER::Reset)) Send(TCP_HEADER::Reset, Segment.Acknowledged());
    return;
  }
  if (Segment.Has(TCP_HEADER::Reset)) return Finish(EFI_CONNECTION_REFUSED);
  if (!Segment.Has(TCP_HEADER::Syn)) return;

  uint16_t Offered = Segment.Option<BigEndian<uint16_t>>(TCP_HEADER::MaximumSegmentSize).value_or(DefaultSegmentSize);
  // The peer's offer is kept between 64 and our own size: 1460 against our 1400 gives 1400, and an
  // offer of 10 gives 64.
  SegmentSize = std::min(std::max(Offered, SmallestSegmentSize), Settings.SegmentSize);
  auto Scale = Settings.Options.EnableWindowScaling ? Segment.Option<uint8_t>(TCP_HEADER::WindowScale) : std::nullopt;
  PeerScale = std::min(Scale.value_or(0), LargestScale);
  // Scaling holds only if both sides offer it, so our own windows must go out unscaled as well.
  if (!Scale) OwnScale = 0;
  PeerWindow = Segment.Header.Window;
  PeerWindowSequence = Segment.Start();
  Congestion.Begin(SegmentSize);
  // The peer's SYN takes up one number, so its data begins one later.
  Incoming.Begin(Segment.Start() + 1);
  AdvanceUnacknowledged(Highest);
  Current = Tcp4StateEstablished;
  SendAcknowledgment();
}

// Only a reset at the very next number is believed; a peer that meant another one answers the challenge (RFC 5961).
void TcpConnection::InputReset(const TCP_SEGMENT& Segment) {
  if (Segment.Start() == Incoming.Next()) return Finish(EFI_CONNECTION_RESET);
  if (Segment.Start() - Incoming.Next() < Incoming.Window()) SendAcknowledgment();
}

void TcpConnection::InputAcknowledgment(const TCP_SEGMENT& Segment) {
  SEQUENCE Acknowledged = Segment.Acknowledged();
  // An acknowledgment older than the last one wraps to a huge number: 990 after 1000 gives 2^32 -
  // 10, and is ignored.
  if (Acknowledged - Unacknowledged > InFlight()) return;
  uint32_t Window = uint32_t{Segment.Header.Window} << PeerScale;
  // Compared before PeerWindow is replaced below. A segment with data or a changed window is no
  // sign of loss.
  bool IsBare = Segment.End() == Segment.Start() && Window == PeerWindow;
  // A segment that was overtaken on the way must not bring back an outdated window.
  if (Segment.Start() >= PeerWindowSequence) {
    PeerWindow = Window;
    PeerWindowSequence = Segment.Start();
  }
  if (Window == 0) Retries = 0;  // a peer that answers the probes may keep its window shut (RFC 9293, 3.8.6.1)

  if (Acknowledged == Unacknowledged) {
    if (IsBare && InFlight() != 0 && Window != 0) CountDuplicateAcknowledgment();
    return;
  }
  // The FIN's number follows the last data byte: if the data ends at 2000, an acknowledgment of
  // 2001 covers it. This is worked out before AdvanceUnacknowledged moves the queue.
  bool CoversFin = Acknowledged > DataEnd();
  if (!RecoveryEnd) Congestion.Grow(Acknowledged - Unacknowledged);
  AdvanceUnacknowledged(Acknowledged);
  // Recovery lasts until all that had been sent when the loss was noticed is acknowledged. An
  // acknowledgment short of that points to another missing segment.
  if (RecoveryEnd && Acknowledged >= *RecoveryEnd) RecoveryEnd.reset();
  if (RecoveryEnd) SendFrom(Unacknowledged, SegmentSize);  // the next hole

  if (CoversFin && Current == Tcp4StateFinWait1) {
    Current = Tcp4StateFinWait2;
  } else if (CoversFin) {
    Finish(EFI_SUCCESS);
  }
}

void TcpConnection::AdvanceUnacknowledged(SEQUENCE Acknowledged) {
  // A FIN has a number but no byte in the queue, so acknowledging 100 bytes and a FIN drops 100,
  // not 101.
  Outgoing.Drop(std::min(Acknowledged, DataEnd()) - Unacknowledged);
  Unacknowledged = Acknowledged;
  Next = std::max(Next, Acknowledged);
  if (Timed && Acknowledged >= Timed->End)
    Timeout.Measure(static_cast<uint32_t>(Now - std::exchange(Timed, {})->SentAt));
  Timeout.EndBackOff();
  // Whatever is still in flight gets a fresh deadline from UpdateDeadline at the next Flush.
  Deadline.reset();
  Retries = DuplicateAcknowledgments = 0;
}

void TcpConnection::CountDuplicateAcknowledgment() {
  // Acts on the third duplicate alone. Later ones only raise the allowance in SendNewData, and a
  // recovery under way is not begun twice.
  if (++DuplicateAcknowledgments != DuplicatesThatMeanLoss || RecoveryEnd) return;
  RecoveryEnd = Highest;
  Congestion.Halve(InFlight());
  SendFrom(Unacknowledged, SegmentSize);
}

void TcpConnection::InputData(const TCP_SEGMENT& Segment) {
  bool HadGap = Incoming.HasGap();
  Incoming.Accept(Segment);
  // Anything but the plain next segment is answered at once, which is how the peer learns of a loss.
  bool IsPlain = !HadGap && Incoming.Next() == Segment.End() && !Incoming.HasEnded();
  // Up to seven plain segments may go unanswered here; Flush then acknowledges them, unless a
  // segment sent in the meantime has done so.
  if (!IsPlain || ++SegmentsToAcknowledge == SegmentsPerAcknowledgment) SendAcknowledgment();

  if (!Incoming.HasEnded()) return;
  if (Current == Tcp4StateEstablished) Current = Tcp4StateCloseWait;
  if (Current == Tcp4StateFinWait1) Current = Tcp4StateClosing;
  // The peer's FIN has been acknowledged above, as a segment that ends the stream is not plain.
  if (Current == Tcp4StateFinWait2) Finish(EFI_SUCCESS);
}

// Time.

void TcpConnection::PassTime(uint32_t Milliseconds) {
  Now += Milliseconds;
  // This bounds the whole attempt in seconds, however often the SYN is repeated; DataRetries does
  // not apply to it.
  if (Current == Tcp4StateSynSent && Now >= Settings.Options.ConnectionTimeout * MillisecondsPerSecond)
    return Finish(EFI_TIMEOUT);
  if (Deadline && Now > *Deadline) TimeOut();
}

void TcpConnection::TimeOut() {
  if (Current == Tcp4StateFinWait2) return Abort(EFI_TIMEOUT);
  // With DataRetries at 3, three expiries repeat the data and the fourth aborts, unless an
  // acknowledgment has reset the count.
  if (Current != Tcp4StateSynSent && ++Retries > Settings.Options.DataRetries) return Abort(EFI_TIMEOUT);
  Timeout.BackOff();
  Timed.reset();
  Deadline.reset();
  if (Current == Tcp4StateSynSent) {
    SendSyn();
  } else if (PeerWindow == 0) {
    // Next stays in front of the probed byte, so sending resumes with it once the window opens.
    // Highest does count the probe, so a peer that accepts the byte may acknowledge it.
    Next = Unacknowledged;
    SendFrom(Next, 1);  // a probe, which the peer is expected to refuse
  } else {
    Congestion.Restart(InFlight());
    RecoveryEnd.reset();
    DuplicateAcknowledgments = 0;
    // Next falls back to the end of this one segment, and SendNewData repeats what follows as the
    // windows allow.
    Next = SendFrom(Unacknowledged, std::min(SegmentSize, PeerWindow));
  }
  UpdateDeadline();
}

void TcpConnection::UpdateDeadline() {
  // A running deadline is kept, or frequent calls of Flush would put it off forever.
  if (Deadline) return;
  if (Current == Tcp4StateFinWait2) {
    Deadline = Now + Settings.Options.FinTimeout * MillisecondsPerSecond;
  } else if (InFlight() != 0 || StreamEnd() != Unacknowledged) {
    // This also covers data that waits behind a shut window with nothing in flight; the expiry
    // then sends the probe.
    Deadline = Now + Timeout.Value();
  }
}

// Sending.

void TcpConnection::Flush() {
  if (Current == Tcp4StateClosed || Current == Tcp4StateSynSent) return;
  SendNewData();
  // The peer hears of more room when reading has doubled what it knows of (RFC 9293, 3.8.6.2.2).
  uint32_t Known = std::max(AnnouncedEdge, Incoming.Next()) - Incoming.Next();
  uint32_t Window = uint32_t{WindowField()} << OwnScale;
  // If the peer knows of 5000 bytes, it hears again at 10,000. If it knows of none, one whole
  // segment of room is enough.
  bool HasOpened = Window >= 2 * Known && Window >= SegmentSize && !Incoming.HasEnded();
  if (SegmentsToAcknowledge != 0 || HasOpened) SendAcknowledgment();
  UpdateDeadline();
}

void TcpConnection::SendNewData() {
  // Each duplicate acknowledgment stands for a segment that has left the network (RFC 3042 and 6582).
  uint64_t Uncongested = Congestion.Value() + uint64_t{DuplicateAcknowledgments} * SegmentSize;
  SEQUENCE Edge = Unacknowledged + std::min<uint64_t>(PeerWindow, Uncongested);
  while (Next < StreamEnd()) {
    // This is 0 when only the FIN is left, which therefore goes out even against a shut window.
    uint32_t Wanted = std::min(DataEnd() - Next, SegmentSize);
    // A window that shrank can put Edge behind Next. The maximum turns that into 0 instead of a
    // huge wrapped number.
    uint32_t Allowed = std::max(Edge, Next) - Next;
    // Wait for room for a whole segment, unless no acknowledgment is to come (RFC 9293, 3.8.6.2.1).
    if (Allowed < Wanted && (Allowed == 0 || Next != Unacknowledged)) return;
    // Noted before SendFrom raises Highest; only data never sent before is used to measure the
    // round trip.
    bool IsFirstTime = Next == Highest;
    Next = SendFrom(Next, Allowed);
    if (IsFirstTime && !Timed) Timed = {Next, Now};
  }
}

// Sends one segment with at most Limit bytes of the stream, and says where it ends.
SEQUENCE TcpConnection::SendFrom(SEQUENCE Start, size_t Limit) {
  size_t Length = std::min<size_t>({DataEnd() - Start, SegmentSize, Limit});
  bool IsLast = Start + Length == DataEnd();
  bool HasFin = IsLast && IsFinQueued();
  Send(TCP_HEADER::Ack | (IsLast ? TCP_HEADER::Push : 0) | (HasFin ? TCP_HEADER::Fin : 0), Start, Length);
  if (Start != Highest) Timed.reset();  // the answer to a repeated segment measures nothing (RFC 6298, 3)
  // The FIN counts as one number: 500 bytes from 3000 with a FIN end at 3501.
  SEQUENCE End = Start + Length + HasFin;
  Highest = std::max(Highest, End);
  return End;
}

void TcpConnection::SendSyn() {
  // The scale is the smallest that brings the window into 16 bits: for 1,048,576 bytes, 4 still
  // leaves 65,536, so it is 5. A repeated SYN finds the scale already large enough.
  bool Scales = Settings.Options.EnableWindowScaling;
  while (Scales && Incoming.Window() >> OwnScale > UINT16_MAX) ++OwnScale;
  SYN_OPTIONS Options{.SegmentSize = Settings.SegmentSize, .Scale = OwnScale};
  Send(TCP_HEADER::Syn, Unacknowledged, 0,
       BytesOf(Options).first(Scales ? sizeof Options : offsetof(SYN_OPTIONS, ScaleOption)));
}

void TcpConnection::Send(uint8_t Flags, SEQUENCE Start, size_t DataLength, ByteView Options) {
  TCP_HEADER Header{Settings.LocalPort, Settings.RemotePort, Start.Value, Incoming.Next().Value};
  Header.SetLength(sizeof Header + Options.size());
  Header.Flags = Flags;
  Header.Window = WindowField();
  AnnouncedEdge = Incoming.Next() + (uint32_t{Header.Window} << OwnScale);
  // Every segment carries the current acknowledgment number, so data going out also settles what
  // was owed.
  SegmentsToAcknowledge = 0;

  ByteSpan Buffer = Carrier.SegmentBuffer();
  // A segment that finds no room is treated like one lost on the way: callers count it as sent,
  // and the deadline brings a repeat.
  if (Buffer.size() < Header.Length() + DataLength) return;
  CopyBytes(Buffer, BytesOf(Header));
  CopyBytes(Buffer.subspan(sizeof Header), Options);
  if (DataLength != 0) Outgoing.Peek(Start - Unacknowledged, Buffer.subspan(Header.Length(), DataLength));
  Carrier.SendSegment(Header.Length() + DataLength);
}

bool TcpConnection::IsFinQueued() const {
  // Tcp4StateFinWait2 is absent because the peer has acknowledged the FIN by then.
  return Current == Tcp4StateFinWait1 || Current == Tcp4StateClosing || Current == Tcp4StateLastAck;
}

// The window of a SYN is never scaled (RFC 7323, 2.2).
uint16_t TcpConnection::WindowField() const {
  uint8_t Scale = Current == Tcp4StateSynSent ? 0 : OwnScale;
  return static_cast<uint16_t>(std::min<uint32_t>(Incoming.Window() >> Scale, UINT16_MAX));
}

// One actively opened TCP connection (RFC 9293), with window scaling (RFC 7323) and fast recovery (RFC 6582). It
// knows no protocol of the firmware: its owner hands it segments and the passing time, and carries what it sends.
#pragma once

#include "firmware/services/network/tcp/pacing.h"
#include "firmware/services/network/tcp/receive_stream.h"
#include "platform/uefi/tcp4.h"

class SegmentCarrier {
 public:
  // A buffer for the next segment; empty when there is none, which counts as a loss.
  virtual ByteSpan SegmentBuffer() = 0;
  // Sets the checksum of the segment in that buffer, and sends it.
  virtual void SendSegment(size_t Length) = 0;

 protected:
  ~SegmentCarrier() = default;
};

struct TCP_SETTINGS {
  uint16_t LocalPort;
  uint16_t RemotePort;
  uint16_t SegmentSize;  // the most data that one packet of the link holds
  SEQUENCE InitialSequence;
  EFI_TCP4_OPTION Options;  // with the defaults filled in
};

class TcpConnection {
 public:
  TcpConnection(SegmentCarrier& Carrier, const TCP_SETTINGS& Settings);

  Result<> Open();
  // Sends a FIN after the bytes written so far.
  void Close();
  // Closes at once, with a reset if the peer knows of the connection.
  void Abort(EFI_STATUS Reason);

  // These three leave most answers to Flush, so that one acknowledgment serves many segments.
  void Input(const TCP_SEGMENT& Segment);
  size_t Write(ByteView Data);
  size_t Read(ByteSpan To) { return Incoming.Read(To); }
  void Lend(ByteSpan Place) { Incoming.Lend(Place); }
  size_t Reclaim() { return Incoming.Reclaim(); }
  void Flush();

  // Time needs to pass only while the connection waits for something.
  bool IsWaiting() const { return Deadline.has_value(); }
  void PassTime(uint32_t Milliseconds);

  EFI_TCP4_CONNECTION_STATE State() const { return Current; }
  // Why it closed; EFI_SUCCESS while it is open and after an orderly close.
  EFI_STATUS Failure() const { return Error; }
  bool CanWrite() const { return Current == Tcp4StateEstablished || Current == Tcp4StateCloseWait; }
  bool HasData() const { return Incoming.HasData(); }
  bool PeerHasFinished() const { return Incoming.HasEnded(); }

 private:
  struct TIMED_SEGMENT {
    SEQUENCE End;
    uint64_t SentAt;
  };

  void InputAnswerToSyn(const TCP_SEGMENT& Segment);
  void InputReset(const TCP_SEGMENT& Segment);
  void InputAcknowledgment(const TCP_SEGMENT& Segment);
  void InputData(const TCP_SEGMENT& Segment);
  void AdvanceUnacknowledged(SEQUENCE Acknowledged);
  void CountDuplicateAcknowledgment();
  void TimeOut();
  void Finish(EFI_STATUS Outcome);

  void SendNewData();
  SEQUENCE SendFrom(SEQUENCE Start, size_t Limit);
  void SendSyn();
  void SendAcknowledgment() { Send(TCP_HEADER::Ack, Highest); }
  void Send(uint8_t Flags, SEQUENCE Start, size_t DataLength = 0, ByteView Options = {});
  void UpdateDeadline();

  bool IsFinQueued() const;
  SEQUENCE DataEnd() const { return Unacknowledged + Outgoing.size(); }
  SEQUENCE StreamEnd() const { return DataEnd() + IsFinQueued(); }
  uint32_t InFlight() const { return Highest - Unacknowledged; }
  uint16_t WindowField() const;

  SegmentCarrier& Carrier;
  const TCP_SETTINGS Settings;
  EFI_TCP4_CONNECTION_STATE Current = Tcp4StateClosed;
  EFI_STATUS Error = EFI_SUCCESS;

  ByteRing Outgoing;        // begins at Unacknowledged
  SEQUENCE Unacknowledged;  // Unacknowledged <= Next <= Highest
  SEQUENCE Next;            // goes back after a time-out
  SEQUENCE Highest;
  uint32_t SegmentSize = 0;
  uint32_t PeerWindow = 0;
  SEQUENCE PeerWindowSequence;  // of the segment that told it
  uint8_t PeerScale = 0;
  CongestionWindow Congestion;
  uint32_t DuplicateAcknowledgments = 0;
  std::optional<SEQUENCE> RecoveryEnd;

  ReceiveStream Incoming;
  uint8_t OwnScale = 0;
  SEQUENCE AnnouncedEdge;  // of the window, as the peer last heard it
  uint32_t SegmentsToAcknowledge = 0;

  uint64_t Now = 0;  // milliseconds of waiting since the connection was opened
  std::optional<uint64_t> Deadline;
  RetransmissionTimeout Timeout;
  std::optional<TIMED_SEGMENT> Timed;
  uint32_t Retries = 0;
};

// Takes the input as a list of steps for a TCP connection, each a kind and an amount: a segment from the peer (past its
// checksum), a write, a read, passing time, a close.
#include "firmware/services/network/tcp/connection.h"
#include "tests/fixture/test_machine.h"

namespace {

enum STEP { Segment, Write, Read, Wait, Close, StepKinds };

struct CHECKING_CARRIER final : SegmentCarrier {
  ByteSpan SegmentBuffer() override { return Buffer; }
  void SendSegment(size_t Length) override {
    if (!TCP_SEGMENT::Parse({Buffer, Length})) __builtin_trap();
  }

  uint8_t Buffer[EthernetMtu];
};

Result<> TakeStep(TcpConnection& Connection, ByteReader& Steps) {
  auto Kind = TRY(Steps.Read<uint8_t>()) % StepKinds;
  auto Amount = TRY(Steps.Read<uint8_t>());
  uint8_t Data[UINT8_MAX] = {};
  if (Kind == Segment) Connection.Input(TRY(TCP_SEGMENT::Parse(TRY(Steps.Take(Amount)))));
  if (Kind == Write && Connection.CanWrite()) Connection.Write({Data, Amount});
  if (Kind == Read) Connection.Read({Data, Amount});
  if (Kind == Wait) Connection.PassTime(Amount * Amount);
  if (Kind == Close) Connection.Close();
  Connection.Flush();
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TestMachine Machine{{.Volumes = 0}};
  // Small buffers, so that they fill and wrap round.
  constexpr EFI_TCP4_OPTION Options{.ReceiveBufferSize = 300,
                                    .SendBufferSize = 600,
                                    .ConnectionTimeout = 75,
                                    .DataRetries = 3,
                                    .FinTimeout = 60,
                                    .EnableWindowScaling = true};
  CHECKING_CARRIER Carrier;
  TcpConnection Connection{Carrier, {.SegmentSize = 200, .Options = Options}};
  if (!Connection.Open()) __builtin_trap();
  for (ByteReader Steps{{Data, Size}}; TakeStep(Connection, Steps);) continue;
  return 0;
}

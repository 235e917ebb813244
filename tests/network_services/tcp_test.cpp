// TCP4 over Quillon: segment by segment against a scripted peer, and in bulk against the host's own stack.
#include <gmock/gmock.h>

#include "firmware/host/network/lossy_wire.h"
#include "firmware/host/network/network_card.h"
#include "firmware/host/network/simulated_wire.h"
#include "firmware/host/network/user_network.h"
#include "tests/fixture/fixture.h"
#include "tests/fixture/network_namespace.h"
#include "tests/network_services/tcp_client.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using enum TCP_HEADER::FLAG;

// Repeatable bytes without a short period, so that lost, doubled or shifted data show in a
// comparison. The first four are 0x00, 0xBB, 0x77 and 0x33.
Frame Pattern(size_t Size) {
  Frame Data(Size);
  for (size_t Index = 0; Index < Size; ++Index) Data[Index] = static_cast<uint8_t>(Index * 2654435761u >> 13);
  return Data;
}

// Each test chooses its wire and calls PlugInto, which brings up the card, the driver and one
// client.
class TcpTest : public MachineTest {
 protected:
  using MachineTest::MachineTest;

  // The order matters: the drivers bind to a card that exists, and the client's child can be made
  // only once ConnectAll has put the TCP4 service on that card.
  void PlugInto(std::shared_ptr<Wire> Cable) {
    Card = Machine().Add<NetworkCard>(Cable).Handle();
    LoadServices();
    LoadDriver("Quillon");
    ConnectAll();
    Client.emplace(Card);
  }

  EFI_HANDLE Card;
  // Optional, so that a test can replace it by emplace, which destroys the old child before it
  // makes the new one.
  std::optional<TCP_CLIENT> Client;
};

// Both sides' numbers count from their SYN, which is 0.
class ScriptedTcp : public TcpTest {
 protected:
  static constexpr uint16_t PeerPort = 3260;
  static constexpr uint32_t PeerStart = 0xFFFFFFFC;  // so that the numbers wrap round

  ScriptedTcp() {
    Cable->AnswersArp = true;
    PlugInto(Cable);
  }

  // Such as "F 1+100 ack 1".
  std::vector<std::string> TakeSegments() {
    std::vector<std::string> Lines;
    for (const Frame& Each : Cable->TakeSent()) {
      // Frames without a datagram, such as ARP, are left out of the result.
      auto Datagram = PARSED_FRAME::Parse(Each).value().Datagram();
      if (!Datagram) continue;
      // A sum taken over a segment with its checksum in place comes to 0 when the segment is
      // intact.
      EXPECT_EQ(TransportChecksum(CardStation.Address, GatewayStation.Address, INTERNET_HEADER::Tcp, Datagram->Data),
                0);
      Last = ReadAt<TCP_HEADER>(Datagram->Data).value();
      // The client chooses its own first number, so it is learned from the SYN. Answer relies on
      // it, hence a test must take the SYN before it answers.
      if (Last.Flags & Syn) OwnStart = Last.Sequence;
      std::string Line;
      for (auto [Flag, Letter] : {std::pair{Syn, 'S'}, {Reset, 'R'}, {Fin, 'F'}})
        if (Last.Flags & Flag) Line += {Letter, ' '};
      // Unsigned subtraction stays right when the numbers wrap.
      Line += std::to_string(Last.Sequence - OwnStart);
      if (size_t Length = Datagram->Data.size() - Last.Length()) Line += "+" + std::to_string(Length);
      if (Last.Flags & Ack) Line += " ack " + std::to_string(Last.Acknowledgment - PeerStart);
      Lines.push_back(Line);
    }
    return Lines;
  }

  // Sends one segment as the peer, with numbers relative to both SYNs. PeerStart + 4 wraps to 0,
  // so the peer's numbers pass the wrap within the first few bytes. The tests look at the outcome
  // right after this call, without polling.
  void Answer(int Flags, uint32_t Sequence, uint32_t Acknowledged, std::string_view Data = "", Frame Options = {}) {
    TCP_HEADER Header{PeerPort, TCP_CLIENT::Port, PeerStart + Sequence, OwnStart + Acknowledged};
    Header.SetLength(sizeof Header + Options.size());
    Header.Flags = static_cast<uint8_t>(Flags);
    Header.Window = Window;
    // Called twice: first with a checksum of 0, to compute the sum, then with the sum filled in. A
    // Damage other than 0 spoils it.
    auto Segment = [&] { return JoinBytes({BytesOf(Header), Options, BytesOf(Data)}); };
    Header.Checksum =
        TransportChecksum(GatewayStation.Address, CardStation.Address, INTERNET_HEADER::Tcp, Segment()) + Damage;
    Cable->Inject(DatagramFrame(GatewayStation, CardStation, {.Protocol = INTERNET_HEADER::Tcp}, Segment()));
  }

  // With segments of 100 bytes.
  void Establish(Frame MoreOptions = {}) {
    // Three steps: the client's SYN is taken, the peer's SYN and ACK announce segments of 100
    // bytes, and the client's ACK ends the handshake. MoreOptions must be a multiple of 4 bytes
    // long, since TCP counts its header in words of 4.
    ASSERT_OK(Client->Connect(PeerPort));
    ASSERT_THAT(TakeSegments(), ElementsAre("S 0"));
    Answer(Syn | Ack, 0, 1, "", JoinBytes({Frame{TCP_HEADER::MaximumSegmentSize, 4, 0, 100}, MoreOptions}));
    ASSERT_OK(Client->Connecting.CompletionToken.Status);
    ASSERT_THAT(TakeSegments(), ElementsAre("1 ack 1"));
  }

  std::string Read(size_t Size) {
    std::string Text(Size, '\0');
    EXPECT_OK(Client->ReceiveAll(WritableBytesOf(Text)));
    return Text;
  }

  std::shared_ptr<SimulatedWire> Cable = std::make_shared<SimulatedWire>();
  uint32_t OwnStart = 0;
  // The window that the peer announces in each Answer, its SYN included.
  uint16_t Window = 10000;
  uint16_t Damage = 0;
  TCP_HEADER Last;
  // Five full segments.
  Frame Buffer = Pattern(500);
};

TEST_F(ScriptedTcp, ConnectingEndsByRefusalSilenceOrLackOfARoute) {
  ASSERT_OK(Client->Connect(PeerPort));
  TakeSegments();
  // Acknowledges 2, but just the SYN, number 0, was sent, so 1 is the one right value. This reset
  // is ignored, and the stray ACK after it draws a reset with the number that it acknowledged.
  Answer(Reset | Ack, 0, 2);
  Answer(Ack, 7, 9);
  EXPECT_THAT(TakeSegments(), ElementsAre("R 9"));
  Answer(Reset | Ack, 0, 1);
  EXPECT_EQ(Client->Connecting.CompletionToken.Status, EFI_CONNECTION_REFUSED);

  Client.emplace(Card);
  ASSERT_OK(Client->Connect(PeerPort));
  EXPECT_EQ(Client->Await(Client->Connecting), EFI_TIMEOUT);
  // The first SYN and six repeats, matching DataRetries.
  EXPECT_THAT(TakeSegments(), testing::AllOf(testing::SizeIs(7), testing::Each("S 0")));

  Client.emplace(Card);
  // An address outside the subnet, with no router configured, fails without a SYN.
  ASSERT_OK(Client->Connect(PeerPort, {192, 0, 2, 1}));
  EXPECT_EQ(Client->Connecting.CompletionToken.Status, EFI_NETWORK_UNREACHABLE);
}

TEST_F(ScriptedTcp, TheChildsPathNamesTheConnection) {
  Establish();
  auto Node = DevicePathOf(Client->Handle).value().Find<IPv4_DEVICE_PATH>().value();
  EXPECT_TRUE(Node.LocalIpAddress == CardStation.Address && Node.RemoteIpAddress == GatewayStation.Address);
  EXPECT_TRUE(Node.LocalPort == TCP_CLIENT::Port && Node.RemotePort == PeerPort && Node.Protocol == 6);
}

TEST_F(ScriptedTcp, WindowsAreScaledOnlyWhenBothSidesSaySo) {
  Establish();
  // The peer offered no scale, so the field holds its largest value although the buffer is 2 MiB.
  EXPECT_EQ(Last.Window, 65535);
  Client.emplace(Card);
  // Destroying the child of an open connection resets it.
  EXPECT_THAT(TakeSegments(), ElementsAre("R 1 ack 1"));

  Establish({TCP_HEADER::NoOperation, TCP_HEADER::WindowScale, 3, 3});
  // 2 MiB shifted by 6 is 32768. A shift of 5 would give 65536, one too many for the field.
  EXPECT_EQ(Last.Window, (2 << 20) >> 6);
  // The peer's shift is 3, so 25 means 200 bytes: two of the five segments may leave. The separate
  // ACK is needed because the window in a SYN is not scaled.
  Window = 25;
  Answer(Ack, 1, 1);
  ASSERT_OK(Client->Send(Buffer));
  EXPECT_THAT(TakeSegments(), ElementsAre("1+100 ack 1", "101+100 ack 1"));
}

TEST_F(ScriptedTcp, SegmentsArePutInOrderAndOnlyOnce) {
  Establish();
  // The stream is "abcdefghij" at 1 to 10 with the FIN at 11. Three pieces arrive before the start
  // and are kept, each answered by ack 1. "abc" then closes the gap up to "g", hence ack 8.
  Answer(Ack | Fin, 9, 1, "ij");
  Answer(Ack, 4, 1, "de");
  Answer(Ack, 5, 1, "efg");
  Answer(Ack, 1, 1, "abc");
  // Old bytes must not replace those already accepted, and a number half the sequence space away
  // must not pass for a new one. Both draw ack 8.
  Answer(Ack, 1, 1, "XYZ");
  Answer(Ack, 0x80000008, 1, "far");
  Damage = 1;
  // A segment with a wrong checksum is dropped without an answer, so eight segments draw seven
  // ACKs.
  Answer(Ack, 8, 1, "?");
  Damage = 0;
  // Only the "h" at 8 is new. It joins the kept "ij" and the FIN, which takes a number of its own:
  // ack 12.
  Answer(Ack, 6, 1, "XYh");
  EXPECT_THAT(TakeSegments(),
              ElementsAre("1 ack 1", "1 ack 1", "1 ack 1", "1 ack 8", "1 ack 8", "1 ack 8", "1 ack 12"));
  EXPECT_EQ(Read(10), "abcdefghij");
  EXPECT_EQ(Client->Receive(Buffer), EFI_CONNECTION_FIN);

  ASSERT_OK(Client->Close(false));
  EXPECT_THAT(TakeSegments(), ElementsAre("F 1 ack 12"));
  Answer(Ack, 12, 2);
  // The peer's FIN came earlier, so the ACK of the client's FIN completes the close.
  EXPECT_OK(Client->Closing.CompletionToken.Status);
}

TEST_F(ScriptedTcp, AFullBufferShutsTheWindowAndReadingOpensIt) {
  Client->Options.ReceiveBufferSize = 8192;
  Establish();
  // Nine segments of 1000 bytes, 'a' to 'i', for a buffer of 8192: 192 bytes of the ninth fit, and
  // the ACK stops at 1 + 8192.
  for (uint32_t Sent = 0; Sent < 9000; Sent += 1000) Answer(Ack, 1 + Sent, 1, std::string(1000, 'a' + Sent / 1000));
  EXPECT_EQ(TakeSegments().back(), "1 ack 8193");
  EXPECT_EQ(Last.Window, 0);
  EXPECT_EQ(Read(8000).back(), 'h');
  // Reading 8000 bytes makes the client announce the new room unasked; a peer facing a shut window
  // would otherwise have to probe. The 192 unread bytes still occupy the rest.
  EXPECT_THAT(TakeSegments(), ElementsAre("1 ack 8193"));
  EXPECT_EQ(Last.Window, 8000);
  Answer(Ack, 8193, 1, "round");
  EXPECT_EQ(Read(197), std::string(192, 'i') + "round");
}

TEST_F(ScriptedTcp, LossesAreMendedByDuplicatesAndByTheTimer) {
  Establish();
  ASSERT_OK(Client->Send(Buffer));
  EXPECT_EQ(TakeSegments().size(), 5u);
  // The third duplicate ACK has the first segment sent again at once. The ACK of 201 shows that
  // the third is missing too, and it follows without further duplicates.
  for (int Duplicates = 0; Duplicates < 3; ++Duplicates) Answer(Ack, 1, 1);
  Answer(Ack, 1, 201);
  EXPECT_THAT(TakeSegments(), ElementsAre("1+100 ack 1", "201+100 ack 1"));

  ASSERT_OK(Client->Receive(Buffer));
  EXPECT_EQ(Client->Await(Client->Receiving), EFI_TIMEOUT);
  // With no answer the timer repeats the oldest segment six times, as DataRetries says, then
  // resets the connection behind all 500 bytes sent.
  std::vector<std::string> Expected(6, "201+100 ack 1");
  Expected.push_back("R 501 ack 1");
  EXPECT_EQ(TakeSegments(), Expected);
}

TEST_F(ScriptedTcp, AShutWindowIsProbedForAsLongAsThePeerAnswers) {
  Window = 0;
  Establish();
  ASSERT_OK(Client->Send(ByteSpan{Buffer}.first(50)));
  // Eight probes are more than the six retries allowed for data, so an answered probe must not
  // count as one. Each carries a byte that the peer does not accept.
  for (int Probe = 0; Probe < 8; ++Probe) {
    ASSERT_TRUE(AdvanceUntil([&] { return !Cable->Sent.empty(); }));
    EXPECT_THAT(TakeSegments(), ElementsAre("1+1 ack 1"));
    Answer(Ack, 1, 1);
  }
  Window = 1000;
  Answer(Ack, 1, 1);
  // The probed byte was never acknowledged, so the data start again at 1.
  EXPECT_THAT(TakeSegments(), ElementsAre("1+50 ack 1"));
}

TEST_F(ScriptedTcp, OnlyAnExactResetEndsTheConnection) {
  Establish();
  ASSERT_OK(Client->Receive(Buffer));
  EXPECT_EQ(Client->Receive(Buffer), EFI_ACCESS_DENIED);
  // The peer's next number is 1. A reset at 5 lies in the window but is not exact, so it draws an
  // ACK, as do a stray SYN and an ACK of unsent data, whose text is dropped.
  Answer(Reset, 5, 0);
  Answer(Syn | Ack, 1, 1);
  Answer(Ack, 1, 77, "never sent");
  EXPECT_THAT(TakeSegments(), ElementsAre("1 ack 1", "1 ack 1", "1 ack 1"));
  EXPECT_EQ(Client->Receiving.CompletionToken.Status, EFI_NOT_READY);
  Answer(Reset, 1, 0);
  EXPECT_EQ(Client->Receiving.CompletionToken.Status, EFI_CONNECTION_RESET);
  EXPECT_EQ(Client->Send(Buffer), EFI_ACCESS_DENIED);
}

TEST_F(ScriptedTcp, ClosingSendsTheDataFirstAndAbortingDoesNot) {
  Window = 100;
  Establish();
  ASSERT_OK(Client->Send(ByteSpan{Buffer}.first(150)));
  ASSERT_OK(Client->Close(false));
  // Opens the window for the last 50 bytes, which carry the FIN. That takes number 151, so the
  // peer acknowledges 152.
  Answer(Ack, 1, 101);
  Answer(Ack, 1, 152);
  // Close also waits for the peer's own FIN.
  EXPECT_EQ(Client->Closing.CompletionToken.Status, EFI_NOT_READY);
  Answer(Ack | Fin, 1, 152);
  EXPECT_OK(Client->Closing.CompletionToken.Status);
  EXPECT_THAT(TakeSegments(), ElementsAre("1+100 ack 1", "F 101+50 ack 1", "152 ack 2"));

  Client.emplace(Card);
  Establish();
  ASSERT_OK(Client->Receive(Buffer));
  EXPECT_OK((*Client)->Cancel(*Client, &Client->Receiving.CompletionToken));
  EXPECT_EQ(Client->Receiving.CompletionToken.Status, EFI_ABORTED);
  ASSERT_OK(Client->Send(Buffer));
  ASSERT_OK(Client->Close(true));
  EXPECT_OK(Client->Closing.CompletionToken.Status);
  // The window of 100 held back the other 400 bytes; the abort drops them and resets at 101.
  EXPECT_THAT(TakeSegments(), ElementsAre("1+100 ack 1", "R 101 ack 1"));
}

TEST_F(ScriptedTcp, StoppingTheCardEndsAnOpenConnection) {
  Establish();
  ASSERT_OK(Client->Receive(Buffer));
  ASSERT_OK(BootServices->DisconnectController(Card, nullptr, nullptr));
  EXPECT_EQ(Client->Receiving.CompletionToken.Status, EFI_ABORTED);
  EXPECT_THAT(TakeSegments(), ElementsAre("R 1 ack 1"));
  EXPECT_FALSE(HasProtocol(Card, EFI_TCP4_SERVICE_BINDING_PROTOCOL::Guid));
  // Done while the card has no TCP4 service, so Destroy finds none. Later it would hand the old
  // child's handle to the new service.
  Client.reset();
  ConnectAll();
  Client.emplace(Card);
  Establish();
}

// The server sends back what it gets.
void ExpectEcho(TCP_CLIENT& Client, const HOST_LISTENER& Listener, size_t Size) {
  ASSERT_OK(Client.Connect(Listener.Port()));
  ASSERT_OK(Client.Await(Client.Connecting));
  Descriptor Server = Listener.Accept();
  // Runs between polls on the same thread, so it must not block. It peeks, sends what the socket
  // takes and then removes just that much: if 20000 of 65536 bytes go out, the rest stay queued. A
  // count of 0 is the client's FIN, answered by one from the server so that Close can complete.
  auto Echo = [&] {
    uint8_t Chunk[65536];
    ssize_t Count = recv(Server.Get(), Chunk, sizeof Chunk, MSG_DONTWAIT | MSG_PEEK);
    if (Count == 0) shutdown(Server.Get(), SHUT_WR);
    if (Count > 0) Count = send(Server.Get(), Chunk, Count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (Count > 0) recv(Server.Get(), Chunk, Count, 0);
  };
  Frame Sent = Pattern(Size), Received(Size);
  // Not awaited: 3 MiB exceed the client's buffers, so sending ends only while the echo is being
  // read.
  ASSERT_OK(Client.Send(Sent));
  ASSERT_OK(Client.ReceiveAll(Received, Echo));
  EXPECT_TRUE(Received == Sent);
  ASSERT_OK(Client.Close(false));
  EXPECT_OK(Client.Await(Client.Closing, Echo));
}

TEST_F(TcpTest, MegabytesComeBackThroughLibslirp) {
  PlugInto(std::make_shared<UserNetwork>());
  ExpectEcho(*Client, HOST_LISTENER{}, 3 << 20);
}

TEST_F(TcpTest, MegabytesComeBackDespiteLossAndReordering) {
  auto Cable = std::make_shared<LossyWire>(std::make_shared<UserNetwork>());
  Cable->LossPercent = Cable->ReorderPercent = 2;
  PlugInto(Cable);
  ExpectEcho(*Client, HOST_LISTENER{}, 3 << 20);
  // Without enough of both disturbances the transfer would prove little.
  EXPECT_GT(std::min(Cable->Lost, Cable->Reordered), 50u);
}

TEST_F(TcpTest, DataAreRightOrRefusedWhenMemoryRunsOut) {
  auto Prepare = [&] { PlugInto(std::make_shared<UserNetwork>()); };
  auto Work = [&] {
    // Short, since a lost allocation may leave a transfer that never completes.
    Client->PatienceSeconds = 4;
    HOST_LISTENER Listener;
    Frame Sent = Pattern(3000), Received(Sent.size());
    if (Failed(Client->Connect(Listener.Port())) || Failed(Client->Await(Client->Connecting))) return;
    Descriptor Server = Listener.Accept();
    send(Server.Get(), Sent.data(), Sent.size(), MSG_NOSIGNAL);
    // A failure at any step is accepted, but data reported as received must be right.
    if (!Failed(Client->ReceiveAll(Received))) EXPECT_TRUE(Received == Sent);
  };
  EXPECT_GT(SweepFaults({.Prepare = Prepare, .Work = Work, .Verify = [&](bool) { Client.reset(); }, .Stride = 5}), 10u);
}

struct TcpOverTap : TcpTest {
  // The kernel's stack runs in real time, so the machine's clock has to as well.
  TcpOverTap() : TcpTest({.VirtualClock = false}) {}
};

// Linux, unlike libslirp, scales its window.
TEST_F(TcpOverTap, MegabytesComeBackFromLinux) {
  NetworkNamespace Linux;
  // Must precede the listener, since bind accepts only an address that the host has.
  ASSERT_EQ(BackgroundProgram({"ip", "address", "add", "10.0.2.2/24", "dev", "tap0"}).Wait(), 0);
  auto Cable = std::make_shared<LossyWire>(Linux.Tap);
  Cable->ReorderPercent = 2;
  PlugInto(Cable);
  ExpectEcho(*Client, HOST_LISTENER{GatewayStation.Address}, 3 << 20);
}

}  // namespace

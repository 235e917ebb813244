// Hands Quillon a row of datagrams from the wire. Each is a byte of flags, its length in a big-endian word, and its
// bytes. Whatever they are, all that Quillon sends must be well formed, and it must still answer an echo request.
#include "firmware/host/network/network_card.h"
#include "firmware/host/network/simulated_wire.h"
#include "platform/uefi/ip4.h"
#include "tests/fixture/test_machine.h"

namespace {

// MendMessageChecksum works only together with MendHeader, since Mend returns early without the
// latter: 0x03 mends both, 0x02 alone changes nothing.
enum FLAG : uint8_t { MendHeader = 0x01, MendMessageChecksum = 0x02, LetTimePass = 0x04 };

void Require(bool Condition) {
  if (!Condition) __builtin_trap();
}

// Gets past the checks of the length, the address and the checksums.
void Mend(Frame& Packet, uint8_t Flags) {
  auto Header = ReadAt<INTERNET_HEADER>(Packet);
  if (!Header || !(Flags & MendHeader)) return;
  Header->TotalLength = Packet.size();
  Header->Checksum = 0;  // which is not verified
  // Destinations from 224 up are kept, so that multicast and broadcast datagrams are tried as
  // well.
  if (Header->Destination.Addr[0] < 224) Header->Destination = CardStation.Address;
  CopyBytes(Packet, BytesOf(*Header));

  constexpr size_t ChecksumOffset = offsetof(ECHO_HEADER, Checksum);
  if (!(Flags & MendMessageChecksum) || Packet.size() < Header->Length() + sizeof(ECHO_HEADER)) return;
  ByteSpan Message = ByteSpan{Packet}.subspan(Header->Length());
  // The sum runs over the checksum field too, so the field must be zero before it is taken.
  CopyBytes(Message.subspan(ChecksumOffset), BytesOf(uint16_t{0}));
  CopyBytes(Message.subspan(ChecksumOffset), BytesOf(InternetChecksum(Message)));
}

// One machine, card and driver serve all inputs, and Feed renews the settings before each.
class Target : TestMachine {
 public:
  Target() : TestMachine({.Volumes = 0}) {
    Cable->AnswersArp = true;
    Card = Machine().Add<NetworkCard>(Cable).Handle();
    LoadServices();
    LoadDriver("Quillon");
    ConnectAll();
    Delivered = *Event::Create();
  }

  // The input 05 00 02 45 00 is one record: flags 0x05, length 2 and the bytes 45 00. They are too
  // short for a header, so Mend leaves them alone; they are injected, and a second passes.
  void Feed(ByteView Input) {
    Configure();
    for (ByteReader Reader{Input}; Reader.Remaining() >= 3;) {
      uint8_t Flags = *Reader.Read<uint8_t>();
      size_t Length = *Reader.Read<BigEndian<uint16_t>>();
      // A length beyond the rest of the input or the MTU is cut down, and bytes after the cut are
      // read as the next record.
      ByteView Given = *Reader.Take(std::min({Length, Reader.Remaining(), size_t{EthernetMtu}}));
      Frame Packet{Given.begin(), Given.end()};
      Mend(Packet, Flags);
      Cable->Inject(
          JoinBytes({BytesOf(ETHERNET_HEADER{CardStation.Mac, GatewayStation.Mac, ETHERNET_HEADER::Ipv4}), Packet}));
      if (Flags & LetTimePass) AdvanceTime(1s);
    }
    for (EFI_IP4_PROTOCOL* User : Users) ReadAll(*User);
    // Checks what the input called forth and takes it off the wire, so that nothing sent earlier
    // passes for the answer to the echo request below.
    CountSentDatagrams();
    Cable->Inject(DatagramFrame(GatewayStation, CardStation, {.Protocol = INTERNET_HEADER::Icmp}, EchoMessage({}, {})));
    Require(AdvanceUntil([this] { return CountSentDatagrams() != 0; }, 5s));
  }

 private:
  // A new default interface, without the fragments of the last input; a plain user and a raw one.
  void Configure() {
    auto* Config = *HandleProtocol<EFI_IP4_CONFIG2_PROTOCOL>(Card);
    EFI_IP4_CONFIG2_MANUAL_ADDRESS Manual{CardStation.Address, StationMask};
    Require(!Failed(Config->SetData(Config, Ip4Config2DataTypeManualAddress, 0, nullptr)));
    Require(!Failed(Config->SetData(Config, Ip4Config2DataTypeManualAddress, sizeof Manual, &Manual)));
    Require(!Failed(
        Config->SetData(Config, Ip4Config2DataTypeGateway, sizeof GatewayStation.Address, &GatewayStation.Address)));
    for (EFI_IP4_PROTOCOL*& User : Users) {
      if (!User) User = CreateUser();
      // The first slot holds the plain user, the second the raw one, which takes any protocol.
      bool Raw = &User != Users;
      EFI_IP4_CONFIG_DATA Settings{.DefaultProtocol = INTERNET_HEADER::Udp,
                                   .AcceptAnyProtocol = Raw,
                                   .AcceptIcmpErrors = true,
                                   .AcceptBroadcast = true,
                                   .UseDefaultAddress = true,
                                   .RawData = Raw};
      constexpr EFI_IPv4_ADDRESS Group{224, 1, 1, 1};
      // A null configuration resets the user, so the group is joined anew for each input.
      Require(!Failed(User->Configure(User, nullptr)) && !Failed(User->Configure(User, &Settings)));
      Require(!Failed(User->Groups(User, true, &Group)));
    }
  }

  EFI_IP4_PROTOCOL* CreateUser() {
    auto* Binding = *HandleProtocol<EFI_IP4_SERVICE_BINDING_PROTOCOL>(Card);
    EFI_HANDLE Child = nullptr;
    Require(!Failed(Binding->CreateChild(Binding, &Child)));
    return *HandleProtocol<EFI_IP4_PROTOCOL>(Child);
  }

  // Touches every byte that was delivered, for the sanitizer to see.
  void ReadAll(EFI_IP4_PROTOCOL& User) {
    EFI_IP4_COMPLETION_TOKEN Token{Delivered.Get()};
    // A token that finds a datagram waiting signals Delivered at once, and Check clears it for the
    // next round. Without one the loop ends with the token still queued.
    while (!Failed(User.Receive(&User, &Token)) && Delivered.Check()) {
      const EFI_IP4_RECEIVE_DATA& RxData = *Token.Packet.RxData;
      Frame Whole = JoinBytes({BytesAt(RxData.Header, RxData.HeaderLength),
                               BytesAt(RxData.FragmentTable[0].FragmentBuffer, RxData.DataLength)});
      // Reassembly must respect the limit of IPv4: a last fragment at offset 8191 * 8 = 65528 with
      // 8 bytes of data and a 20-byte header would make 65556, beyond 65535.
      Require(Whole.size() <= UINT16_MAX);
      // Gives the buffers back to the driver, so RxData must not be read after this.
      BootServices->SignalEvent(RxData.RecycleSignal);
    }
    // The token is a local, so it must leave the queue before the return. Cancelling signals
    // Delivered, and Check clears it for the other user, who shares the event.
    Require(!Failed(User.Cancel(&User, &Token)) && Delivered.Check());
  }

  // Takes the sent frames, so each is counted once. ARP frames are checked but not counted, as
  // they are no answer to an echo request.
  size_t CountSentDatagrams() {
    size_t Count = 0;
    for (const Frame& Sent : Cable->TakeSent()) {
      PARSED_FRAME Parsed = *PARSED_FRAME::Parse(Sent);
      Require(Parsed.Arp() || Parsed.Datagram());
      Count += !Parsed.Arp();
    }
    return Count;
  }

  std::shared_ptr<SimulatedWire> Cable = std::make_shared<SimulatedWire>();
  EFI_HANDLE Card;
  EFI_IP4_PROTOCOL* Users[2]{};
  Event Delivered;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static Target Quillon;
  Quillon.Feed({Data, Size});
  return 0;
}

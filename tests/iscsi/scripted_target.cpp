/*
 * Plays the TCP4 service and the iSCSI target behind it in one object, so bytes go straight from
 * the driver's transmit token into a PDU and from a queue into its receive token. Transmit parses
 * a PDU and hands it to Take, which records it, updates the sequence numbers and lets the login
 * answer or the test's callback queue a reply through Send. Receive then drains that queue in
 * pieces. The sockets share the target's queue and counters, and each Connect resets the queue and
 * StatSn, so the script serves one connection at a time.
 */
#include "tests/iscsi/scripted_target.h"

#include <algorithm>

#include "network/iscsi/session/md5.h"

namespace {

constexpr size_t HeaderSize = 48;
constexpr size_t LongestReceive = 1001;       // so that headers and data arrive in pieces
constexpr uint32_t FirstStatSn = 0xFFFFFFFE;  // so that the numbers wrap round
constexpr uint8_t Transit = 0x80;

// The response is the MD5 digest of the identifier byte, the secret and the challenge bytes, in
// that order. With CHAP_I=65 and CHAP_C=0x626364 the input is "A", the secret, "bcd".
std::string ChapResponse(const PDU& Challenge, const std::string& Secret) {
  std::string Digits = Challenge.Key("CHAP_C").substr(2), Input{static_cast<char>(stoi(Challenge.Key("CHAP_I")))};
  Input += Secret;
  for (size_t Start = 0; Start < Digits.size(); Start += 2) Input += stoi(Digits.substr(Start, 2), nullptr, 16);
  std::string Text = "0x";
  for (uint8_t Byte : ComputeMd5Digest({BytesOf(Input)}))
    Text += {"0123456789abcdef"[Byte >> 4], "0123456789abcdef"[Byte & 15]};
  return Text;
}

}  // namespace

PDU& PDU::Set(size_t Offset, uint32_t Value) {
  CopyBytes(ByteSpan{Header}.subspan(Offset), BytesOf(BigEndian{Value}));
  return *this;
}

std::string PDU::Text() const {
  std::string Pairs = Data;
  std::ranges::replace(Pairs, '\0', ' ');
  return Pairs;
}

std::string PDU::Key(const std::string& Name) const {
  // The NUL put in front of both strings lets a name match only at the start of a pair, the first
  // pair included. The position found is also where the name starts in Data, as the added NUL
  // shifts everything by one.
  size_t Start = ('\0' + Data).find('\0' + Name + '=');
  return Start == NotFound ? "" : Data.c_str() + Start + Name.size() + 1;
}

PDU& PDU::SetKey(const std::string& Name, const std::string& Value) {
  // Removes the old pair with its closing NUL, so a key that is set again moves to the end instead
  // of appearing twice.
  if (size_t Start = ('\0' + Data).find('\0' + Name + '='); Start != NotFound)
    Data.erase(Start, Data.find('\0', Start) + 1 - Start);
  if (!Value.empty()) Data += Name + '=' + Value + '\0';
  return *this;
}

// Every token is complete when the call returns, or never.
class ScriptedTarget::Socket : public EFI_TCP4_PROTOCOL {
 public:
  explicit Socket(ScriptedTarget& Target)
      : EFI_TCP4_PROTOCOL{.Configure = Thunk<&Socket::Configure>,
                          .Routes = Always<EFI_SUCCESS>,
                          .Connect = Thunk<&Socket::Connect>,
                          .Transmit = Thunk<&Socket::Transmit>,
                          .Receive = Thunk<&Socket::Receive>,
                          .Close = Thunk<&Socket::Close>,
                          .Cancel = Always<EFI_SUCCESS>,
                          .Poll = Always<EFI_SUCCESS>},
        Target(Target) {}

  InstalledProtocol Installed;
  EFI_HANDLE Handle = nullptr;

 private:
  // A stalled step still returns success but leaves the event unsignalled, so the caller waits for
  // it. Without a Step the comparison is false, and the token always completes.
  EFI_STATUS Finish(EFI_TCP4_COMPLETION_TOKEN& Token, std::optional<STALL> Step = {}) const {
    Token.Status = EFI_SUCCESS;
    return Target.Stalls == Step ? EFI_SUCCESS : BootServices->SignalEvent(Token.Event);
  }

  Result<> Configure(const EFI_TCP4_CONFIG_DATA* Config) {
    if (!Config) return InstalledPath.Uninstall();
    const EFI_TCP4_ACCESS_POINT& Point = Target.Connections.emplace_back(Config->AccessPoint);
    Path = TRY(DevicePath::From(TRY(DevicePathOf(Target.Controller))));
    TRY(Path.AppendNode(IPv4_DEVICE_PATH{.LocalIpAddress = Point.StationAddress,
                                         .RemoteIpAddress = Point.RemoteAddress,
                                         .LocalPort = 50000,
                                         .RemotePort = Point.RemotePort,
                                         .Protocol = 6}));
    InstalledPath = TRY(InstalledProtocol::Install<EFI_DEVICE_PATH_PROTOCOL>(Handle, Path.Raw()));
    return {};
  }

  Result<> Connect(EFI_TCP4_CONNECTION_TOKEN* Token) {
    Target.Outgoing = Target.Recording.value_or("");
    Target.StatSn = FirstStatSn;
    return Finish(Token->CompletionToken, STALL::Connecting);
  }

  Result<> Close(EFI_TCP4_CLOSE_TOKEN* Token) { return Finish(Token->CompletionToken, STALL::Closing); }

  // Tarrock sends one whole PDU at a time.
  Result<> Transmit(EFI_TCP4_IO_TOKEN* Token) {
    std::string Wire;
    for (auto [Length, Buffer] :
         std::span{&Token->Packet.TxData->FragmentTable[0], Token->Packet.TxData->FragmentCount})
      Wire.append(static_cast<const char*>(Buffer), Length);
    PDU Request;
    CopyBytes(Request.Header, BytesOf(Wire));
    Request.Additional = Wire.substr(HeaderSize, Request.Header[4] * 4);
    // The header counts additional segments in words of four bytes and the data without its
    // padding: 5 bytes of data after a bare header make 53, sent as 56.
    size_t Start = HeaderSize + Request.Additional.size(), Length = Request.Word(4) & 0xFFFFFF;
    if (Wire.size() != Token->Packet.TxData->DataLength || Wire.size() != AlignUp(Start + Length, 4))
      Host::Violation("a PDU is not as long as its header says");
    Request.Data = Wire.substr(Start, Length);
    if (!Target.Recording) Target.Take(std::move(Request));
    return Finish(Token->CompletionToken, STALL::Sending);
  }

  Result<> Receive(EFI_TCP4_IO_TOKEN* Token) {
    // With nothing queued, a recording has come to its end and the connection closes; otherwise
    // the token stays pending for good.
    if (Target.Outgoing.empty()) return Target.Recording ? EFI_CONNECTION_FIN : EFI_SUCCESS;
    auto& [Length, Buffer] = Token->Packet.RxData->FragmentTable[0];
    Length = CopyBytes(WritableBytesAt(Buffer, std::min<size_t>(Length, LongestReceive)), BytesOf(Target.Outgoing));
    Token->Packet.RxData->DataLength = Length;
    Target.Outgoing.erase(0, Length);
    return Finish(Token->CompletionToken);
  }

  ScriptedTarget& Target;
  DevicePath Path;
  InstalledProtocol InstalledPath;
};

ScriptedTarget::ScriptedTarget(EFI_HANDLE Controller) : Controller(Controller) {
  EFI_SERVICE_BINDING_PROTOCOL::CreateChild = Thunk<&ScriptedTarget::CreateChild>;
  EFI_SERVICE_BINDING_PROTOCOL::DestroyChild = Thunk<&ScriptedTarget::DestroyChild>;
  Installed = InstalledProtocol::Install<EFI_TCP4_SERVICE_BINDING_PROTOCOL>(Controller, this).value();
}

ScriptedTarget::~ScriptedTarget() {
  while (!Sockets.empty()) Ignore(DestroyChild(Sockets.front().Handle));
}

Result<> ScriptedTarget::CreateChild(EFI_HANDLE* Child) {
  // The list keeps each socket at its address, which the installed protocol points to. If the
  // installation fails, Undo takes the socket out again.
  Socket& Made = Sockets.emplace_back(*this);
  Finally Undo{[this] { Sockets.pop_back(); }};
  Made.Installed = TRY(InstalledProtocol::Install<EFI_TCP4_PROTOCOL>(nullptr, &Made));
  *Child = Made.Handle = Made.Installed.Handle();
  Undo.Dismiss();
  return {};
}

// Uninstalling stops the child's user, which comes back here.
Result<> ScriptedTarget::DestroyChild(EFI_HANDLE Child) {
  auto Found = std::ranges::find(Sockets, Child, &Socket::Handle);
  // The nested call finds the protocol already gone and returns at once, leaving the erase to the
  // outer call.
  if (!Found->Installed) return {};
  Ignore(Found->Installed.Uninstall());
  Sockets.erase(Found);
  return {};
}

PDU ScriptedTarget::Make(uint8_t Opcode, uint8_t Flags, std::string Data) const {
  PDU Made{{Opcode, Flags}, {}, std::move(Data)};
  return Made.Set(TaskTagAt, TaskTag).Set(StatSnAt, StatSn).Set(ExpCmdSnAt, ExpCmdSn).Set(MaxCmdSnAt, ExpCmdSn + 8);
}

void ScriptedTarget::Send(PDU Pdu) {
  // Make has already stamped the current number, so the count moves on for the next PDU: the first
  // status carries 0xFFFFFFFE, the third 0.
  if (Pdu.Opcode() == 0x21 || Pdu.Opcode() == 0x23 || (Pdu.Opcode() == 0x25 && Pdu.Flags() & 1)) ++StatSn;
  Pdu.Set(4, Pdu.Additional.size() / 4 << 24 | Pdu.Data.size());
  Pdu.Data.resize(AlignUp(Pdu.Data.size(), 4));
  Outgoing += std::string{Pdu.Header.begin(), Pdu.Header.end()} + Pdu.Additional + Pdu.Data;
}

void ScriptedTarget::Take(PDU Request) {
  Received.push_back(Request);
  TaskTag = Request.Word(TaskTagAt);
  // A Data-Out carries no command number, so it leaves ExpCmdSn alone. Of the rest, only a SCSI
  // command uses its number up.
  if (Request.Opcode() != 0x05) ExpCmdSn = Request.Word(CmdSnAt) + (Request.Opcode() == 0x01);
  if (Request.Opcode() != 0x03) return OnCommand(Request);
  PDU Response = AnswerLogin(Request);
  // Runs before Send, which works out the lengths, so a test may change the keys freely.
  OnLogin(Request, Response);
  if (Response.Opcode() != 0) Send(Response);
}

// It agrees to all that is offered, and leaves the initiator's CHAP response to the test.
PDU ScriptedTarget::AnswerLogin(const PDU& Request) {
  uint8_t Flags = Request.Header[1];
  // A request to move on is granted by echoing its flags; otherwise the next-stage bits are
  // cleared.
  PDU Response = Make(0x23, Flags & Transit ? Flags : Flags & ~3);
  std::copy_n(&Request.Header[8], 6, &Response.Header[8]);
  if (auto Method = Request.Key("AuthMethod"); !Method.empty()) {
    Response.SetKey("TargetPortalGroupTag", "7").SetKey("AuthMethod", Method);
  } else if (!Request.Key("CHAP_A").empty()) {
    Response.SetKey("CHAP_A", "5").SetKey("CHAP_I", "65").SetKey("CHAP_C", "0x626364");
  } else if (!Request.Key("CHAP_C").empty()) {
    // Taken from fresh default settings, so a test that alters its own reverse secret gets a
    // response that does not match.
    CHAP_CREDENTIALS Own = TEST_ISCSI_SETTINGS{}.Chap.Reverse;
    Response.SetKey("CHAP_N", Own.Name).SetKey("CHAP_R", ChapResponse(Request, Own.Secret));
  } else if (!Request.Key("HeaderDigest").empty()) {
    Response.Data = Request.Data;
    // Each side declares this limit for itself, so it is not echoed with the negotiated keys.
    Response.SetKey("MaxRecvDataSegmentLength", "");
  }
  return Response;
}

// Logins and commands, PDU by PDU, against the scripted target.
#include "network/iscsi/session/md5.h"
#include "platform/uefi/block.h"
#include "platform/uefi/rng.h"
#include "tests/iscsi/rig.h"

using namespace std::string_literals;
using testing::ElementsAre;
using testing::MatchesRegex;

namespace {

// Each digest is compared byte by byte with two hex digits of the expected string: for "abc", byte
// 1 is checked against the digits at 2 and 3, "01". Two messages need more than one 64-byte block.
// The 62 letters and digits leave no room in the first for the padding and the 8-byte length, and
// the 80 digits of Digits overflow it by themselves.
TEST(Md5, GivesTheDigestsOfRfc1321) {
  std::string Digits;
  for (int Count = 0; Count < 8; ++Count) Digits += "1234567890";
  for (auto [Message, Digest] : std::initializer_list<std::pair<std::string, std::string>>{
           {"", "d41d8cd98f00b204e9800998ecf8427e"},
           {"a", "0cc175b9c0f1b6a831c399e269772661"},
           {"abc", "900150983cd24fb0d6963f7d28e17f72"},
           {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
           {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
           {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
           {Digits, "57edf4a22be3c955ac49da2e2107b67a"}}) {
    MD5_DIGEST Computed = ComputeMd5Digest({BytesOf(Message)});
    for (size_t Index = 0; Index < Computed.size(); ++Index)
      EXPECT_EQ(Computed[Index], stoi(Digest.substr(2 * Index, 2), nullptr, 16)) << Message;
  }
}

using Login = ScriptedRig;

// From then on every random byte is 0xAA.
EFI_RNG_PROTOCOL* FixRandomBytes() {
  auto* Source = *LocateProtocol<EFI_RNG_PROTOCOL>();
  // The function is replaced inside the installed instance, so whoever locates the protocol
  // afterwards gets it. The lambda captures nothing, as it has to convert to a plain function
  // pointer.
  Source->GetRNG = [](EFI_RNG_PROTOCOL*, const EFI_GUID*, size_t Size, uint8_t* Value) {
    std::fill_n(Value, Size, 0xAA);
    return EFI_SUCCESS;
  };
  // The caller needs the interface pointer again if it wants to uninstall the protocol.
  return Source;
}

TEST_F(Login, WithoutChapTakesTwoRequests) {
  ASSERT_OK(LogIn());
  ASSERT_EQ(Target->Received.size(), 2);
  PDU First = Target->Received[0], Second = Target->Received[1];
  // 0x43 is the Login opcode 0x03 with the immediate bit 0x40. The flags 0x81 ask for transit from
  // the security stage, 0, to the operational stage, 1. In the second request 0x87 asks for
  // transit from stage 1 to the full feature phase, 3.
  EXPECT_EQ(First.Word(0), 0x43810000);
  // Bytes 8 to 27: six of ISID, a zero TSIH as the session is new, task tag 1, connection 1, two
  // reserved bytes and CmdSN 1.
  EXPECT_EQ(TextOf(First.Header).substr(8, 20), "\x12\x54\0\x12\x34\x56\0\0\0\0\0\1\0\1\0\0\0\0\0\1"s);
  EXPECT_EQ(First.Text(),
            "InitiatorName=iqn.2026-01.org.corvane:board SessionType=Normal TargetName=iqn.2026-01.org.corvane:disk-1 "
            "AuthMethod=None ");
  EXPECT_EQ(Second.Word(0), 0x43870000);
  // The first response had StatSN 0xFFFFFFFE, so this request expects the next one. The second
  // response uses 0xFFFFFFFF, and the first command after a login then expects 0. Every plain
  // login thus carries the sequence number over its wrap.
  EXPECT_EQ(Second.Word(ExpStatSnAt), 0xFFFFFFFF);
  EXPECT_EQ(Second.Text(),
            "HeaderDigest=None DataDigest=None ErrorRecoveryLevel=0 InitialR2T=No ImmediateData=Yes "
            "MaxRecvDataSegmentLength=65536 MaxBurstLength=262144 FirstBurstLength=65536 MaxConnections=1 "
            "DataPDUInOrder=Yes DataSequenceInOrder=Yes DefaultTime2Wait=2 DefaultTime2Retain=20 MaxOutstandingR2T=1 ");
}

TEST_F(Login, MutualChapChallengesAnewEachTimeWithOrWithoutARandomSource) {
  Settings.Chap.Type = CHAP_TYPE::Mutual;
  // Logs in and returns the challenge that we sent. It is in the third request, after the offer of
  // methods and the choice of algorithm. CHAP_R is constant, as the scripted target's own
  // challenge is, while CHAP_I and CHAP_C are ours and may vary. Received starts afresh with each
  // login, so index 2 belongs to the latest.
  auto Challenge = [&] {
    EXPECT_OK(LogIn());
    EXPECT_THAT(
        Target->Received.at(2).Text(),
        MatchesRegex("CHAP_N=board CHAP_R=0xF68012BA562D9BA4A6C8F5ED8EE201A9 CHAP_I=[0-9]+ CHAP_C=0x[0-9A-F]{32} "));
    return Target->Received[2].Key("CHAP_C");
  };
  auto* Source = FixRandomBytes();
  // Sixteen bytes of 0xAA give 32 digits A, which shows that the challenge is taken from the
  // random source while there is one.
  EXPECT_EQ(Challenge(), "0x" + std::string(32, 'A'));

  EFI_HANDLE Holder = HandlesWith(EFI_RNG_PROTOCOL::Guid)->front();
  // From here no random source can be located, and two logins in a row must still differ in their
  // challenges.
  ASSERT_OK(BootServices->UninstallProtocolInterface(Holder, &EFI_RNG_PROTOCOL::Guid, Source));
  EXPECT_NE(Challenge(), Challenge());
}

TEST_F(Login, NeedsASecretOfElevenBytes) {
  Settings.Chap = {CHAP_TYPE::OneWay, {"board", "12345678901"}};
  EXPECT_OK(LogIn());
  // The zero ends the secret after ten characters, one fewer than the login accepts.
  Settings.Chap.Initiator.Secret[10] = 0;
  EXPECT_EQ(LogIn(), EFI_PROTOCOL_ERROR);
}

// The exchanges of mutual CHAP.
enum EXCHANGE { Method, Challenge, Proof, Operational };

// Each case logs in with mutual CHAP and has one key of one response replaced or added. Besides
// the status, it checks that a failed login leaves nothing behind.
TEST_F(Login, JudgesEachKey) {
  struct CASE {
    EXCHANGE Exchange;
    std::string Key, Value;
    EFI_STATUS Status = EFI_PROTOCOL_ERROR;
  };
  // Many cases stand in pairs around a limit: 2048 hex digits of challenge, or 1024 bytes, pass
  // and 2049 do not; 0x200, or 512, is the smallest segment length and 511 is too small;
  // 4294967296 no longer fits 32 bits. An empty value is not always an error: InitialR2T refuses
  // it, DataPDUInOrder lets it pass.
  const CASE Cases[] = {
      {Method, "TargetPortalGroupTag", ""},
      {Method, "TargetPortalGroupTag", "65536"},
      {Method, "AuthMethod", "None"},
      {Challenge, "CHAP_A", "6"},
      {Challenge, "CHAP_I", ""},
      {Challenge, "CHAP_I", "256"},
      {Challenge, "CHAP_C", "0x" + std::string(2048, '1'), EFI_SUCCESS},
      {Challenge, "CHAP_C", "0x" + std::string(2049, '1')},
      {Challenge, "CHAP_C", "0x"},
      {Challenge, "CHAP_C", "0x6263g4"},
      {Proof, "CHAP_N", ""},
      {Proof, "CHAP_N", "impostor", EFI_SECURITY_VIOLATION},
      {Proof, "CHAP_R", "0x" + std::string(32, '1'), EFI_SECURITY_VIOLATION},
      {Proof, "CHAP_R", "0x" + std::string(30, '1')},
      {Proof, "CHAP_R", "0x" + std::string(34, '1')},
      // The MD5 digest of the identifier 0xAA, the target's secret and a challenge of sixteen 0xAA, then the same
      // wrong in its last byte.
      {Proof, "CHAP_R", "0xd9b968a0b2abe4549b076cea59b46c27", EFI_SUCCESS},
      {Proof, "CHAP_R", "0xd9b968a0b2abe4549b076cea59b46c26", EFI_SECURITY_VIOLATION},
      {Operational, "HeaderDigest", "CRC32"},
      {Operational, "DataDigest", ""},
      {Operational, "ErrorRecoveryLevel", "2", EFI_SUCCESS},
      {Operational, "ErrorRecoveryLevel", "3"},
      {Operational, "InitialR2T", ""},
      {Operational, "DataPDUInOrder", "", EFI_SUCCESS},
      {Operational, "MaxRecvDataSegmentLength", "0x200", EFI_SUCCESS},
      {Operational, "MaxRecvDataSegmentLength", "511"},
      {Operational, "MaxBurstLength", "4294967296"},
      {Operational, "FirstBurstLength", ""},
      {Operational, "MaxConnections", "0"},
      {Operational, "DefaultTime2Wait", "3601"},
      {Operational, "TargetAlias", "shelf", EFI_SUCCESS},
      {Operational, "X-unknown", "1"},
  };
  Settings.Chap.Type = CHAP_TYPE::Mutual;
  // With identifier and challenge fixed at 0xAA, the target's right CHAP_R is a constant that the
  // table can spell out.
  FixRandomBytes();
  for (const CASE& Case : Cases) {
    Target->OnLogin = [&](const PDU&, PDU& Response) {
      // The request being answered is already counted in Received. Proof is 2, so its case acts
      // when three requests have come, on the response to the third.
      if (Target->Received.size() == Case.Exchange + 1u) Response.SetKey(Case.Key, Case.Value);
    };
    EXPECT_EQ(LogIn(), Case.Status) << Case.Key << "=" << Case.Value;
    // The channel and the iBFT exist after a success and are gone after a failure. As the cases
    // share one rig, a failing login that follows a good one, such as 2049 digits after 2048, must
    // also remove what the earlier one had published.
    EXPECT_EQ(Channel() != nullptr, Case.Status == EFI_SUCCESS);
    EXPECT_EQ(FindIbft().empty(), Case.Status != EFI_SUCCESS);
  }
}

TEST_F(Login, JudgesEachHeader) {
  struct CASE {
    const char* What;
    EXCHANGE Exchange;
    size_t Offset;
    uint8_t FlippedBits;
    EFI_STATUS Status = EFI_PROTOCOL_ERROR;
  };
  // The bits are flipped in the response that the target would have sent. In Proof, 0x02 turns a
  // next stage of 1 into 3, which would skip the operational stage. The same flip of StatSN's
  // lowest bit makes an even number one too high in Proof and an odd one one too low in
  // Operational. The latter looks like a repeat of a PDU already seen, and so gives EFI_NOT_READY
  // instead of a protocol error.
  const CASE Cases[] = {
      {"another opcode", Method, 0, 0x07},
      {"a way round CHAP", Method, 1, 0x81},
      {"another stage", Challenge, 1, 0x04},
      {"a way round the negotiation", Proof, 1, 0x02},
      {"transit in the middle of a text", Operational, 1, 0x40},
      {"another ISID", Challenge, 13, 1},
      {"another task", Proof, TaskTagAt, 1},
      {"another ExpCmdSN", Method, ExpCmdSnAt, 1},
      {"a StatSN ahead", Proof, StatSnAt + 3, 1},
      {"a StatSN again", Operational, StatSnAt + 3, 1, EFI_NOT_READY},
      {"a refusal", Proof, LoginStatusAt, 2},
  };
  Settings.Chap.Type = CHAP_TYPE::Mutual;
  for (const CASE& Case : Cases) {
    Target->OnLogin = [&](const PDU&, PDU& Response) {
      if (Target->Received.size() == Case.Exchange + 1u) Response.Header[Case.Offset] ^= Case.FlippedBits;
    };
    EXPECT_EQ(LogIn(), Case.Status) << Case.What;
  }
}

TEST_F(Login, JoinsPartialResponsesUpToABound) {
  std::string Held;
  Target->OnLogin = [&](const PDU& Request, PDU& Response) {
    // The response to the operational keys is cut after ten bytes, wherever that falls in a pair.
    // Its flags 0x44 say that the text continues, in stage 1 and without transit.
    if (!Request.Key("HeaderDigest").empty()) {
      Held = Response.Data.substr(10);
      Response.Data.resize(10);
      Response.Flags() = 0x44;
    } else if (Request.Data.empty()) {
      // An empty request asks for the rest. The exchange empties Held, so that the next empty
      // request, the one that asks for transit, gets no text twice.
      Response.Data = std::exchange(Held, {});
    }
  };
  ASSERT_OK(LogIn());
  ASSERT_EQ(Target->Received.size(), 4);
  // While the text is incomplete the initiator may not ask for transit, hence 0x07. Once it has
  // the whole, it repeats the request with the transit bit, 0x87.
  EXPECT_EQ(Target->Received[2].Flags(), 0x07);
  EXPECT_EQ(Target->Received[3].Flags(), 0x87);

  // Responses that always promise more are bounded in bytes and in number. Eight of 8192 bytes
  // make 65536, which is still allowed, and the ninth goes beyond it. Empty ones add no bytes and
  // are stopped at 256 requests. A single one of 65537 bytes is refused at once.
  for (auto [Size, Requests] : {std::pair{8192, 9}, {0, 256}, {65537, 1}}) {
    Target->OnLogin = [&](const PDU&, PDU& Response) {
      Response.Flags() = 0x40;
      Response.Data.assign(Size, 'x');
    };
    EXPECT_EQ(LogIn(), EFI_PROTOCOL_ERROR);
    EXPECT_EQ(Target->Received.size(), Requests);
  }
}

TEST_F(Login, FollowsOneRedirection) {
  struct CASE {
    std::vector<std::string> Addresses;
    EFI_STATUS Status;
    uint16_t Port = 0;
  };
  // In the second case the first four addresses are passed over and the last is used, with the
  // default port 3260. The last case leads back to port 1, where the target redirects again, and a
  // second redirection is not followed.
  const CASE Cases[] = {
      {{"10.0.2.9:860,1"}, EFI_SUCCESS, 860},
      {{"shelf:1", "10.0.2.7,1", "10.0.2.8:65536", "10.0.2:5", "10.0.2.9"}, EFI_SUCCESS, 3260},
      {{"10.0.2.256:1"}, EFI_INVALID_PARAMETER},
      {{"[::1]:1"}, EFI_NOT_FOUND},
      {{}, EFI_PROTOCOL_ERROR},
      {{"10.0.2.2:1"}, EFI_MEDIA_CHANGED},
  };
  Settings.Session.TargetPort = 1;
  for (const CASE& Case : Cases) {
    Target->OnLogin = [&](const PDU&, PDU& Response) {
      // Port 1 redirects, and a connection to another port gets the target's usual login.
      if (Target->Connections.back().RemotePort != 1) return;
      // Status class 1, detail 1 is a target that has moved temporarily. The usual keys are
      // cleared so that the addresses are all that the response holds. Each pair ends in a zero
      // byte.
      Response.Set(LoginStatusAt, 0x01010000).Data.clear();
      for (const std::string& Address : Case.Addresses) Response.Data += "TargetAddress=" + Address + '\0';
    };
    ASSERT_EQ(LogIn(), Case.Status) << testing::PrintToString(Case.Addresses);
    if (Failed(Case.Status)) continue;
    EXPECT_THAT(Target->Connections.back().RemoteAddress.Addr, ElementsAre(10, 0, 2, 9));
    EXPECT_EQ(Target->Connections.back().RemotePort, Case.Port);
  }

  // A redirection that answers no request of ours sends us nowhere.
  Target->OnLogin = [&](const PDU&, PDU& Response) {
    // The task tag is not that of the request. The redirection must be judged only after the
    // header has been found to answer us, or the login would connect to port 860.
    Response.Set(LoginStatusAt, 0x01010000).Set(TaskTagAt, 0x7E57).Data = "TargetAddress=10.0.2.9:860"s + '\0';
  };
  EXPECT_EQ(LogIn(), EFI_PROTOCOL_ERROR);
  EXPECT_TRUE(
      std::ranges::none_of(Target->Connections, [](const auto& Connection) { return Connection.RemotePort == 860; }));
}

TEST_F(Login, NeverWaitsForEver) {
  using enum ScriptedTarget::STALL;
  // The emptied response matters for Never, where the target takes part in everything else: there
  // the login must give up waiting for an answer.
  Target->OnLogin = [](const PDU&, PDU& Response) { Response = {}; };
  for (auto Stall : {Never, Connecting, Sending, Closing}) {
    Target->Stalls = Stall;
    EXPECT_EQ(LogIn(), EFI_TIMEOUT);
  }
  // The target still stalls in Closing, yet the missing medium is what must be reported.
  Nic->SetMediaPresent(false);
  EXPECT_EQ(LogIn(), EFI_NO_MEDIA);
}

// Each test starts with a session already logged in. Script sets what the target answers, Run
// sends one command through the SCSI pass-through protocol, and the test then compares Input,
// Request and what the target received.
class Commands : public ScriptedRig {
 protected:
  enum : uint8_t { NopIn = 0x20, Response = 0x21, DataIn = 0x25, ReadyToTransfer = 0x31 };

  void SetUp() override { ASSERT_OK(LogIn()); }

  EFI_STATUS Run(size_t InputSize, size_t OutputSize = 0) {
    // The dots show which bytes a command stored and which it left alone.
    Input.assign(InputSize, '.');
    Output = Pattern(OutputSize);
    // PassThru writes the transferred lengths, the statuses and the sense length back into this
    // packet, so it is a member that the tests can read after Run. The direction is 0 for a read
    // or no data, 1 for a write and 2 for both.
    Request = {.Timeout = TicksPerSecond,
               .InDataBuffer = Input.data(),
               .OutDataBuffer = Output.data(),
               .SenseData = Sense,
               .Cdb = Cdb.data(),
               .InTransferLength = static_cast<uint32_t>(InputSize),
               .OutTransferLength = static_cast<uint32_t>(OutputSize),
               .CdbLength = static_cast<uint8_t>(Cdb.size()),
               .DataDirection = static_cast<EFI_EXT_SCSI_DATA_DIRECTION>(OutputSize ? InputSize ? 2 : 1 : 0),
               .SenseDataLength = sizeof Sense};
    // What the login left is removed, so that Received[0] is this command. An entry in Connections
    // then means that the session had to be set up anew.
    Target->Received.clear();
    Target->Connections.clear();
    const uint8_t Id[TARGET_MAX_BYTES] = {};
    // In memory 0x100 is the bytes 00 01 and zeros, which is LUN 1 in the form that iSCSI sends:
    // word 8 of the header is 0x00010000. Without an event the call returns when the command is
    // done.
    return Channel()->PassThru(Channel(), Id, 0x100, &Request, nullptr);
  }

  // Each command is answered with these.
  void Script(std::function<std::vector<PDU>()> Answers) {
    // Answers runs anew for each command, also for one that is sent again. Other PDUs, such as the
    // data of a write, get no answer.
    Target->OnCommand = [=, this](PDU& Pdu) {
      if (Pdu.Opcode() == 0x01)
        for (const PDU& Answer : Answers()) Target->Send(Answer);
    };
  }
  PDU Make(uint8_t Opcode, uint8_t Flags, std::string Data = {}) { return Target->Make(Opcode, Flags, Data); }

  std::string Cdb = "0123456789", Input, Output;
  // Kept short on purpose of the test that sends more sense data than fits.
  char Sense[4];
  EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET Request;
};

TEST_F(Commands, AReadTakesItsDataAmongOtherPdus) {
  Script([&] {
    // The flags 0x83 mark the last data, an underflow and a status in the same PDU. Five bytes and
    // three more at offset 5 make eight, which agrees with the residual: 10 - 2. The additional
    // header must be skipped, or "skipthis" would be taken for data. The ping and the opcode 0x3C
    // between the two call for no reply.
    PDU Second = Make(DataIn, 0x83, "fgh").Set(DataSnAt, 1).Set(OffsetAt, 5).Set(ResidualAt, 2);
    Second.Additional = "skipthis";
    return std::vector{Make(DataIn, 0, "abcde"), Make(NopIn, 0x80, "ping!").Set(TaskTagAt, ~0u), Make(0x3C, 0, "x"),
                       Second};
  });
  // The second round shows that task tag and CmdSN go up by one per command. ExpStatSN also goes
  // up by just one, though four PDUs came, as only the last carried a status.
  for (uint32_t Number : {1, 2}) {
    ASSERT_OK(Run(10));
    EXPECT_EQ(Input, "abcdefgh..");
    EXPECT_EQ(Request.InTransferLength, 8);
    EXPECT_EQ(Request.SenseDataLength, 0);
    ASSERT_EQ(Target->Received.size(), 1);
    const PDU& Command = Target->Received[0];
    EXPECT_THAT((std::array{Command.Word(0), Command.Word(8), Command.Word(TaskTagAt), Command.Word(ExpectedLengthAt),
                            Command.Word(CmdSnAt), Command.Word(ExpStatSnAt)}),
                ElementsAre(0x01C10000, 0x00010000, Number, 10, Number, Number - 1));
    EXPECT_EQ(TextOf(Command.Header).substr(32), Cdb + std::string(6, 0));
  }
}

TEST_F(Commands, DataThatNeverCameAreNotCounted) {
  Script([&] { return std::vector{Make(DataIn, 0, "abc"), Make(Response, 0x80)}; });
  ASSERT_OK(Run(10));
  // The response claims no residual, so the length has to come from the three bytes that arrived
  // and not from the ten asked for.
  EXPECT_EQ(Request.InTransferLength, 3);
}

TEST_F(Commands, ADiskMustHaveAPlausibleSizeAndAnswersAfterItHasGone) {
  // Lets the drivers connect to a disk of the given last block and block size, and returns its
  // Block I/O, or null if none was installed.
  auto Connect = [&](uint64_t LastBlock, uint32_t BlockSize) {
    EXPECT_OK(LogIn());
    Script([=, this] {
      std::string Answer = TextOf(BytesOf(BigEndian{LastBlock})) + TextOf(BytesOf(BigEndian{BlockSize}));
      // Opcode 0x9E, at byte 32 where the CDB begins, is the 16-byte command that asks for the
      // capacity. Whatever else is sent gets four zero bytes, which also makes the read of a block
      // below come up short.
      bool AsksCapacity = Target->Received.back().Header[32] == 0x9E;
      return std::vector{Make(DataIn, 0x81, AsksCapacity ? Answer : std::string(4, 0))};
    });
    ConnectAll();
    return OrEmpty(LocateProtocol<EFI_BLOCK_IO_PROTOCOL>());
  };
  EXPECT_FALSE(Connect(7, 16));
  // The last block is 2^55 - 1, so 2^55 blocks of 512 bytes would make 2^64 bytes, one more than
  // 64 bits can count.
  EXPECT_FALSE(Connect(UINT64_MAX / 512, 512));
  auto* Disk = Connect(7, 512);
  ASSERT_TRUE(Disk);
  std::string Block(512, 0);
  EXPECT_EQ(Disk->ReadBlocks(Disk, 0, 0, Block.size(), Block.data()), EFI_DEVICE_ERROR);
  StopDriver();
  // The caller may still hold the pointer after the driver has stopped, so the call must find an
  // object there that answers.
  EXPECT_EQ(Disk->ReadBlocks(Disk, 0, 0, Block.size(), Block.data()), EFI_NO_MEDIA);
}

TEST_F(Commands, AWriteSendsWhatWasAgreedUnaskedAndTheRestWhenAsked) {
  struct CASE {
    std::string InitialR2T, ImmediateData;
    size_t Immediate, Unasked, UnaskedPdus;
  };
  // With both allowed, 65536 bytes go unasked: 8192 with the command and seven more PDUs, eight in
  // all. Without immediate data the command goes alone and eight PDUs follow it. Where InitialR2T
  // is Yes, the command is the only PDU before the target asks.
  for (auto [InitialR2T, ImmediateData, Immediate, Unasked, UnaskedPdus] : {CASE{"No", "Yes", 8192, 65536, 8},
                                                                            {"No", "No", 0, 65536, 9},
                                                                            {"Yes", "Yes", 8192, 8192, 1},
                                                                            {"Yes", "No", 0, 0, 1}}) {
    SCOPED_TRACE(InitialR2T + " " + ImmediateData);
    Target->OnLogin = [&](const PDU& Offer, PDU& Answer) {
      if (!Offer.Key("InitialR2T").empty())
        Answer.SetKey("InitialR2T", InitialR2T).SetKey("ImmediateData", ImmediateData);
    };
    ASSERT_OK(LogIn());
    std::string Stored;
    uint32_t NextDataSn = 0;
    Target->OnCommand = [&](PDU& Pdu) {
      // Judged before this PDU's data are added: once the unasked share is stored, further data
      // must belong to the target's request and carry its tag 77 and the LUN. Unasked data carry
      // the tag 0xFFFFFFFF and no LUN.
      bool WasAsked = Stored.size() >= Unasked;
      if (Pdu.Opcode() == 0x05) {
        EXPECT_THAT((std::array{Pdu.Word(8), Pdu.Word(TransferTagAt), Pdu.Word(DataSnAt), Pdu.Word(OffsetAt)}),
                    ElementsAre(WasAsked << 16, WasAsked ? 77 : ~0u, NextDataSn++, Stored.size()));
      }
      EXPECT_LE(Pdu.Data.size(), 8192);
      Stored += Pdu.Data;
      // Without the final bit the sequence goes on, and the target waits for more.
      if (!(Pdu.Flags() & 0x80)) return;
      if (Stored.size() == Output.size()) return Target->Send(Make(Response, 0x80));
      EXPECT_EQ(Stored.size(), Unasked);
      EXPECT_EQ(Target->Received.size(), UnaskedPdus);
      // DataSN starts again at 0 for each sequence, while the offset goes on.
      NextDataSn = 0;
      Target->Send(Make(ReadyToTransfer, 0x80)
                       .Set(TransferTagAt, 77)
                       .Set(OffsetAt, Unasked)
                       .Set(DesiredLengthAt, Output.size() - Unasked));
    };
    // The odd size makes the last PDU a short one. After 65536 unasked bytes 34465 are left: four
    // PDUs of 8192 and one of 1697.
    ASSERT_OK(Run(0, 100'001));
    EXPECT_EQ(Target->Received[0].Data.size(), Immediate);
    EXPECT_TRUE(Stored == Output);
  }
}

TEST_F(Commands, ALongCdbAndTwoDirectionsTakeAdditionalHeaders) {
  Cdb = "0123456789abcdefWXYZ";
  ASSERT_OK(Run(0));
  // The header holds 16 bytes of the CDB, so the last four go into an additional header of type 1.
  // Its length, 5, counts the reserved byte and WXYZ.
  EXPECT_EQ(Target->Received[0].Additional, "\0\5\1\0WXYZ"s);

  Cdb += "!";
  Script([&] {
    // The flags 0x8A report an underflow in both directions: 300 - 7 = 293 bytes read and 3 - 1 =
    // 2 written.
    return std::vector{Make(DataIn, 0, Pattern(293)), Make(Response, 0x8A).Set(ReadResidualAt, 7).Set(ResidualAt, 1)};
  });
  ASSERT_OK(Run(300, 3));
  EXPECT_EQ(Target->Received[0].Flags(), 0xE1);
  EXPECT_EQ(Target->Received[0].Word(ExpectedLengthAt), 3);
  // The header's own length field holds the write's 3 bytes, so the read's 300, 0x012C, needs a
  // segment of type 2, which comes first. The CDB's segment is nine bytes long and is padded with
  // three zeros to a multiple of four.
  EXPECT_EQ(Target->Received[0].Additional, "\0\5\2\0\0\0\1\x2C\0\6\1\0WXYZ!\0\0\0"s);
  EXPECT_EQ(Request.InTransferLength, 293);
  EXPECT_EQ(Request.OutTransferLength, 2);
}

TEST_F(Commands, StatusAndSenseReachTheCallerAndAnOverflowIsNotRetried) {
  // The word gives the opcode 0x21, the overflow flag in 0x84, response 0 and status 2. The target
  // had 500 bytes more than the 12 offered, so the length returned is the 512 that the caller
  // would need. Of the six sense bytes, four fit.
  Script([&] { return std::vector{Make(Response, 0, "\0\6sense!"s).Set(0, 0x21840002).Set(ResidualAt, 500)}; });
  EXPECT_EQ(Run(12), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(Target->Received.size(), 1);
  EXPECT_EQ(Request.InTransferLength, 512);
  EXPECT_EQ(Request.TargetStatus, 2);
  EXPECT_EQ(std::string(Sense, Request.SenseDataLength), "sens");

  // Here the response byte is 1: the target did not complete the command. That is passed on in
  // HostAdapterStatus while the call itself succeeds.
  Script([&] { return std::vector{Make(Response, 0).Set(0, 0x21800100)}; });
  EXPECT_OK(Run(12));
  EXPECT_EQ(Request.HostAdapterStatus, 1);
}

TEST_F(Commands, AHostileAnswerStoresNothingAndIsTriedOnceMoreAsItWasGiven) {
  // Run(8, 4) gives the limits. Data at offset 4 would end at 9 of 8 bytes, and 0xFFFFFFFE + 5
  // wraps to 3 in 32 bits, so a check of the end alone would let it pass. In 0x96 the read
  // overflow is valid, but the other direction has both residual bits set; the caller's length
  // must not have been changed by then.
  const std::pair<const char*, std::function<PDU()>> Cases[] = {
      {"data beyond the buffer", [&] { return Make(DataIn, 0x81, "abcde").Set(OffsetAt, 4); }},
      {"an offset that wraps", [&] { return Make(DataIn, 0x81, "abcde").Set(OffsetAt, 0xFFFFFFFE); }},
      {"data of another task", [&] { return Make(DataIn, 0x81, "abcde").Set(TaskTagAt, 99); }},
      {"data out of turn", [&] { return Make(DataIn, 0x81, "abcde").Set(DataSnAt, 1); }},
      {"a status before the end", [&] { return Make(DataIn, 0x01); }},
      {"both residuals", [&] { return Make(DataIn, 0x87); }},
      {"an underflow of more than all", [&] { return Make(Response, 0x82).Set(ResidualAt, 9); }},
      {"an overflow that wraps", [&] { return Make(Response, 0x84).Set(ResidualAt, 0xFFFFFFFF); }},
      {"an overflow, and then a fault", [&] { return Make(Response, 0x96).Set(ReadResidualAt, 4096); }},
      {"sense beyond the segment", [&] { return Make(Response, 0x80, "\0\3ab"s); }},
      {"half a sense length", [&] { return Make(Response, 0x80, "x"); }},
      {"the status of another task", [&] { return Make(Response, 0x80).Set(TaskTagAt, 99); }},
      {"more than we declared", [&] { return Make(NopIn, 0x80, std::string(65537, 0)); }},
      {"asking for nothing", [&] { return Make(ReadyToTransfer, 0x80); }},
      {"asking for too much", [&] { return Make(ReadyToTransfer, 0x80).Set(OffsetAt, ~0u).Set(DesiredLengthAt, 2); }},
      {"asking with data", [&] { return Make(ReadyToTransfer, 0x80, "x").Set(DesiredLengthAt, 1); }},
      {"a ping out of turn", [&] { return Make(NopIn, 0x80).Set(TaskTagAt, ~0u).Set(StatSnAt, 50); }},
      {"a rejection", [&] { return Make(0x3F, 0x80); }},
  };
  for (const auto& [What, Answer] : Cases) {
    SCOPED_TRACE(What);
    // A new login puts the numbers back to their start. The repeated command then matches the
    // first byte for byte, as it too is the first of its session.
    ASSERT_OK(LogIn());
    Script([&] { return std::vector{Answer()}; });
    EXPECT_EQ(Run(8, 4), EFI_PROTOCOL_ERROR);
    EXPECT_EQ(Input, "........");
    EXPECT_EQ(Request.InTransferLength, 8);
    // The command, the two login requests of a new session, and the command again.
    ASSERT_EQ(Target->Received.size(), 4);
    EXPECT_EQ(Target->Received[3].Header, Target->Received[0].Header);
    EXPECT_EQ(Target->Received[3].Additional, Target->Received[0].Additional);
  }
}

TEST_F(Commands, ADuplicateOrAClosedWindowIsNotReadyAndKeepsTheSession) {
  // 0 is expected next, so 0xFFFFFFFF is the number before it: a repeat, which does not end the
  // session.
  Script([&] { return std::vector{Make(NopIn, 0x80).Set(StatSnAt, 0xFFFFFFFF)}; });
  EXPECT_EQ(Run(8), EFI_NOT_READY);
  Script([&] { return std::vector{Make(DataIn, 0, "abc"), Make(DataIn, 0, "xyz")}; });
  EXPECT_EQ(Run(8), EFI_NOT_READY);
  // Both PDUs have DataSN 0, so the second counts as a duplicate and must not overwrite "abc".
  EXPECT_EQ(Input, "abc.....");

  // The target no longer opens its window, so each command uses up some of what the login granted.
  // The loop ends when Run is refused or, at CmdSN 20, in any case. After that nothing may be
  // sent, as the empty Received shows.
  Script([&] { return std::vector{Make(Response, 0x80).Set(MaxCmdSnAt, 0)}; });
  while (Run(0) == EFI_SUCCESS && Target->Received.at(0).Word(CmdSnAt) < 20) EXPECT_TRUE(Target->Connections.empty());
  EXPECT_EQ(Run(0), EFI_NOT_READY);
  EXPECT_TRUE(Target->Received.empty());
}

TEST_F(Commands, ATargetThatSaysNothingOfUseIsGivenUpAndMayComeBack) {
  Script([&] { return std::vector<PDU>{}; });
  EXPECT_EQ(Run(8), EFI_TIMEOUT);
  // One PDU of this opcode is skipped without harm, but an endless run of them must not hold the
  // caller, so their number is bounded.
  Script([&] { return std::vector(5000, Make(0x3C, 0)); });
  EXPECT_EQ(Run(8), EFI_PROTOCOL_ERROR);
  // The failure before has ended the session, so this command must connect first and cannot.
  Target->Stalls = ScriptedTarget::STALL::Connecting;
  EXPECT_EQ(Run(8), EFI_DEVICE_ERROR);

  // The earlier failures must not be final: the next command logs in again by itself.
  Target->Stalls = ScriptedTarget::STALL::Never;
  Script([&] { return std::vector{Make(Response, 0x80)}; });
  EXPECT_OK(Run(8));
}

TEST_F(Commands, TheSessionEndsWithTheBootServices) {
  EFI_EVENT Exit = nullptr;
  // The event has no notification of its own. Signalling it signals its whole group, and so runs
  // the driver's handler without leaving the boot services.
  ASSERT_OK(BootServices->CreateEventEx(0, 0, nullptr, nullptr, &EFI_EVENT_GROUP_EXIT_BOOT_SERVICES, &Exit));
  EXPECT_EQ(HandlesWith(EFI_TCP4_PROTOCOL::Guid)->size(), 2);
  BootServices->SignalEvent(Exit);
  // The session's TCP instance is gone, while the iBFT stays in memory for the operating system to
  // find.
  EXPECT_EQ(HandlesWith(EFI_TCP4_PROTOCOL::Guid)->size(), 1);
  EXPECT_FALSE(FindIbft().empty());
}

}  // namespace

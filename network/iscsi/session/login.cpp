// The login phase (RFC 3720, 5.3): requests and responses through the security and the operational stage.
#include "network/iscsi/session/chap.h"
#include "network/iscsi/session/session.h"

namespace {

constexpr uint64_t ResponseTimeout = 16 * TicksPerSecond;
constexpr size_t MaxAnswerSize = 65536;  // what RFC 3720, 5.1 asks an initiator to take
constexpr size_t MaxExchanges = 256;

struct PORTAL {
  AsciiView Address;
  uint16_t Port;
};

// "address", "address:port" or "address:port,tag"; nothing for a host name or for any other form.
std::optional<PORTAL> SplitPortal(AsciiView Text) {
  if (Text.empty() || !IsDigit(Text.front())) return std::nullopt;
  size_t End = Text.find_first_of(":,");
  if (End == NotFound) return PORTAL{Text, DefaultTargetPort};
  AsciiView Rest = Text.substr(End + 1);
  auto Port = ParseUnsigned(TakeField(Rest, ','));
  if (Text[End] == ',' || !Port || *Port > UINT16_MAX) return std::nullopt;
  return PORTAL{Text.substr(0, End), static_cast<uint16_t>(*Port)};
}

EFI_STATUS FollowRedirection(ByteView Text, ISCSI_SESSION_SETTINGS& Settings) {
  auto Keys = TRY(KeyValueList::ParseKeyValueList(Text));
  EFI_STATUS Status = EFI_NOT_FOUND;
  while (auto Value = Keys.TakeKeyValue("TargetAddress")) {
    auto Portal = SplitPortal(*Value);
    if (!Portal) continue;
    auto Address = ParseIpv4AsciiText(Portal->Address);
    Status = Address.Status();
    if (!Address) continue;
    Settings.TargetIp = *Address;
    Settings.TargetPort = Portal->Port;
    return EFI_MEDIA_CHANGED;
  }
  return Status;
}

class Login {
 public:
  Login(ISCSI_SESSION& Session, ISCSI_CONNECTION& Connection)
      : Session(Session), Connection(Connection), Security(Session), ConnectionId(Session.Numbers.NextConnectionId++) {}

  Result<> Run() {
    for (size_t Exchange = 0; Stage != LOGIN_STAGE::FullFeature; ++Exchange) {
      TRY(Require(Exchange < MaxExchanges));
      TRY(SendRequest());
      RECEIVED_PDU Pdu = TRY(Connection.ReadIscsiPdu(ResponseTimeout));
      auto Response = Pdu.As<LOGIN_RESPONSE>();
      TRY(Require(Response.Opcode() == OPCODE::LoginResponse && AnswersOurRequest(Response)));
      if (Response.StatusClass == LOGIN_RESPONSE::Redirection && !Pdu.Data.empty())
        return FollowRedirection(Pdu.Data, Session.Settings);
      TRY(CheckResponse(Response));
      TRY(Exchange == 0 ? StartNumbers(Response) : AdvanceNumbers(Response));
      TRY(TakeText(Response, Pdu.Data));
    }
    return {};
  }

 private:
  LOGIN_STAGE NextStage() const {
    return Stage == LOGIN_STAGE::Security ? LOGIN_STAGE::Operational : LOGIN_STAGE::FullFeature;
  }

  // Says whether the request asks for the next stage. A key is offered once; a target that wants more rounds for what
  // it has to say gets empty requests.
  Result<bool> AddKeys(Bytes& Segment) {
    if (IsAnswerPartial) return false;
    if (Stage == LOGIN_STAGE::Security) {
      auto Transits = Security.ExchangeSecurityKeys(Segment);
      return Transits ? Transits : EFI_DEVICE_ERROR;
    }
    if (!std::exchange(HasOfferedOperationalKeys, true)) TRY(OfferOperationalKeys(Segment));
    return true;
  }

  Result<> SendRequest() {
    Bytes Segment;
    AsksForTransit = TRY(AddKeys(Segment));
    LOGIN_REQUEST Request;
    Request.Code = std::to_underlying(OPCODE::LoginRequest) | PDU_START::ImmediateBit;
    Request.Flags =
        (AsksForTransit ? TransitFlag : 0) | std::to_underlying(Stage) << 2 | std::to_underlying(NextStage());
    Request.Lun = std::bit_cast<ISCSI_LUN>(SESSION_ID{Session.Settings.IsId, Session.Numbers.Tsih});
    Request.TaskTag = Session.Numbers.InitiatorTaskTag;
    Request.ConnectionId = ConnectionId;
    Request.CmdSN = Session.Numbers.CmdSN;
    Request.ExpStatSN = Connection.ExpStatSN;
    return Connection.Send(Request, Segment);
  }

  // Also before a redirection is followed: only the answer to our own request may send us elsewhere.
  bool AnswersOurRequest(const LOGIN_RESPONSE& Response) const {
    return std::bit_cast<SESSION_ID>(Response.Lun).Isid == Session.Settings.IsId &&
           Response.TaskTag == Session.Numbers.InitiatorTaskTag;
  }

  Result<> CheckResponse(const LOGIN_RESPONSE& Response) const {
    TRY(Require(Response.StatusClass == LOGIN_RESPONSE::Success && Response.CurrentStage() == Stage));
    if (Response.Flags & TransitFlag)
      return Require(AsksForTransit && !(Response.Flags & ContinueFlag) && Response.NextStage() == NextStage());
    return {};
  }

  Result<> StartNumbers(const LOGIN_RESPONSE& Response) {
    TRY(Require(Session.WasLoggedIn || Response.ExpCmdSN == Session.Numbers.CmdSN));
    Connection.ExpStatSN = Response.StatSN + 1;
    Session.Numbers.ExpCmdSN = Response.ExpCmdSN;
    Session.Numbers.MaxCmdSN = Response.MaxCmdSN;
    return {};
  }

  Result<> AdvanceNumbers(const LOGIN_RESPONSE& Response) {
    TRY(AdvanceExpectedStatSN(Connection.ExpStatSN, Response.StatSN));
    Session.Numbers.UpdateCommandWindow(Response);
    return {};
  }

  // The security stage goes answer by answer. The operational stage is judged as a whole, when the target ends it.
  Result<> TakeText(const LOGIN_RESPONSE& Response, ByteView Text) {
    TRY(Require(Answer.size() + Text.size() <= MaxAnswerSize));
    TRY(Answer.AppendAll(Text));
    IsAnswerPartial = Response.Flags & ContinueFlag;
    bool Transits = Response.Flags & TransitFlag;
    if (IsAnswerPartial || (Stage == LOGIN_STAGE::Operational && !Transits)) return {};

    auto Keys = TRY(KeyValueList::ParseKeyValueList(Answer));
    if (Stage == LOGIN_STAGE::Security) {
      TRY(Security.TakeAnswer(Keys));
    } else {
      Session.Negotiated = TRY(SettleOperationalKeys(Keys));
      Session.Numbers.Tsih = std::bit_cast<SESSION_ID>(Response.Lun).Tsih;
    }
    Answer.Clear();
    if (Transits) Stage = NextStage();
    return {};
  }

  ISCSI_SESSION& Session;
  ISCSI_CONNECTION& Connection;
  SecurityExchange Security;
  const uint16_t ConnectionId;
  LOGIN_STAGE Stage = LOGIN_STAGE::Security;
  Bytes Answer;  // the text that has come and is not judged yet
  bool IsAnswerPartial = false;
  bool AsksForTransit = false;
  bool HasOfferedOperationalKeys = false;
};

}  // namespace

Result<> RunLoginExchange(ISCSI_SESSION& Session, ISCSI_CONNECTION& Connection) {
  return Login{Session, Connection}.Run();
}

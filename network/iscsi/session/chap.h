// The security stage of a login: no authentication, or CHAP in one direction or both (RFC 3720, 11.1.4; RFC 1994).
#pragma once

#include "network/iscsi/session/keys.h"
#include "network/iscsi/session/md5.h"
#include "network/iscsi/session/session.h"

class SecurityExchange {
 public:
  explicit SecurityExchange(ISCSI_SESSION& Session) : Session(Session) {}

  // Adds the keys of the step at hand, and says whether the request may ask to leave the stage.
  Result<bool> ExchangeSecurityKeys(Bytes& Segment);

  // Takes the target's whole answer to them. A target that is not who it should be is EFI_SECURITY_VIOLATION.
  Result<> TakeAnswer(KeyValueList& Answer);

 private:
  enum class STEP { Method, Algorithm, Response, Done };

  Result<> OfferMethod(Bytes& Segment) const;
  Result<> Respond(Bytes& Segment);
  Result<> TakeMethod(KeyValueList& Answer);
  Result<> TakeChallenge(KeyValueList& Answer);
  Result<> VerifyTarget(KeyValueList& Answer) const;

  bool UsesChap() const { return Session.Chap.Type != CHAP_TYPE::None; }
  bool IsMutual() const { return Session.Chap.Type == CHAP_TYPE::Mutual; }

  ISCSI_SESSION& Session;
  STEP Step = STEP::Method;
  MD5_DIGEST OwnResponse{};
  struct {
    uint8_t Identifier;
    uint8_t Value[16];
  } OwnChallenge{};
};

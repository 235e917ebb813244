#include "network/iscsi/session/chap.h"

#include "platform/base/format.h"
#include "platform/uefi/rng.h"

namespace {

constexpr uint32_t Md5Algorithm = 5;
constexpr size_t MaxChallengeSize = 1024;
constexpr size_t MinSecretSize = 11;

Result<MD5_DIGEST> ComputeChapResponse(uint8_t Identifier, const CHAP_CREDENTIALS& Credentials, ByteView Challenge) {
  AsciiView Secret = TextInField(Credentials.Secret);
  TRY(Require(Secret.size() >= MinSecretSize));
  return ComputeMd5Digest({BytesOf(Identifier), BytesOf(Secret), Challenge});
}

// Takes the same time wherever the two differ.
bool AreSameDigest(const MD5_DIGEST& Left, const MD5_DIGEST& Right) {
  volatile uint8_t Difference = 0;
  for (size_t Index = 0; Index < Left.size(); ++Index) Difference = Difference | (Left[Index] ^ Right[Index]);
  return Difference == 0;
}

uint8_t DrawByteFromClock() {
  EFI_TIME Now{};
  uint64_t Count = 0;
  RuntimeServices->GetTime(&Now, nullptr);
  BootServices->GetNextMonotonicCount(&Count);
  uint32_t Seed = (Now.Hour << 24 | Now.Day << 16 | Now.Minute << 8 | Now.Second) ^ Now.Nanosecond ^ Now.Year << 7;
  Seed += static_cast<uint32_t>(Count);
  return static_cast<uint8_t>((Seed * 1103515245 + 12345) % UINT32_MAX);
}

// The clock stands in only where the firmware has no source, not for one that fails.
Result<> GenerateRandomBytes(ByteSpan Buffer) {
  if (auto* Source = OrEmpty(LocateProtocol<EFI_RNG_PROTOCOL>()))
    return Source->GetRNG(Source, nullptr, Buffer.size(), Buffer.data());
  for (uint8_t& Byte : Buffer) Byte = DrawByteFromClock();
  return {};
}

Result<AsciiString> FormatHexDigest(ByteView Digest) {
  auto Text = TRY(String::From(u"0x"));
  for (uint8_t Byte : Digest) TRY(AppendFormat(Text, "%02x", Byte));
  return Narrow(Text);
}

// Two hex digits to a byte, and an odd last digit a byte of its own. Gives the bytes that it filled. A value of no
// octets (RFC 1994, 4.1), a character that is no hex digit (RFC 3720, 5.1) and more bytes than fit are each
// EFI_PROTOCOL_ERROR.
Result<ByteView> ParseHexText(ByteSpan Buffer, AsciiView Text) {
  SkipHexPrefix(Text);
  TRY(Require(!Text.empty() && Text.find_first_not_of("0123456789abcdefABCDEF") == AsciiView::npos));
  ByteWriter Writer{Buffer};
  for (size_t Start = 0; Start < Text.size(); Start += 2)
    if (!Writer.Write(static_cast<uint8_t>(*ParseUnsigned(Text.substr(Start, 2), 16)))) return EFI_PROTOCOL_ERROR;
  return Writer.Written();
}

}  // namespace

Result<bool> SecurityExchange::ExchangeSecurityKeys(Bytes& Segment) {
  switch (Step) {
    case STEP::Method: TRY(OfferMethod(Segment)); return !UsesChap();
    case STEP::Algorithm: TRY(AppendKeyValueToPdu(Segment, "CHAP_A", Md5Algorithm)); return false;
    case STEP::Response: TRY(Respond(Segment)); return true;
    case STEP::Done: break;
  }
  return true;
}

Result<> SecurityExchange::TakeAnswer(KeyValueList& Answer) {
  if (Step == STEP::Method) return TakeMethod(Answer);
  if (Step == STEP::Algorithm) return TakeChallenge(Answer);
  if (Step == STEP::Response && IsMutual()) TRY(VerifyTarget(Answer));
  Step = STEP::Done;
  return {};
}

Result<> SecurityExchange::OfferMethod(Bytes& Segment) const {
  TRY(AppendKeyValueToPdu(Segment, "InitiatorName", TextInField(Session.InitiatorName)));
  TRY(AppendKeyValueToPdu(Segment, "SessionType", "Normal"));
  TRY(AppendKeyValueToPdu(Segment, "TargetName", TextInField(Session.Settings.TargetName)));
  return AppendKeyValueToPdu(Segment, "AuthMethod", UsesChap() ? "CHAP" : "None");
}

Result<> SecurityExchange::TakeMethod(KeyValueList& Answer) {
  Session.TargetPortalGroupTag = static_cast<uint16_t>(TRY(Answer.TakeNumber("TargetPortalGroupTag", 0, UINT16_MAX)));
  TRY(Require((TRY(Answer.TakeRequired("AuthMethod")) == "CHAP") == UsesChap()));
  Step = UsesChap() ? STEP::Algorithm : STEP::Done;
  return {};
}

Result<> SecurityExchange::TakeChallenge(KeyValueList& Answer) {
  TRY(Require(TRY(Answer.TakeNumber("CHAP_A")) == Md5Algorithm));
  auto Identifier = static_cast<uint8_t>(TRY(Answer.TakeNumber("CHAP_I", 0, UINT8_MAX)));
  uint8_t Buffer[MaxChallengeSize];
  ByteView Challenge = TRY(ParseHexText(Buffer, TRY(Answer.TakeRequired("CHAP_C"))));
  OwnResponse = TRY(ComputeChapResponse(Identifier, Session.Chap.Initiator, Challenge));
  Step = STEP::Response;
  return {};
}

Result<> SecurityExchange::Respond(Bytes& Segment) {
  TRY(AppendKeyValueToPdu(Segment, "CHAP_N", TextInField(Session.Chap.Initiator.Name)));
  TRY(AppendKeyValueToPdu(Segment, "CHAP_R", TRY(FormatHexDigest(OwnResponse))));
  if (!IsMutual()) return {};
  TRY(GenerateRandomBytes(WritableBytesOf(OwnChallenge)));
  TRY(AppendKeyValueToPdu(Segment, "CHAP_I", OwnChallenge.Identifier));
  return AppendKeyValueToPdu(Segment, "CHAP_C", TRY(FormatHexDigest(OwnChallenge.Value)));
}

Result<> SecurityExchange::VerifyTarget(KeyValueList& Answer) const {
  const CHAP_CREDENTIALS& Target = Session.Chap.Reverse;
  AsciiView Name = TRY(Answer.TakeRequired("CHAP_N"));
  MD5_DIGEST Response;
  TRY(Require(TRY(ParseHexText(Response, TRY(Answer.TakeRequired("CHAP_R")))).size() == Response.size()));
  bool KnowsSecret =
      AreSameDigest(Response, TRY(ComputeChapResponse(OwnChallenge.Identifier, Target, OwnChallenge.Value)));
  return KnowsSecret && Name == TextInField(Target.Name) ? EFI_SUCCESS : EFI_SECURITY_VIOLATION;
}

/*
 * Offers our operational values to the target, and works out from its answers what both sides will
 * use. One table drives both directions: each row becomes a key of the request, and later takes
 * its answer out of the list. The values start as our offer and are replaced row by row, so a
 * later row can depend on an earlier outcome.
 */
#include "network/iscsi/session/negotiation.h"

#include <algorithm>

#include "network/iscsi/session/pdu.h"

namespace {

enum class RULE {
  NoDigest,  // we offer none, so the answer must be "None"
  YesIfEither,
  YesIfBoth,
  Declared,  // each side says its own
  Smaller,
  LargerUnlessZero,
};

// Value is null in the digest rows, so RULE::NoDigest must be handled before anything reads
// through it. Least and Most bound only numeric answers.
struct OPERATIONAL_KEY {
  AsciiView Name;
  RULE Rule;
  uint32_t OPERATIONAL_VALUES::* Value = nullptr;
  uint32_t Least = 0;
  uint32_t Most = UINT32_MAX;
};

using VALUES = OPERATIONAL_VALUES;
constexpr uint32_t MaxSeconds = 3600;

// InitialR2T and ImmediateData must stand before FirstBurstLength, because IsSettled judges that
// key by their outcome.
constexpr OPERATIONAL_KEY Keys[] = {
    {"HeaderDigest", RULE::NoDigest},
    {"DataDigest", RULE::NoDigest},
    {"ErrorRecoveryLevel", RULE::Smaller, &VALUES::ErrorRecoveryLevel, 0, 2},
    {"InitialR2T", RULE::YesIfEither, &VALUES::InitialR2T},
    {"ImmediateData", RULE::YesIfBoth, &VALUES::ImmediateData},
    {"MaxRecvDataSegmentLength", RULE::Declared, &VALUES::MaxRecvDataSegmentLength, 512},
    {"MaxBurstLength", RULE::Smaller, &VALUES::MaxBurstLength},
    {"FirstBurstLength", RULE::Smaller, &VALUES::FirstBurstLength},
    {"MaxConnections", RULE::Smaller, &VALUES::MaxConnections, 1, UINT16_MAX},
    {"DataPDUInOrder", RULE::YesIfEither, &VALUES::DataPDUInOrder},
    {"DataSequenceInOrder", RULE::YesIfEither, &VALUES::DataSequenceInOrder},
    {"DefaultTime2Wait", RULE::LargerUnlessZero, &VALUES::DefaultTime2Wait, 0, MaxSeconds},
    {"DefaultTime2Retain", RULE::Smaller, &VALUES::DefaultTime2Retain, 0, MaxSeconds},
    {"MaxOutstandingR2T", RULE::Smaller, &VALUES::MaxOutstandingR2T, 1, UINT16_MAX},
};

constexpr AsciiView IgnoredKeys[] = {"SessionType", "TargetAlias", "TargetPortalGroupTag"};

Result<> Offer(Bytes& Segment, const OPERATIONAL_KEY& Key) {
  static constexpr VALUES Own;
  switch (Key.Rule) {
    case RULE::NoDigest: return AppendKeyValueToPdu(Segment, Key.Name, "None");
    case RULE::Declared: return AppendKeyValueToPdu(Segment, Key.Name, OwnSegmentLimit);
    case RULE::YesIfEither:
    case RULE::YesIfBoth: return AppendKeyValueToPdu(Segment, Key.Name, Own.*Key.Value ? "Yes" : "No");
    default: return AppendKeyValueToPdu(Segment, Key.Name, Own.*Key.Value);
  }
}

// Whether the outcome is the same whatever the target says.
bool IsSettled(const OPERATIONAL_KEY& Key, const VALUES& Values) {
  // With InitialR2T=Yes and ImmediateData=No, no data go out unasked, so the length of the first
  // burst does not matter.
  if (Key.Value == &VALUES::FirstBurstLength) return Values.InitialR2T && !Values.ImmediateData;
  return Key.Rule == RULE::YesIfEither && Values.*Key.Value;
}

Result<uint32_t> Combine(const OPERATIONAL_KEY& Key, uint32_t Own, KeyValueList& Answers) {
  if (Key.Rule == RULE::YesIfEither || Key.Rule == RULE::YesIfBoth) {
    bool Agrees = TRY(Answers.TakeRequired(Key.Name)) == "Yes";
    return Key.Rule == RULE::YesIfEither ? Own || Agrees : Own && Agrees;
  }
  // The target may stay silent here, which leaves the 8192 that the values start with.
  if (Key.Rule == RULE::Declared && !Answers.Has(Key.Name)) return Own;
  uint32_t Answer = TRY(Answers.TakeNumber(Key.Name, Key.Least, Key.Most));
  if (Key.Rule == RULE::Smaller) return std::min(Own, Answer);
  // For DefaultTime2Wait we offer 2: an answer of 5 gives 5, 1 gives 2, and 0 gives 0. A declared
  // value is taken as it is.
  return Key.Rule == RULE::LargerUnlessZero && Answer != 0 ? std::max(Own, Answer) : Answer;
}

}  // namespace

Result<> OfferOperationalKeys(Bytes& Segment) {
  for (const OPERATIONAL_KEY& Key : Keys) TRY(Offer(Segment, Key));
  return {};
}

Result<OPERATIONAL_VALUES> SettleOperationalKeys(KeyValueList& Answers) {
  VALUES Values;
  for (const OPERATIONAL_KEY& Key : Keys) {
    if (Key.Rule == RULE::NoDigest) {
      TRY(Require(Answers.TakeKeyValue(Key.Name) == "None"));
    } else if (IsSettled(Key, Values)) {
      // The answer is optional, but has to leave the list before the check for leftovers.
      Answers.TakeKeyValue(Key.Name);
    } else {
      Values.*Key.Value = TRY(Combine(Key, Values.*Key.Value, Answers));
    }
  }
  for (AsciiView Key : IgnoredKeys) Answers.TakeKeyValue(Key);
  // A repeated key fails here too, since only its first pair was taken.
  TRY(Require(Answers.empty()));
  return Values;
}

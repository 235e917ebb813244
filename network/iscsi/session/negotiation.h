// The operational stage of a login: the values that both sides agree on (RFC 3720, chapter 12).
#pragma once

#include "network/iscsi/session/keys.h"

// As made, they are what we offer. All are numbers, so that one table can name them.
struct OPERATIONAL_VALUES {
  uint32_t ErrorRecoveryLevel = 0;
  uint32_t InitialR2T = false;
  uint32_t ImmediateData = true;
  uint32_t MaxRecvDataSegmentLength = 8192;  // the target's
  uint32_t MaxBurstLength = 262144;
  uint32_t FirstBurstLength = 65536;
  uint32_t MaxConnections = 1;
  uint32_t DataPDUInOrder = true;
  uint32_t DataSequenceInOrder = true;
  uint32_t DefaultTime2Wait = 2;
  uint32_t DefaultTime2Retain = 20;
  uint32_t MaxOutstandingR2T = 1;
};

Result<> OfferOperationalKeys(Bytes& Segment);

// From all that the target said in the stage. A key that is missing, unfit or unknown is EFI_PROTOCOL_ERROR.
Result<OPERATIONAL_VALUES> SettleOperationalKeys(KeyValueList& Answers);

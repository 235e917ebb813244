// Takes the input as the type of CHAP, and then as all that a target answers to a login.
#include "tests/fuzz/iscsi_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static ISCSI_RIG Rig;
  if (Size == 0) return 0;
  auto Type = static_cast<CHAP_TYPE>(Data[0] % 3);
  ISCSI_SESSION Session;
  if (!Rig.LogIn(Session, Type, {Data + 1, Size - 1})) return 0;

  // No recording can answer a random challenge.
  if (Type == CHAP_TYPE::Mutual || Session.Negotiated.MaxRecvDataSegmentLength < 512) __builtin_trap();
  return 0;
}

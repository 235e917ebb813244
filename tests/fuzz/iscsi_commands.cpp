// Takes the input as the shape of a command, and then as all that a target answers to a login and to such commands.
#include "tests/fuzz/iscsi_rig.h"

namespace {

// The front of the input sets the direction and buffer lengths of a SCSI command, and the rest
// becomes what the target plays back, first to the login and then to four transfers on one
// session. A transfer may report a longer data length than it was given just with
// EFI_BAD_BUFFER_SIZE, and longer sense data with no status at all; a breach of either rule traps.
struct SHAPE {
  uint8_t Direction;
  uint8_t CdbLength;
  uint8_t SenseLength;
  uint8_t InputLength;
  uint16_t OutputLength;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static ISCSI_RIG Rig;
  ByteReader Reader{{Data, Size}};
  auto Shape = Reader.Read<SHAPE>();
  ISCSI_SESSION Session;
  if (!Shape || !Rig.LogIn(Session, CHAP_TYPE::None, Reader.Rest())) return 0;

  Frame Cdb(Shape->CdbLength), Sense(Shape->SenseLength), Input(Shape->InputLength), Output(Shape->OutputLength);
  const SCSI_REQUEST Given{.InDataBuffer = Input.data(),
                           .OutDataBuffer = Output.data(),
                           .SenseData = Sense.data(),
                           .Cdb = Cdb.data(),
                           .InTransferLength = Shape->InputLength,
                           .OutTransferLength = Shape->OutputLength,
                           .CdbLength = Shape->CdbLength,
                           .DataDirection = static_cast<EFI_EXT_SCSI_DATA_DIRECTION>(Shape->Direction % 3),
                           .SenseDataLength = Shape->SenseLength};
  for (int Count = 0; Count < 4; ++Count) {
    // A transfer can change the lengths in its request, so a fresh copy keeps a grown one from
    // describing more than the buffers hold.
    SCSI_REQUEST Request = Given;
    EFI_STATUS Status = PerformScsiTransfer(Session, Request).Status();
    bool HasGrown =
        Request.InTransferLength > Given.InTransferLength || Request.OutTransferLength > Given.OutTransferLength;
    if ((HasGrown && Status != EFI_BAD_BUFFER_SIZE) || Request.SenseDataLength > Given.SenseDataLength)
      __builtin_trap();
  }
  return 0;
}

#include "network/iscsi/session/connection.h"

#include <algorithm>

namespace {

bool MayHaveData(OPCODE Opcode) {
  using enum OPCODE;
  for (OPCODE Carrier : {NopIn, ScsiResponse, LoginResponse, TextResponse, DataIn, AsynchronousMessage})
    if (Opcode == Carrier) return true;
  return Opcode >= FirstOfVendor;
}

}  // namespace

Result<RECEIVED_PDU> ISCSI_CONNECTION::ReadIscsiPdu(uint64_t Timeout) {
  RECEIVED_PDU Pdu;
  TRY(Stream.LimitTime(Timeout));
  TRY(Stream.ReceiveTcpIntoPacket(WritableBytesOf(Pdu.Header)));
  uint32_t Length = Pdu.Header.DataLength();
  TRY(Require(Length <= (MayHaveData(Pdu.Header.Opcode()) ? OwnSegmentLimit : 0)));
  TRY(Drop(Pdu.Header.AdditionalLength()));
  if (Pdu.Header.Opcode() != OPCODE::DataIn) {
    TRY(Pdu.Data.Resize(Length));
    TRY(ReadSegment(Pdu.Data));
  }
  return Pdu;
}

Result<> ISCSI_CONNECTION::ReadSegment(ByteSpan Place) {
  TRY(Stream.ReceiveTcpIntoPacket(Place));
  return Drop(PaddingAfter(Place.size()));
}

Result<> ISCSI_CONNECTION::Drop(size_t Length) {
  uint8_t Scratch[256];
  while (Length != 0) {
    size_t Step = std::min(Length, sizeof Scratch);
    TRY(Stream.ReceiveTcpIntoPacket({Scratch, Step}));
    Length -= Step;
  }
  return {};
}

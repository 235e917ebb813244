// One SCSI command, from its request to its status (RFC 3720, 10.3 to 10.8).
#include <algorithm>

#include "network/iscsi/session/session.h"

namespace {

// How many PDUs the target may send beyond one for each byte of data.
constexpr uint64_t MaxIdlePdus = 4096;

// The sum is made in 64 bits: in 32 bits, an offset of 0xFFFFFFF0 and a length of 0x20 would wrap
// to 0x10 and seem to fit.
bool Fits(uint32_t Offset, uint32_t Length, ByteView Buffer) { return uint64_t{Offset} + Length <= Buffer.size(); }

// Length counts the Reserved byte and the content, but not the padding. The last 16 bytes of a
// 32-byte CDB give a Length of 17 and take 20 bytes in all.
Result<> AppendAdditionalHeader(Bytes& Headers, ADDITIONAL_HEADER::TYPE Type, ByteView Content) {
  TRY(AppendValue(Headers, ADDITIONAL_HEADER{static_cast<uint16_t>(Content.size() + 1), Type}));
  TRY(Headers.AppendAll(Content));
  return Headers.Resize(AlignUp(Headers.size(), PduAlignment));
}

// Runs one command. Run sends it with the data that may go unasked, then hands each PDU to
// Dispatch until a status sets IsComplete. The handlers change only the copy in Request, which Run
// gives back at the end. An error from a handler ends the task at once, and a repeated sequence
// number does so with EFI_NOT_READY.
class Task {
 public:
  // Session.Connection must not be null. Reads and Writes look at Request, so that member must
  // stay declared before Input and Output.
  Task(ISCSI_SESSION& Session, const SCSI_REQUEST& Given)
      : Session(Session),
        Connection(*Session.Connection),
        Request(Given),
        Input(Reads() ? WritableBytesAt(Given.InDataBuffer, Given.InTransferLength) : ByteSpan{}),
        Output(Writes() ? BytesAt(Given.OutDataBuffer, Given.OutTransferLength) : ByteView{}),
        Tag(Session.Numbers.InitiatorTaskTag++) {}

  Result<> Run(SCSI_REQUEST& Outcome) {
    TRY(SendCommand());
    // This bounds the wait for one PDU, not for the whole command. The cap keeps the doubling from
    // wrapping, and 0 stays 0, which means no time-out.
    uint64_t Patience = 2 * std::min(Request.Timeout, UINT64_MAX / 2);
    for (uint64_t Count = 0; !IsComplete; ++Count) {
      // Ends the loop if the target keeps sending but never finishes: a read of 512 bytes may take
      // 4608 PDUs.
      TRY(Require(Count < MaxIdlePdus + Input.size() + Output.size()));
      TRY(Dispatch(TRY(Connection.ReadIscsiPdu(Patience))));
    }
    // Whatever the residual says, what the buffer held before must not pass for the target's data.
    if (Reads() && HasSucceeded()) Request.InTransferLength = std::min<uint64_t>(Request.InTransferLength, Arrived);
    Outcome = Request;
    return HasOverflowed ? EFI_BAD_BUFFER_SIZE : EFI_SUCCESS;
  }

 private:
  bool Reads() const { return Request.DataDirection != EFI_EXT_SCSI_DATA_DIRECTION_WRITE; }
  bool Writes() const { return Request.DataDirection != EFI_EXT_SCSI_DATA_DIRECTION_READ; }
  bool HasSucceeded() const {
    return !HasOverflowed && Request.HostAdapterStatus == EFI_EXT_SCSI_STATUS_HOST_ADAPTER_OK &&
           Request.TargetStatus == EFI_EXT_SCSI_STATUS_TARGET_GOOD;
  }

  // With the data that the target takes unasked: some in the command itself, and some behind it.
  Result<> SendCommand() {
    const OPERATIONAL_VALUES& Agreed = Session.Negotiated;
    // Say 100000 bytes are written, with a first burst of 65536, segments of 8192, InitialR2T=No
    // and ImmediateData=Yes. Then 8192 bytes go in the command and 57344 in seven Data-Outs, and
    // the other 34464 wait until the target asks for them.
    uint32_t FirstBurst = std::min<size_t>(Output.size(), Agreed.FirstBurstLength);
    uint32_t Immediate = Agreed.ImmediateData ? std::min(FirstBurst, Agreed.MaxRecvDataSegmentLength) : 0;
    uint32_t Unsolicited = Agreed.InitialR2T ? 0 : FirstBurst - Immediate;

    SCSI_COMMAND Command;
    Command.Code = std::to_underlying(OPCODE::ScsiCommand);
    Command.Flags = SCSI_COMMAND::SimpleTask | (Reads() ? SCSI_COMMAND::Reads : 0) |
                    (Writes() ? SCSI_COMMAND::Writes : 0) | (Unsolicited == 0 ? FinalFlag : 0);
    Command.Lun = Session.Settings.BootLun;
    Command.TaskTag = Tag;
    // A command in both directions gives its write length here, and its read length in an
    // additional header.
    Command.ExpectedLength = static_cast<uint32_t>(Writes() ? Output.size() : Input.size());
    Command.CmdSN = Session.Numbers.CmdSN++;
    Command.ExpStatSN = Connection.ExpStatSN;
    ByteView Cdb = BytesAt(Request.Cdb, Request.CdbLength);
    ByteView RestOfCdb = Cdb.subspan(CopyBytes(Command.Cdb, Cdb));

    Bytes Headers;
    if (Reads() && Writes())
      TRY(AppendAdditionalHeader(Headers, ADDITIONAL_HEADER::ReadLength, BytesOf(WORD32{Request.InTransferLength})));
    if (!RestOfCdb.empty()) TRY(AppendAdditionalHeader(Headers, ADDITIONAL_HEADER::ExtendedCdb, RestOfCdb));
    TRY(Connection.Send(Command, Output.first(Immediate), Headers));
    return SendDataOutSequence(NoTag, Immediate, Unsolicited);
  }

  // The callers keep Offset + Length within Output. DataSN starts at 0 in each sequence, and only
  // the last PDU has the final flag. With segments of 8192, a request for 34464 bytes becomes four
  // full PDUs and one of 1696.
  Result<> SendDataOutSequence(uint32_t TransferTag, uint32_t Offset, uint32_t Length) {
    DATA_OUT Header;
    Header.Code = std::to_underlying(OPCODE::DataOut);
    if (TransferTag != NoTag) Header.Lun = Session.Settings.BootLun;
    Header.TaskTag = Tag;
    Header.TransferTag = TransferTag;
    Header.ExpStatSN = Connection.ExpStatSN;
    for (uint32_t Number = 0, End = Offset + Length; Offset < End; ++Number) {
      uint32_t Step = std::min(End - Offset, Session.Negotiated.MaxRecvDataSegmentLength);
      Header.Flags = Offset + Step == End ? FinalFlag : 0;
      Header.DataSN = Number;
      Header.BufferOffset = Offset;
      TRY(Connection.Send(Header, Output.subspan(Offset, Step)));
      Offset += Step;
    }
    return {};
  }

  Result<> Dispatch(const RECEIVED_PDU& Pdu) {
    switch (OPCODE Opcode = Pdu.Header.Opcode()) {
      case OPCODE::NopIn: return OnNopIn(Pdu.Header);
      case OPCODE::ScsiResponse: return OnResponse(Pdu.As<SCSI_RESPONSE>(), Pdu.Data);
      case OPCODE::DataIn: return OnDataIn(Pdu.As<DATA_IN>());
      case OPCODE::ReadyToTransfer: return OnReadyToTransfer(Pdu.As<READY_TO_TRANSFER>());
      // The vendor opcodes 0x3C to 0x3E are passed over, and anything else that has no case above
      // ends the command.
      default: return Require(Opcode >= OPCODE::FirstOfVendor && Opcode != OPCODE::Reject);
    }
  }

  Result<> OnNopIn(const TARGET_HEADER& Nop) {
    // Without a tag, a Nop-In shows the next StatSN but does not use it up, so the expected number
    // must stay.
    TRY(Nop.TaskTag == NoTag ? Require(Nop.StatSN == Connection.ExpStatSN)
                             : AdvanceExpectedStatSN(Connection.ExpStatSN, Nop.StatSN));
    Session.Numbers.UpdateCommandWindow(Nop);
    return {};
  }

  Result<> OnReadyToTransfer(const READY_TO_TRANSFER& Ready) {
    TRY(Require(Ready.TaskTag == Tag && Ready.StatSN == Connection.ExpStatSN));
    // R2Ts and Data-Ins share one series of numbers within a command, hence the one counter for
    // both.
    TRY(AdvanceExpectedStatSN(ExpDataSN, Ready.R2TSN));
    uint32_t Length = Ready.DesiredLength;
    TRY(Require(Length != 0 && Length <= Session.Negotiated.MaxBurstLength &&
                Fits(Ready.BufferOffset, Length, Output)));
    return SendDataOutSequence(Ready.TransferTag, Ready.BufferOffset, Length);
  }

  Result<> OnDataIn(const DATA_IN& Data) {
    // This has to come before the data are read, as they go straight into the caller's buffer.
    TRY(Require(Data.TaskTag == Tag && Fits(Data.BufferOffset, Data.DataLength(), Input)));
    auto InTurn = AdvanceExpectedStatSN(ExpDataSN, Data.DataSN);
    // The data of a duplicate are still in the stream, and if left there would be read as the next
    // header.
    if (InTurn.Status() == EFI_NOT_READY) TRY(Connection.DropSegment(Data.DataLength()));  // the session goes on
    TRY(InTurn);
    TRY(Connection.ReadSegment(Input.subspan(Data.BufferOffset, Data.DataLength())));
    Arrived += Data.DataLength();
    Session.Numbers.UpdateCommandWindow(Data);
    if (!(Data.Flags & DATA_IN::HasStatus)) return {};

    TRY(Require(Data.Flags & FinalFlag));
    TRY(ApplyResidual(Request.InTransferLength, Data.Flags, ResidualFlags, Data.Residual));
    TRY(AdvanceExpectedStatSN(Connection.ExpStatSN, Data.StatSN));
    IsComplete = true;
    Request.HostAdapterStatus = EFI_EXT_SCSI_STATUS_HOST_ADAPTER_OK;
    Request.TargetStatus = Data.Status;
    return TakeSense({});
  }

  Result<> OnResponse(const SCSI_RESPONSE& Response, ByteView Segment) {
    TRY(Require(Response.TaskTag == Tag));
    TRY(AdvanceExpectedStatSN(Connection.ExpStatSN, Response.StatSN));
    Session.Numbers.UpdateCommandWindow(Response);
    IsComplete = true;
    Request.HostAdapterStatus = Response.Response;
    // The target did not complete the command, so its status, residuals and sense are not looked
    // at. Run still returns success, and the caller learns of it from HostAdapterStatus.
    if (Response.Response != EFI_EXT_SCSI_STATUS_HOST_ADAPTER_OK) return {};

    Request.TargetStatus = Response.Status;
    TRY(ApplyResidual(Request.InTransferLength, Response.Flags, ReadResidualFlags, Response.ReadResidual));
    TRY(ApplyResidual(Writes() ? Request.OutTransferLength : Request.InTransferLength, Response.Flags, ResidualFlags,
                      Response.Residual));
    return TakeSense(Segment);
  }

  // Turns the length asked for into the one that the command had. With an underflow of 60, 96
  // bytes become 36. With an overflow of 512, 512 bytes become 1024, and Run returns
  // EFI_BAD_BUFFER_SIZE along with that length.
  Result<> ApplyResidual(uint32_t& Length, uint8_t Flags, RESIDUAL_FLAGS Meaning, uint32_t Residual) {
    if (Flags & Meaning.Overflow) {
      TRY(Require(!(Flags & Meaning.Underflow) && Residual <= UINT32_MAX - Length));
      Length += Residual;
      HasOverflowed = true;
    } else if (Flags & Meaning.Underflow) {
      TRY(Require(Residual <= Length));
      Length -= Residual;
    }
    return {};
  }

  // A segment begins with the length of the sense data: 00 12 stands before 18 bytes. What exceeds
  // the caller's room is cut off, and SenseDataLength becomes the number of bytes copied, which is
  // 0 if there is no sense or no buffer.
  Result<> TakeSense(ByteView Segment) {
    ByteView Sense;
    if (!Segment.empty()) {
      ByteReader Reader{Segment};
      auto Length = Reader.Read<BigEndian<uint16_t>>();
      TRY(Require(Length && *Length <= Reader.Remaining()));
      Sense = Reader.Rest().first(*Length);
    }
    ByteSpan Room = WritableBytesAt(Request.SenseData, Request.SenseData ? Request.SenseDataLength : 0);
    Request.SenseDataLength = static_cast<uint8_t>(CopyBytes(Room, Sense));
    return {};
  }

  ISCSI_SESSION& Session;
  ISCSI_CONNECTION& Connection;
  SCSI_REQUEST Request;  // a copy, so that a command which fails can be run again as it was given
  const ByteSpan Input;
  const ByteView Output;
  const uint32_t Tag;
  uint32_t ExpDataSN = 0;
  uint64_t Arrived = 0;  // bytes of Data-In
  bool IsComplete = false;
  bool HasOverflowed = false;
};

}  // namespace

Result<> PerformScsiTransfer(ISCSI_SESSION& Session, SCSI_REQUEST& Request) {
  if (!Session.Connection) return EFI_DEVICE_ERROR;
  // Checked before a Task is made, since that uses up a tag, and sending uses up a CmdSN. With
  // MaxCmdSN 7, command 7 may go but 8 may not.
  if (IsBefore(Session.Numbers.MaxCmdSN, Session.Numbers.CmdSN)) return EFI_NOT_READY;
  return Task{Session, Request}.Run(Request);
}

// The headers of iSCSI's protocol data units (RFC 3720, chapter 10), and the arithmetic of their sequence numbers.
#pragma once

#include "network/iscsi/config/settings.h"

using WORD32 = BigEndian<uint32_t>;

enum class OPCODE : uint8_t {
  ScsiCommand = 0x01,
  LoginRequest = 0x03,
  DataOut = 0x05,
  NopIn = 0x20,
  ScsiResponse = 0x21,
  LoginResponse = 0x23,
  TextResponse = 0x24,
  DataIn = 0x25,
  ReadyToTransfer = 0x31,
  AsynchronousMessage = 0x32,
  FirstOfVendor = 0x3C,
  Reject = 0x3F,
};

inline constexpr size_t PduHeaderSize = 48;
inline constexpr size_t PduAlignment = 4;
inline constexpr uint32_t NoTag = 0xFFFFFFFF;
inline constexpr uint8_t FinalFlag = 0x80;

// The longest data segment that we tell the target to send.
inline constexpr uint32_t OwnSegmentLimit = 65536;

// How every header begins.
struct PDU_START {
  static constexpr uint8_t OpcodeMask = 0x3F;
  static constexpr uint8_t ImmediateBit = 0x40;

  OPCODE Opcode() const { return static_cast<OPCODE>(Code & OpcodeMask); }
  uint32_t DataLength() const { return Lengths & 0xFFFFFF; }
  uint32_t AdditionalLength() const { return (Lengths >> 24) * PduAlignment; }
  void SetLengths(size_t Additional, size_t Data) {
    Lengths = static_cast<uint32_t>(Additional / PduAlignment << 24 | Data);
  }

  uint8_t Code = 0;
  uint8_t Flags = 0;
  uint8_t Response = 0;  // these two in the outcome of a command
  uint8_t Status = 0;
  WORD32 Lengths{};
  ISCSI_LUN Lun{};  // in a login, a SESSION_ID
  WORD32 TaskTag{};
};

struct SESSION_ID {
  ISCSI_ISID Isid;
  BigEndian<uint16_t> Tsih;
};

// What the initiator sends.

enum class LOGIN_STAGE : uint8_t { Security = 0, Operational = 1, FullFeature = 3 };

inline constexpr uint8_t TransitFlag = 0x80;
inline constexpr uint8_t ContinueFlag = 0x40;

struct LOGIN_REQUEST : PDU_START {
  BigEndian<uint16_t> ConnectionId{};
  uint8_t Reserved[2]{};
  WORD32 CmdSN{};
  WORD32 ExpStatSN{};
  uint8_t Unused[16]{};
};

struct SCSI_COMMAND : PDU_START {
  enum : uint8_t { SimpleTask = 0x01, Writes = 0x20, Reads = 0x40 };

  WORD32 ExpectedLength{};
  WORD32 CmdSN{};
  WORD32 ExpStatSN{};
  uint8_t Cdb[16]{};
};

struct ADDITIONAL_HEADER {
  enum TYPE : uint8_t { ExtendedCdb = 1, ReadLength = 2 };

  BigEndian<uint16_t> Length;  // from Reserved on
  TYPE Type;
  uint8_t Reserved = 0;
};

struct DATA_OUT : PDU_START {
  WORD32 TransferTag{};
  WORD32 Reserved{};
  WORD32 ExpStatSN{};
  WORD32 Unused{};
  WORD32 DataSN{};
  WORD32 BufferOffset{};
  WORD32 Spare{};
};

// What the target sends.

struct TARGET_START : PDU_START {
  WORD32 TransferTag{};
  WORD32 StatSN{};
  WORD32 ExpCmdSN{};
  WORD32 MaxCmdSN{};
};

struct TARGET_HEADER : TARGET_START {
  uint8_t Rest[12]{};
};

struct LOGIN_RESPONSE : TARGET_START {
  enum : uint8_t { Success = 0, Redirection = 1 };

  LOGIN_STAGE CurrentStage() const { return static_cast<LOGIN_STAGE>(Flags >> 2 & 3); }
  LOGIN_STAGE NextStage() const { return static_cast<LOGIN_STAGE>(Flags & 3); }

  uint8_t StatusClass = Success;
  uint8_t StatusDetail = 0;
  uint8_t Reserved[10]{};
};

// The two flags of a residual count.
struct RESIDUAL_FLAGS {
  uint8_t Overflow;
  uint8_t Underflow;
};
inline constexpr RESIDUAL_FLAGS ResidualFlags{0x04, 0x02};
inline constexpr RESIDUAL_FLAGS ReadResidualFlags{0x10, 0x08};

struct SCSI_RESPONSE : TARGET_START {
  WORD32 ExpDataSN{};
  WORD32 ReadResidual{};  // of a command with data in both directions
  WORD32 Residual{};
};

struct DATA_IN : TARGET_START {
  static constexpr uint8_t HasStatus = 0x01;

  WORD32 DataSN{};
  WORD32 BufferOffset{};
  WORD32 Residual{};
};

struct READY_TO_TRANSFER : TARGET_START {
  WORD32 R2TSN{};
  WORD32 BufferOffset{};
  WORD32 DesiredLength{};
};

template <class... Headers>
inline constexpr bool AreWholeHeaders = ((sizeof(Headers) == PduHeaderSize) && ...);
static_assert(AreWholeHeaders<LOGIN_REQUEST, SCSI_COMMAND, DATA_OUT, TARGET_HEADER, LOGIN_RESPONSE, SCSI_RESPONSE,
                              DATA_IN, READY_TO_TRANSFER>);

// RFC 1982: of two numbers that lie half the range apart, neither is before the other.
constexpr bool IsBefore(uint32_t Earlier, uint32_t Later) { return static_cast<int32_t>(Later - Earlier) > 0; }

// Counts a number that is the expected one. A duplicate is EFI_NOT_READY, and any other EFI_PROTOCOL_ERROR.
constexpr Result<> AdvanceExpectedStatSN(uint32_t& Expected, uint32_t Received) {
  if (Received != Expected) return IsBefore(Received, Expected) ? EFI_NOT_READY : EFI_PROTOCOL_ERROR;
  ++Expected;
  return {};
}

// What the target must hold to.
constexpr Result<> Require(bool Condition) { return Condition ? EFI_SUCCESS : EFI_PROTOCOL_ERROR; }

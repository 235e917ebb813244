// Sending SCSI commands to the devices of a channel, and the name of an iSCSI initiator (UEFI 2.10, 15.7 and 16.2).
#pragma once

#include "platform/uefi/types.h"

struct EFI_DEVICE_PATH_PROTOCOL;

inline constexpr size_t TARGET_MAX_BYTES = 16;

inline constexpr uint32_t EFI_EXT_SCSI_PASS_THRU_ATTRIBUTES_PHYSICAL = 0x0001;
inline constexpr uint32_t EFI_EXT_SCSI_PASS_THRU_ATTRIBUTES_LOGICAL = 0x0002;

struct EFI_EXT_SCSI_PASS_THRU_MODE {
  uint32_t AdapterId;
  uint32_t Attributes;
  uint32_t IoAlign;
};

enum EFI_EXT_SCSI_DATA_DIRECTION : uint8_t {
  EFI_EXT_SCSI_DATA_DIRECTION_READ,
  EFI_EXT_SCSI_DATA_DIRECTION_WRITE,
  EFI_EXT_SCSI_DATA_DIRECTION_BIDIRECTIONAL,
};

inline constexpr uint8_t EFI_EXT_SCSI_STATUS_HOST_ADAPTER_OK = 0x00;
inline constexpr uint8_t EFI_EXT_SCSI_STATUS_TARGET_GOOD = 0x00;
inline constexpr uint8_t EFI_EXT_SCSI_STATUS_TARGET_CHECK_CONDITION = 0x02;

struct EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET {
  uint64_t Timeout;  // in 100 ns; 0 waits for ever
  void* InDataBuffer;
  const void* OutDataBuffer;
  void* SenseData;
  const void* Cdb;
  uint32_t InTransferLength;
  uint32_t OutTransferLength;
  uint8_t CdbLength;
  EFI_EXT_SCSI_DATA_DIRECTION DataDirection;
  uint8_t HostAdapterStatus;
  uint8_t TargetStatus;
  uint8_t SenseDataLength;
};
static_assert(sizeof(EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET) == 56 &&
              offsetof(EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET, CdbLength) == 48);

struct EFI_EXT_SCSI_PASS_THRU_PROTOCOL {
  static constexpr EFI_GUID Guid = "143B7632-B81B-4CB7-ABD3-B625A5B9BFFE"_guid;

  const EFI_EXT_SCSI_PASS_THRU_MODE* Mode;
  EFI_STATUS (*PassThru)(EFI_EXT_SCSI_PASS_THRU_PROTOCOL* This, const uint8_t* Target, uint64_t Lun,
                         EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET* Packet, EFI_EVENT Event);
  EFI_STATUS (*GetNextTargetLun)(EFI_EXT_SCSI_PASS_THRU_PROTOCOL* This, uint8_t** Target, uint64_t* Lun);
  EFI_STATUS (*BuildDevicePath)(EFI_EXT_SCSI_PASS_THRU_PROTOCOL* This, const uint8_t* Target, uint64_t Lun,
                                EFI_DEVICE_PATH_PROTOCOL** Node);
  EFI_STATUS (*GetTargetLun)(EFI_EXT_SCSI_PASS_THRU_PROTOCOL* This, const EFI_DEVICE_PATH_PROTOCOL* Node,
                             uint8_t** Target, uint64_t* Lun);
  EFI_STATUS (*ResetChannel)(EFI_EXT_SCSI_PASS_THRU_PROTOCOL* This);
  EFI_STATUS (*ResetTargetLun)(EFI_EXT_SCSI_PASS_THRU_PROTOCOL* This, const uint8_t* Target, uint64_t Lun);
  EFI_STATUS (*GetNextTarget)(EFI_EXT_SCSI_PASS_THRU_PROTOCOL* This, uint8_t** Target);
};
static_assert(sizeof(EFI_EXT_SCSI_PASS_THRU_PROTOCOL) == 64);

struct EFI_ISCSI_INITIATOR_NAME_PROTOCOL {
  static constexpr EFI_GUID Guid = "59324945-EC44-4C0D-B1CD-9DB139DF070C"_guid;

  EFI_STATUS (*Get)(EFI_ISCSI_INITIATOR_NAME_PROTOCOL* This, size_t* BufferSize, void* Buffer);
  EFI_STATUS (*Set)(EFI_ISCSI_INITIATOR_NAME_PROTOCOL* This, size_t* BufferSize, void* Buffer);
};
static_assert(sizeof(EFI_ISCSI_INITIATOR_NAME_PROTOCOL) == 16);

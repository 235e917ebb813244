// Commands to an NVM Express controller (UEFI 2.10, 13.15).
#pragma once

#include "platform/uefi/types.h"

inline constexpr uint8_t NVME_ADMIN_QUEUE = 0;
inline constexpr uint8_t CDW10_VALID = 0x04;

struct EFI_NVM_EXPRESS_COMMAND {
  uint32_t Cdw0;  // the opcode is its low byte
  uint8_t Flags;
  uint32_t Nsid;
  uint32_t Cdw2;
  uint32_t Cdw3;
  uint32_t Cdw10;
  uint32_t Cdw11;
  uint32_t Cdw12;
  uint32_t Cdw13;
  uint32_t Cdw14;
  uint32_t Cdw15;
};
static_assert(sizeof(EFI_NVM_EXPRESS_COMMAND) == 44);

struct EFI_NVM_EXPRESS_COMPLETION {
  uint32_t DW[4];
};

struct EFI_NVM_EXPRESS_PASS_THRU_COMMAND_PACKET {
  uint64_t CommandTimeout;  // in units of 100 ns
  void* TransferBuffer;
  uint32_t TransferLength;
  void* MetadataBuffer;
  uint32_t MetadataLength;
  uint8_t QueueType;
  EFI_NVM_EXPRESS_COMMAND* NvmeCmd;
  EFI_NVM_EXPRESS_COMPLETION* NvmeCompletion;
};
static_assert(sizeof(EFI_NVM_EXPRESS_PASS_THRU_COMMAND_PACKET) == 56);

// The members about namespaces are not called here, and only keep their places.
struct EFI_NVM_EXPRESS_PASS_THRU_PROTOCOL {
  static constexpr EFI_GUID Guid = "52C78312-8EDC-4233-98F2-1A1AA5E388A5"_guid;

  void* Mode;
  EFI_STATUS (*PassThru)(EFI_NVM_EXPRESS_PASS_THRU_PROTOCOL* This, uint32_t NamespaceId,
                         EFI_NVM_EXPRESS_PASS_THRU_COMMAND_PACKET* Packet, EFI_EVENT Event);
  void* GetNextNamespace;
  void* BuildDevicePath;
  void* GetNamespace;
};
static_assert(sizeof(EFI_NVM_EXPRESS_PASS_THRU_PROTOCOL) == 40);

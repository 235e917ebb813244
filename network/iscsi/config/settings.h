// What Tarrock keeps in variables: the initiator's name, and two records for each network controller, which are both
// named by its dashed MAC text.
#pragma once

#include "network/iscsi/session/text.h"
#include "network/iscsi/wiped.h"
#include "platform/uefi/scsi.h"
#include "platform/uefi/system.h"

inline constexpr uint32_t SettingsAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
inline constexpr uint16_t DefaultTargetPort = 3260;

// With their terminators.
inline constexpr size_t IscsiNameSize = 224;
inline constexpr size_t ChapNameSize = 127;
inline constexpr size_t ChapSecretSize = 17;

using ISCSI_NAME = std::array<char, IscsiNameSize>;
using ISCSI_ISID = std::array<uint8_t, 6>;

struct [[gnu::packed]] ISCSI_SESSION_SETTINGS {
  uint8_t Enabled;
  uint8_t InitiatorInfoFromDhcp;
  EFI_IPv4_ADDRESS LocalIp;
  EFI_IPv4_ADDRESS SubnetMask;
  EFI_IPv4_ADDRESS Gateway;
  uint8_t TargetInfoFromDhcp;
  ISCSI_NAME TargetName;
  EFI_IPv4_ADDRESS TargetIp;
  uint16_t TargetPort;
  ISCSI_LUN BootLun;
  ISCSI_ISID IsId;
};
static_assert(sizeof(ISCSI_SESSION_SETTINGS) == 259 && offsetof(ISCSI_SESSION_SETTINGS, TargetPort) == 243);

enum class CHAP_TYPE : uint8_t { None, OneWay, Mutual };

struct CHAP_CREDENTIALS {
  char Name[ChapNameSize];
  char Secret[ChapSecretSize];
};

struct ISCSI_CHAP_SETTINGS {
  CHAP_TYPE Type;
  CHAP_CREDENTIALS Initiator;
  CHAP_CREDENTIALS Reverse;  // the target's, for mutual CHAP
};
static_assert(sizeof(ISCSI_CHAP_SETTINGS) == 289 && offsetof(ISCSI_CHAP_SETTINGS, Reverse) == 145);

extern constinit EFI_ISCSI_INITIATOR_NAME_PROTOCOL InitiatorNameProtocol;

// For these three, a variable of another size, with a text that does not end or with an unknown CHAP type is
// EFI_COMPROMISED_DATA. A failure leaves the CHAP settings zeroed.
Result<ISCSI_NAME> ReadInitiatorName();
Result<ISCSI_SESSION_SETTINGS> ReadSessionSettings(const String& Port);
Result<> ReadChapSettings(const String& Port, Wiped<ISCSI_CHAP_SETTINGS>& Chap);

constexpr bool IsDamagedOrAbsent(EFI_STATUS Status) {
  return Status == EFI_NOT_FOUND || Status == EFI_COMPROMISED_DATA;
}

// Stores both records, or neither.
Result<> StorePortSettings(const String& Port, const ISCSI_SESSION_SETTINGS& Session, const ISCSI_CHAP_SETTINGS& Chap);
Result<> DeletePortSettings(const String& Port);

// An iSCSI session (RFC 3720) with one connection, which runs one command at a time.
#pragma once

#include "network/iscsi/session/connection.h"
#include "network/iscsi/session/negotiation.h"

using SCSI_REQUEST = EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET;

// What DHCP tells beside the settings, for the operating system.
struct LEASE_DETAILS {
  EFI_IPv4_ADDRESS PrimaryDns;
  EFI_IPv4_ADDRESS SecondaryDns;
  EFI_IPv4_ADDRESS DhcpServer;
};

struct SESSION_NUMBERS {
  void UpdateCommandWindow(const TARGET_START& Pdu);

  uint32_t CmdSN = 1;
  uint32_t ExpCmdSN = 0;
  uint32_t MaxCmdSN = 0;
  uint32_t InitiatorTaskTag = 1;
  uint16_t NextConnectionId = 1;
  uint16_t Tsih = 0;
};

struct ISCSI_SESSION {
  ISCSI_NAME InitiatorName{};
  ISCSI_SESSION_SETTINGS Settings{};
  Wiped<ISCSI_CHAP_SETTINGS> Chap;
  LEASE_DETAILS Lease{};

  Owned<ISCSI_CONNECTION> Connection;  // while logged in
  bool WasLoggedIn = false;
  SESSION_NUMBERS Numbers;
  OPERATIONAL_VALUES Negotiated;
  uint16_t TargetPortalGroupTag = 0;
};

// EFI_NO_MEDIA unless the controller's link is up, or comes up soon.
Result<> AwaitLink(EFI_HANDLE Controller);

// Connects and logs in. EFI_MEDIA_CHANGED says that the target is elsewhere, and that the settings now name that place.
Result<> EstablishSession(ISCSI_SESSION& Session, EFI_HANDLE Controller);
Result<> RunLoginExchange(ISCSI_SESSION& Session, ISCSI_CONNECTION& Connection);

// Drops the connection without a logout. The next login starts a new session.
void AbortSession(ISCSI_SESSION& Session);

// Runs a command on the boot LUN. EFI_BAD_BUFFER_SIZE says that it had more data than the request had room for; the
// request is changed only then and on success. After EFI_NOT_READY the session goes on, but after no other failure.
Result<> PerformScsiTransfer(ISCSI_SESSION& Session, SCSI_REQUEST& Request);

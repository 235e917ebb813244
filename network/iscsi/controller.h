// A network controller that the driver has been started on. With a session, it offers the target's boot LUN through
// the extended SCSI pass-thru protocol, on a child handle.
#pragma once

#include "network/iscsi/session/session.h"
#include "platform/base/device_path.h"

// The controller carries its record under this GUID.
inline constexpr EFI_GUID ISCSI_CONTROLLER_MARKER_GUID = "4579B72D-7EC4-4DD4-8486-083C86B182A7"_guid;

class ISCSI_DRIVER_RECORD : public EFI_EXT_SCSI_PASS_THRU_PROTOCOL {
 public:
  explicit ISCSI_DRIVER_RECORD(EFI_HANDLE Controller);
  ~ISCSI_DRIVER_RECORD();

  static Result<ISCSI_DRIVER_RECORD*> Of(EFI_HANDLE Controller);

  // The driver holds nothing of the controller itself, only children of its TCP4 service; so the firmware names it by
  // one of their handles.
  static Result<ISCSI_DRIVER_RECORD*> OfTcpChild(EFI_HANDLE TcpHandle);

  // Marks the controller. The record is to be kept from then on, until the driver is stopped.
  Result<> Attach();

  // Reads the settings, logs in and makes the child handle. EFI_ABORTED if iSCSI is not enabled.
  Result<> OfferTarget();

  // The child is no child of the TCP4 handles any more.
  void ReleaseChild();

  // If a driver above does not let go, the target stays on offer.
  Result<> WithdrawTarget();

  // Null while no target is offered.
  EFI_HANDLE Child() const { return InstalledPassThru.Handle(); }

  Result<> BuildControllerName();

  const EFI_HANDLE Controller;
  ISCSI_SESSION Session;
  String Name;  // once it has been built

 private:
  Result<> ReadSettings();
  Result<> Publish();
  Result<> OpenConnectionForChild();
  Result<> LogInAgain();
  void OnExitBootServices();

  Result<> PassThru(const uint8_t* Target, uint64_t Lun, SCSI_REQUEST* Request, EFI_EVENT);
  Result<> GetNextTargetLun(uint8_t** Target, uint64_t* Lun) const;
  Result<> GetNextTarget(uint8_t** Target) const;
  Result<> BuildDevicePath(const uint8_t* Target, uint64_t Lun, EFI_DEVICE_PATH_PROTOCOL** Node) const;
  Result<> GetTargetLun(const EFI_DEVICE_PATH_PROTOCOL* Node, uint8_t** Target, uint64_t* Lun) const;
  uint64_t BootLun() const { return std::bit_cast<uint64_t>(Session.Settings.BootLun); }

  EFI_EVENT ExitBootServices = nullptr;
  TcpChild Anchor;  // carries nothing; it ties the driver to the controller while there is no connection
  InstalledProtocol Marker;
  Bytes Path;
  InstalledProtocol InstalledPath;
  InstalledProtocol InstalledPassThru;
  OpenedProtocol<EFI_TCP4_PROTOCOL> ChildUse;  // makes the child handle a child of the anchor's
};

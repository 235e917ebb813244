// A controller's way from its settings to a child handle, and back.
#include "network/iscsi/controller.h"

#include "network/iscsi/dhcp.h"
#include "platform/base/format.h"

namespace {

using TcpUse = OpenedProtocol<EFI_TCP4_PROTOCOL>;

// The path of the connection, made the same for each login.
Result<Bytes> BuildChildPath(DevicePathView Connection, const ISCSI_SESSION_SETTINGS& Settings) {
  auto Path = TRY(Bytes::From(Connection.Whole()));
  for (DeviceNode Node : Connection) {
    if (!Node.Is<IPv4_DEVICE_PATH>()) continue;
    IPv4_DEVICE_PATH Address;
    CopyBytes(WritableBytesOf(Address), Node.Whole());
    Address.LocalPort = 0;
    Address.StaticIpAddress = !Settings.InitiatorInfoFromDhcp;
    Address.GatewayIpAddress = Settings.Gateway;  // the node's older form ends before these two
    Address.SubnetMask = Settings.SubnetMask;
    CopyBytes(ByteSpan{Path}.subspan(Connection.OffsetOf(Node), Node.Whole().size()), BytesOf(Address));
    break;
  }
  return Path;
}

}  // namespace

ISCSI_DRIVER_RECORD::~ISCSI_DRIVER_RECORD() {
  if (ExitBootServices) BootServices->CloseEvent(ExitBootServices);
}

Result<ISCSI_DRIVER_RECORD*> ISCSI_DRIVER_RECORD::Of(EFI_HANDLE Controller) {
  return static_cast<ISCSI_DRIVER_RECORD*>(TRY(HandleProtocol(Controller, ISCSI_CONTROLLER_MARKER_GUID)));
}

Result<ISCSI_DRIVER_RECORD*> ISCSI_DRIVER_RECORD::OfTcpChild(EFI_HANDLE TcpHandle) {
  return Of(TRY(FindControllerOfChild(TcpHandle, EFI_TCP4_PROTOCOL::Guid)));
}

Result<> ISCSI_DRIVER_RECORD::Attach() {
  auto Notify = [](EFI_EVENT, void* Context) { static_cast<ISCSI_DRIVER_RECORD*>(Context)->OnExitBootServices(); };
  TRY(BootServices->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Notify, this, &EFI_EVENT_GROUP_EXIT_BOOT_SERVICES,
                                  &ExitBootServices));
  Anchor = TRY(TcpChild::Create(Controller));
  Marker = TRY(InstalledProtocol::Install(Controller, ISCSI_CONTROLLER_MARKER_GUID, this));
  return {};
}

void ISCSI_DRIVER_RECORD::OnExitBootServices() {
  BootServices->CloseEvent(std::exchange(ExitBootServices, nullptr));
  AbortSession(Session);
}

Result<> ISCSI_DRIVER_RECORD::ReadSettings() {
  Session.InitiatorName = TRY(ReadInitiatorName());
  auto Port = TRY(FormatDashedMacString(Controller));
  Session.Settings = TRY(ReadSessionSettings(Port));
  if (!Session.Settings.Enabled) return EFI_ABORTED;
  return ReadChapSettings(Port, Session.Chap);
}

Result<> ISCSI_DRIVER_RECORD::OfferTarget() {
  Finally Undo{[this] { return WithdrawTarget(); }};
  TRY(ReadSettings());
  if (Session.Settings.InitiatorInfoFromDhcp) TRY(RunIscsiDhcp(Session, Controller));
  auto Login = EstablishSession(Session, Controller);
  TRY(Login.Status() == EFI_MEDIA_CHANGED ? EstablishSession(Session, Controller) : Login);
  TRY(Publish());
  Undo.Dismiss();
  return {};
}

Result<> ISCSI_DRIVER_RECORD::Publish() {
  Path = TRY(BuildChildPath(TRY(DevicePathOf(Session.Connection->Stream.Handle())), Session.Settings));
  InstalledPath = TRY(InstalledProtocol::Install(nullptr, EFI_DEVICE_PATH_PROTOCOL::Guid, Path.data()));
  InstalledPassThru = TRY(InstalledProtocol::Install<EFI_EXT_SCSI_PASS_THRU_PROTOCOL>(InstalledPath.Handle(), this));
  ChildUse = TRY(TcpUse::Open(Anchor.Handle(), Child(), EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
  return OpenConnectionForChild();
}

Result<> ISCSI_DRIVER_RECORD::OpenConnectionForChild() {
  ISCSI_CONNECTION& Connection = *Session.Connection;
  Connection.ChildUse = TRY(TcpUse::Open(Connection.Stream.Handle(), Child(), EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
  return {};
}

void ISCSI_DRIVER_RECORD::ReleaseChild() {
  ChildUse.Close();
  if (Session.Connection) Session.Connection->ChildUse.Close();
}

// The drivers above go first, while the session can still take their last commands.
Result<> ISCSI_DRIVER_RECORD::WithdrawTarget() {
  TRY(InstalledPassThru.Uninstall());
  ReleaseChild();
  AbortSession(Session);
  Wipe(Session.Chap.Raw());
  return InstalledPath.Uninstall();
}

Result<> ISCSI_DRIVER_RECORD::LogInAgain() {
  AbortSession(Session);
  TRY(EstablishSession(Session, Controller));
  Ignore(OpenConnectionForChild());  // the anchor keeps the child in the tree of devices anyway
  return {};
}

Result<> ISCSI_DRIVER_RECORD::BuildControllerName() {
  if (Name.empty()) Name = TRY(Format("iSCSI IPv4 (MacString=%s)", TRY(FormatDashedMacString(Controller))));
  return {};
}

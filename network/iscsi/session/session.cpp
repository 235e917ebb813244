/*
 * Brings a session up and down, and keeps its command window. The session gets its connection only
 * after the login has succeeded, so one that failed to log in is never used for commands.
 */
#include "network/iscsi/session/session.h"

#include "network/common/controller.h"

namespace {

constexpr uint64_t MediaTimeout = 20 * TicksPerSecond;

}  // namespace

void SESSION_NUMBERS::UpdateCommandWindow(const TARGET_START& Pdu) {
  // ExpCmdSN 5 with MaxCmdSN 4 is a closed window and counts, but with MaxCmdSN 3 the pair is
  // ignored.
  if (IsBefore(Pdu.MaxCmdSN, Pdu.ExpCmdSN - 1)) return;  // RFC 3720, 3.2.2.1
  if (IsBefore(MaxCmdSN, Pdu.MaxCmdSN)) MaxCmdSN = Pdu.MaxCmdSN;
  if (IsBefore(ExpCmdSN, Pdu.ExpCmdSN)) ExpCmdSN = Pdu.ExpCmdSN;
}

Result<> AwaitLink(EFI_HANDLE Controller) {
  EFI_STATUS MediaState;
  Ignore(WaitForNetworkMedia(Controller, MediaTimeout, MediaState));
  return Failed(MediaState) ? EFI_NO_MEDIA : EFI_SUCCESS;
}

Result<> EstablishSession(ISCSI_SESSION& Session, EFI_HANDLE Controller) {
  TRY(AwaitLink(Controller));
  auto Connection = TRY(Make<ISCSI_CONNECTION>());
  TRY(Connection->Stream.Connect(Controller, Session.Settings));
  TRY(RunLoginExchange(Session, *Connection));
  Session.Connection = std::move(Connection);
  Session.WasLoggedIn = true;
  return {};
}

void AbortSession(ISCSI_SESSION& Session) {
  Session.Connection.Reset();
  // Tsih goes back to 0, while Settings and WasLoggedIn stay for the next login.
  Session.Numbers = {};
  Session.Negotiated = {};
}

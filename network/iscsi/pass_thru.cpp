// The members of the extended SCSI pass-thru protocol, for a channel with one target and one LUN.
#include <algorithm>

#include "network/iscsi/controller.h"

namespace {

constexpr EFI_EXT_SCSI_PASS_THRU_MODE ChannelMode{
    .AdapterId = 2,
    .Attributes = EFI_EXT_SCSI_PASS_THRU_ATTRIBUTES_PHYSICAL | EFI_EXT_SCSI_PASS_THRU_ATTRIBUTES_LOGICAL,
    .IoAlign = 4};

// An id of nothing but this byte asks for the first target. Ours differs from it in its first byte.
constexpr uint8_t Unset = 0xFF;

bool AsksForFirst(const uint8_t* Target) {
  return std::count(Target, Target + TARGET_MAX_BYTES, Unset) == TARGET_MAX_BYTES;
}
bool IsOurs(const uint8_t* Target) { return Target && Target[0] == 0; }

void NameOurs(uint8_t* Target) {
  std::fill_n(Target, TARGET_MAX_BYTES, Unset);
  Target[0] = 0;
}

bool IsWellFormed(const SCSI_REQUEST& Request) {
  bool HasInput = Request.DataDirection != EFI_EXT_SCSI_DATA_DIRECTION_WRITE && Request.InTransferLength != 0;
  bool HasOutput = Request.DataDirection != EFI_EXT_SCSI_DATA_DIRECTION_READ && Request.OutTransferLength != 0;
  return Request.Cdb && Request.CdbLength != 0 && Request.DataDirection <= EFI_EXT_SCSI_DATA_DIRECTION_BIDIRECTIONAL &&
         (!HasInput || Request.InDataBuffer) && (!HasOutput || Request.OutDataBuffer);
}

bool EndsSession(EFI_STATUS Status) {
  return Failed(Status) && Status != EFI_NOT_READY && Status != EFI_BAD_BUFFER_SIZE;
}

uint16_t LoginOptionFor(CHAP_TYPE Type) {
  if (Type == CHAP_TYPE::None) return ISCSI_LOGIN_OPTION_AUTHMETHOD_NONE;
  return Type == CHAP_TYPE::OneWay ? ISCSI_LOGIN_OPTION_CHAP_UNI : 0;
}

}  // namespace

ISCSI_DRIVER_RECORD::ISCSI_DRIVER_RECORD(EFI_HANDLE Controller)
    : EFI_EXT_SCSI_PASS_THRU_PROTOCOL{.Mode = &ChannelMode,
                                      .PassThru = Thunk<&ISCSI_DRIVER_RECORD::PassThru>,
                                      .GetNextTargetLun = Thunk<&ISCSI_DRIVER_RECORD::GetNextTargetLun>,
                                      .BuildDevicePath = Thunk<&ISCSI_DRIVER_RECORD::BuildDevicePath>,
                                      .GetTargetLun = Thunk<&ISCSI_DRIVER_RECORD::GetTargetLun>,
                                      .ResetChannel = Always<EFI_UNSUPPORTED>,
                                      .ResetTargetLun = Always<EFI_UNSUPPORTED>,
                                      .GetNextTarget = Thunk<&ISCSI_DRIVER_RECORD::GetNextTarget>},
      Controller(Controller) {}

Result<> ISCSI_DRIVER_RECORD::PassThru(const uint8_t* Target, uint64_t Lun, SCSI_REQUEST* Request, EFI_EVENT) {
  if (!IsOurs(Target) || Lun != BootLun() || !Request || !IsWellFormed(*Request)) return EFI_INVALID_PARAMETER;
  auto Outcome = PerformScsiTransfer(Session, *Request);
  if (!EndsSession(Outcome.Status())) return Outcome;

  if (!LogInAgain()) return EFI_DEVICE_ERROR;
  Outcome = PerformScsiTransfer(Session, *Request);
  if (EndsSession(Outcome.Status())) AbortSession(Session);  // the stream may stand in the middle of a PDU
  return Outcome;
}

Result<> ISCSI_DRIVER_RECORD::GetNextTarget(uint8_t** Target) const {
  if (!Target || !*Target) return EFI_INVALID_PARAMETER;
  if (!AsksForFirst(*Target)) return IsOurs(*Target) ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
  NameOurs(*Target);
  return {};
}

Result<> ISCSI_DRIVER_RECORD::GetNextTargetLun(uint8_t** Target, uint64_t* Lun) const {
  if (!Target || !Lun || (IsOurs(*Target) && *Lun != BootLun())) return EFI_INVALID_PARAMETER;
  TRY(GetNextTarget(Target));
  *Lun = BootLun();
  return {};
}

Result<> ISCSI_DRIVER_RECORD::BuildDevicePath(const uint8_t* Target, uint64_t Lun,
                                              EFI_DEVICE_PATH_PROTOCOL** Node) const {
  if (!Node) return EFI_INVALID_PARAMETER;
  if (!IsOurs(Target) || Lun != BootLun()) return EFI_NOT_FOUND;
  ISCSI_DEVICE_PATH Fixed{.LoginOption = LoginOptionFor(Session.Chap.Type),
                          .TargetPortalGroupTag = Session.TargetPortalGroupTag};
  CopyBytes(Fixed.Lun, Session.Settings.BootLun);
  const ISCSI_NAME& TargetName = Session.Settings.TargetName;
  DevicePath Built;
  TRY(Built.AppendNode(Fixed, BytesOf(TargetName).first(TextInField(TargetName).size() + 1)));
  *Node = TRY(Built.Release());
  return {};
}

Result<> ISCSI_DRIVER_RECORD::GetTargetLun(const EFI_DEVICE_PATH_PROTOCOL* Node, uint8_t** Target,
                                           uint64_t* Lun) const {
  if (!Node || !Target || !*Target || !Lun) return EFI_INVALID_PARAMETER;
  if (!DeviceNode{Node}.Is<ISCSI_DEVICE_PATH>() || Node->Length <= sizeof(ISCSI_DEVICE_PATH)) return EFI_UNSUPPORTED;
  std::span Whole{reinterpret_cast<const char*>(Node), Node->Length};
  if (TextInField(Whole.subspan(sizeof(ISCSI_DEVICE_PATH))) != TextInField(Session.Settings.TargetName))
    return EFI_UNSUPPORTED;
  NameOurs(*Target);
  *Lun = BootLun();
  return {};
}

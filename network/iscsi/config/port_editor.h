// The settings of one network controller while the user edits them. What it refuses, it explains in a message box and
// answers with EFI_INVALID_PARAMETER.
#pragma once

#include "network/common/address.h"
#include "network/iscsi/config/settings.h"
#include "platform/uefi/hii.h"

struct CHAP_FORM_FIELDS {
  char16_t Name[ChapNameSize];
  char16_t Secret[ChapSecretSize];
};

struct ISCSI_CONFIG_IFR_NVDATA {
  char16_t InitiatorName[IscsiNameSize];
  uint8_t Enabled;
  uint8_t InitiatorInfoFromDhcp;
  char16_t LocalIp[Ipv4TextSize];
  char16_t SubnetMask[Ipv4TextSize];
  char16_t Gateway[Ipv4TextSize];
  char16_t TargetName[IscsiNameSize];
  char16_t TargetIp[Ipv4TextSize];
  uint16_t TargetPort;
  char16_t BootLun[21];
  uint8_t TargetInfoFromDhcp;
  CHAP_TYPE ChapType;
  CHAP_FORM_FIELDS Chap;
  CHAP_FORM_FIELDS ReverseChap;
  char16_t IsId[13];
};
static_assert(sizeof(ISCSI_CONFIG_IFR_NVDATA) == 1674 && offsetof(ISCSI_CONFIG_IFR_NVDATA, TargetPort) == 1026 &&
              offsetof(ISCSI_CONFIG_IFR_NVDATA, ReverseChap) == 1360);

enum ISCSI_QUESTION : EFI_QUESTION_ID {
  EnableQuestion = 0x1,
  TargetDhcpQuestion,
  TargetPortQuestion,
  ChapTypeQuestion,
  BackQuestion,
  InitiatorQuestion = 0x101,
  DhcpQuestion,
  LocalIpQuestion,
  SubnetMaskQuestion,
  GatewayQuestion,
  TargetIpQuestion,
  ChapNameQuestion,
  ChapSecretQuestion,
  ReverseNameQuestion,
  ReverseSecretQuestion,
  SaveQuestion,
  TargetNameQuestion,
  LunQuestion,
  IsidQuestion,
  FirstPortQuestion = 0x1000,
};

inline constexpr StringView InvalidNameMessage = u"Invalid iSCSI Name!";

class PortEditor {
 public:
  explicit PortEditor(EFI_HANDLE Controller) : Controller(Controller) {}

  // Starts from the stored settings, or from the defaults where there are none to be used.
  Result<> Load();

  // A secret never goes into the form. Its field gets a mark that only says that there is one.
  void LoadNicSettingsIntoForm(ISCSI_CONFIG_IFR_NVDATA& Data) const;

  // Takes the answer to a question that calls back, and may correct other fields.
  Result<> Change(EFI_QUESTION_ID Question, ISCSI_CONFIG_IFR_NVDATA& Data);

  // Takes the other answers, checks the whole, and stores it.
  Result<> Save(const ISCSI_CONFIG_IFR_NVDATA& Data);

  const EFI_HANDLE Controller;

 private:
  Result<> ChangeTargetName(const ISCSI_CONFIG_IFR_NVDATA& Data);
  Result<> ChangeLun(const ISCSI_CONFIG_IFR_NVDATA& Data);
  void ChangeIsid(ISCSI_CONFIG_IFR_NVDATA& Data);
  StringView FindObjection() const;

  String Port;
  ISCSI_SESSION_SETTINGS Session{};
  Wiped<ISCSI_CHAP_SETTINGS> Chap;
};

// Between a field of the form and its narrow twin. Both fill the rest with zeros, and neither allocates.
AsciiView NarrowField(std::span<char> To, std::span<const char16_t> From);
void WidenField(std::span<char16_t> To, std::span<const char> From);

#include "network/iscsi/config/settings.h"

#include "platform/base/variable.h"

namespace {

constexpr char16_t InitiatorVariable[] = u"I_NAME";
constexpr const EFI_GUID& SessionVendor = EFI_ISCSI_INITIATOR_NAME_PROTOCOL::Guid;
constexpr EFI_GUID ChapVendor = "786EC0AC-65AE-4D1B-B137-0D110A483797"_guid;

EFI_STATUS GetInitiatorName(EFI_ISCSI_INITIATOR_NAME_PROTOCOL*, size_t* Size, void* Buffer) {
  if (!Size || !Buffer) return EFI_INVALID_PARAMETER;
  return RuntimeServices->GetVariable(InitiatorVariable, &SessionVendor, nullptr, Size, Buffer);
}

EFI_STATUS SetInitiatorName(EFI_ISCSI_INITIATOR_NAME_PROTOCOL*, size_t* Size, void* Buffer) {
  if (!Size || !Buffer) return EFI_INVALID_PARAMETER;
  if (*Size > IscsiNameSize) {
    *Size = IscsiNameSize;
    return EFI_INVALID_PARAMETER;
  }
  TRY(CheckIscsiNameSyntax({static_cast<char*>(Buffer), *Size == 0 ? 0 : *Size - 1}));
  return WriteVariable(InitiatorVariable, SessionVendor, SettingsAttributes, BytesAt(Buffer, *Size)).Status();
}

// Straight into the record, so that no copy of a secret stays in the pool.
Result<> ReadRecord(const String& Name, const EFI_GUID& Vendor, ByteSpan Record) {
  size_t Size = Record.size();
  EFI_STATUS Status = RuntimeServices->GetVariable(Name.CStr(), &Vendor, nullptr, &Size, Record.data());
  if (Status != EFI_BUFFER_TOO_SMALL) TRY(Status);
  return Size == Record.size() ? EFI_SUCCESS : EFI_COMPROMISED_DATA;
}

bool IsTerminated(std::span<const char> Field) { return TextInField(Field).size() < Field.size(); }
bool IsTerminated(const CHAP_CREDENTIALS& Pair) { return IsTerminated(Pair.Name) && IsTerminated(Pair.Secret); }

}  // namespace

constinit EFI_ISCSI_INITIATOR_NAME_PROTOCOL InitiatorNameProtocol{GetInitiatorName, SetInitiatorName};

Result<ISCSI_NAME> ReadInitiatorName() {
  ISCSI_NAME Name{};
  size_t Size = Name.size();
  EFI_STATUS Status = GetInitiatorName(&InitiatorNameProtocol, &Size, Name.data());
  if (Status == EFI_BUFFER_TOO_SMALL || !IsTerminated(Name)) return EFI_COMPROMISED_DATA;
  TRY(Status);
  return Name;
}

Result<ISCSI_SESSION_SETTINGS> ReadSessionSettings(const String& Port) {
  ISCSI_SESSION_SETTINGS Settings;
  TRY(ReadRecord(Port, SessionVendor, WritableBytesOf(Settings)));
  if (!IsTerminated(Settings.TargetName)) return EFI_COMPROMISED_DATA;
  return Settings;
}

Result<> ReadChapSettings(const String& Port, Wiped<ISCSI_CHAP_SETTINGS>& Chap) {
  Finally Undo{[&] { Wipe(Chap.Raw()); }};
  TRY(ReadRecord(Port, ChapVendor, Chap.Raw()));
  if (Chap.Type > CHAP_TYPE::Mutual || !IsTerminated(Chap.Initiator) || !IsTerminated(Chap.Reverse))
    return EFI_COMPROMISED_DATA;
  Undo.Dismiss();
  return {};
}

// The record that enables iSCSI goes last, so that a new port is never enabled without its secrets.
Result<> StorePortSettings(const String& Port, const ISCSI_SESSION_SETTINGS& Session, const ISCSI_CHAP_SETTINGS& Chap) {
  Wiped<ISCSI_CHAP_SETTINGS> Former;
  auto HadFormer = ReadChapSettings(Port, Former);
  if (!IsDamagedOrAbsent(HadFormer.Status())) TRY(HadFormer);

  TRY(WriteVariable(Port, ChapVendor, SettingsAttributes, BytesOf(Chap)));
  auto Stored = WriteVariable(Port, SessionVendor, SettingsAttributes, BytesOf(Session));
  if (!Stored)
    Ignore(HadFormer ? WriteVariable(Port, ChapVendor, SettingsAttributes, Former.Raw())
                     : DeleteVariable(Port, ChapVendor));
  return Stored;
}

Result<> DeletePortSettings(const String& Port) {
  for (const EFI_GUID* Vendor : {&SessionVendor, &ChapVendor})
    if (auto Deleted = DeleteVariable(Port, *Vendor); Deleted.Status() != EFI_NOT_FOUND) TRY(Deleted);
  return {};
}

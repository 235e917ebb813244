// Keeps the list and the store in step, so that a failure leaves both as they were.
#include "shell/lib/environment.h"

#include "platform/base/variable.h"

namespace {

constinit VariableSnapshot EnvironmentList;

constexpr uint32_t AttributesOf(bool Volatile) {
  return EFI_VARIABLE_BOOTSERVICE_ACCESS | (Volatile ? 0 : EFI_VARIABLE_NON_VOLATILE);
}

auto IsNamed(StringView Name) {
  return [Name](const ENVIRONMENT_ENTRY& Entry) { return Entry.Name == Name; };
}

// The store changes a value in one step, but not the attributes: for that the variable has to go first, and it comes
// back when the new one is refused.
Result<> ReplaceVariable(StringView Name, const EFI_GUID& Vendor, uint32_t Attributes, ByteView Data) {
  Result<> Written = WriteVariable(Name, Vendor, Attributes, Data);
  if (Written.Status() != EFI_INVALID_PARAMETER) return Written;
  uint32_t OldAttributes = 0;
  auto OldData = ReadVariable(Name, Vendor, &OldAttributes);
  if (!OldData || OldAttributes == Attributes) return Written;
  TRY(DeleteVariable(Name, Vendor));
  Written = WriteVariable(Name, Vendor, Attributes, Data);
  if (!Written) Ignore(WriteVariable(Name, Vendor, OldAttributes, *OldData));
  return Written;
}

Result<Vector<String>> ListNamespace(const EFI_GUID& Namespace) {
  Vector<String> Names;
  for (auto& [Name, Vendor] : TRY(ListVariables()))
    if (Vendor == Namespace) TRY(Names.Append(std::move(Name)));
  return Names;
}

Result<> DeleteShellVariable(StringView Name) {
  Result<> Deleted = DeleteVariable(Name, SHELL_ENV_NAMESPACE_GUID);
  if (Deleted || Deleted.Status() == EFI_NOT_FOUND) EnvironmentList.EraseIf(IsNamed(Name));
  return Deleted;
}

Result<String> StoredAliasName(StringView Alias) {
  auto Name = TRY(String::From(Alias));
  for (char16_t& Character : Name) Character = ToLower(Character);
  return Name;
}

}  // namespace

bool ENVIRONMENT_ENTRY::IsVolatile() const { return !(Attributes & EFI_VARIABLE_NON_VOLATILE); }

const VariableSnapshot& GetEnvironmentList() { return EnvironmentList; }

const ENVIRONMENT_ENTRY* FindShellVariable(StringView Name) {
  if (auto* Entry = EnvironmentList.FindIf(IsNamed(Name))) return Entry;
  if (!ReadVariable(Name, SHELL_ENV_NAMESPACE_GUID)) return nullptr;
  Ignore(LoadEnvironmentList());
  return EnvironmentList.FindIf(IsNamed(Name));
}

Result<ENVIRONMENT_ENTRY> ReadStoredShellVariable(StringView Name) {
  ENVIRONMENT_ENTRY Entry;
  Entry.Value = TRY(TextFromBytes(TRY(ReadVariable(Name, SHELL_ENV_NAMESPACE_GUID, &Entry.Attributes))));
  Entry.Name = TRY(String::From(Name));
  return Entry;
}

Result<bool> IsShellVariableVolatile(StringView Name) {
  auto Entry = ReadStoredShellVariable(Name);
  return Entry.Status() == EFI_NOT_FOUND || TRY(Entry).IsVolatile();
}

Result<> StoreShellVariable(StringView Name, StringView Value, bool Volatile) {
  if (Value.empty()) return DeleteShellVariable(Name);

  // All that can fail for the list comes before the store changes.
  ENVIRONMENT_ENTRY Changed;
  Changed.Value = TRY(String::From(Value));
  Changed.Attributes = AttributesOf(Volatile);
  auto* Entry = EnvironmentList.FindIf(IsNamed(Name));
  if (!Entry) {
    Changed.Name = TRY(String::From(Name));
    TRY(EnvironmentList.Reserve(EnvironmentList.size() + 1));
  }
  TRY(ReplaceVariable(Name, SHELL_ENV_NAMESPACE_GUID, Changed.Attributes, BytesOf(Value)));
  if (!Entry) return EnvironmentList.Append(std::move(Changed));
  Entry->Value = std::move(Changed.Value);
  Entry->Attributes = Changed.Attributes;
  return {};
}

Result<> LoadEnvironmentList() {
  EnvironmentList = TRY(CaptureShellVariables());
  return {};
}

void ReleaseEnvironmentList() { EnvironmentList = {}; }

Result<VariableSnapshot> CaptureShellVariables() {
  VariableSnapshot Snapshot;
  for (const String& Name : TRY(ListNamespace(SHELL_ENV_NAMESPACE_GUID))) {
    auto Entry = ReadStoredShellVariable(Name);
    if (Entry || Entry.Status() == EFI_OUT_OF_RESOURCES) TRY(Snapshot.Append(TRY(Entry)));
  }
  return Snapshot;
}

// Goes on past a failure, so that one variable does not cost the others.
Result<> RestoreShellVariables(VariableSnapshot Saved) {
  auto Present = ListNamespace(SHELL_ENV_NAMESPACE_GUID);
  Result<> Outcome = Present.Status();
  for (const String& Name : OrEmpty(std::move(Present))) {
    if (Saved.FindIf(IsNamed(Name))) continue;
    if (auto Deleted = DeleteVariable(Name, SHELL_ENV_NAMESPACE_GUID); !Deleted) Outcome = Deleted;
  }
  for (const auto& Entry : Saved) {
    uint32_t Attributes = AttributesOf(Entry.IsVolatile());
    auto Stored = ReplaceVariable(Entry.Name, SHELL_ENV_NAMESPACE_GUID, Attributes, BytesOf(Entry.Value));
    if (!Stored) Outcome = Stored;
  }
  EnvironmentList = std::move(Saved);
  return Outcome;
}

Result<> ReplaceShellEnvironment(const char16_t* const* Environment) {
  if (!Environment) return EFI_INVALID_PARAMETER;
  VariableSnapshot Wanted;
  for (; *Environment; ++Environment) {
    StringView Value = *Environment;
    if (!Value.contains(u'=') || Value.starts_with(u'=')) return EFI_INVALID_PARAMETER;
    StringView Name = TakeField(Value, u'=');
    Wanted.EraseIf(IsNamed(Name));
    if (Value.empty()) continue;
    ENVIRONMENT_ENTRY Entry;
    Entry.Name = TRY(String::From(Name));
    Entry.Value = TRY(String::From(Value));
    Entry.Attributes = AttributesOf(/*Volatile=*/true);
    TRY(Wanted.Append(std::move(Entry)));
  }
  return RestoreShellVariables(std::move(Wanted));
}

Result<String> ReadAliasVariable(StringView Alias, bool* Volatile) {
  uint32_t Attributes = 0;
  auto Data = TRY(ReadVariable(TRY(StoredAliasName(Alias)), SHELL_ALIAS_NAMESPACE_GUID, &Attributes));
  if (Volatile) *Volatile = !(Attributes & EFI_VARIABLE_NON_VOLATILE);
  return TextFromBytes(Data);
}

Result<Vector<String>> ListAliasVariables() { return ListNamespace(SHELL_ALIAS_NAMESPACE_GUID); }

Result<> StoreAliasVariable(StringView Command, StringView Alias, bool Volatile) {
  Bytes Data;
  TRY(AppendText(Data, Command));
  return ReplaceVariable(TRY(StoredAliasName(Alias)), SHELL_ALIAS_NAMESPACE_GUID, AttributesOf(Volatile), Data);
}

Result<> DeleteAliasVariable(StringView Alias) {
  return DeleteVariable(TRY(StoredAliasName(Alias)), SHELL_ALIAS_NAMESPACE_GUID);
}

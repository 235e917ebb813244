// Every access goes to the variable store, so the file holds nothing but a name.
#include "shell/streams/variable_file.h"

#include "platform/base/variable.h"
#include "shell/lib/environment.h"
#include "shell/streams/pseudo_file.h"

namespace {

class VariableFile final : public PseudoFile {
 public:
  VariableFile(String Name, bool Volatile) : Name(std::move(Name)), Volatile(Volatile) {}

 private:
  EFI_STATUS OnRead(ByteSpan Buffer, size_t& Size) override {
    return RuntimeServices->GetVariable(Name.CStr(), &SHELL_ENV_NAMESPACE_GUID, nullptr, &Size, Buffer.data());
  }

  EFI_STATUS OnWrite(ByteView Data) override {
    auto Text = TRY(TextFromBytes(Data));
    if (Text.empty()) return EFI_SUCCESS;
    auto Stored = ReadStoredShellVariable(Name);
    if (Stored.Status() != EFI_NOT_FOUND) TRY(Text.Insert(0, TRY(Stored).Value));
    TRY(StoreShellVariable(Name, Text, Volatile));
    Written = true;
    return EFI_SUCCESS;
  }

  EFI_STATUS OnClose() override {
    EFI_STATUS Status = Written ? DropLineEnd().Status() : EFI_SUCCESS;
    Destroy();
    return Status;
  }

  EFI_STATUS OnDelete() override {
    EFI_STATUS Status = StoreShellVariable(Name, {}, Volatile).Status();
    Destroy();
    return Failed(Status) && Status != EFI_NOT_FOUND ? EFI_WARN_DELETE_FAILURE : EFI_SUCCESS;
  }

  Result<> DropLineEnd() {
    constexpr StringView LineEnd = u"\r\n";
    auto Stored = TRY(ReadStoredShellVariable(Name));
    StringView Value = Stored.Value;
    if (!Value.ends_with(LineEnd)) return {};
    Value.remove_suffix(LineEnd.size());
    return StoreShellVariable(Name, Value, Stored.IsVolatile());
  }

  String Name;
  bool Volatile;
  bool Written = false;
};

}  // namespace

Result<ShellFile> CreateVariableFile(StringView Name) {
  bool Volatile = TRY(IsShellVariableVolatile(Name));
  return ShellFile{TRY(Make<VariableFile>(TRY(String::From(Name)), Volatile)).Release()};
}

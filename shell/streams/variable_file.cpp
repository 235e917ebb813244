// A file over a shell variable: reads take its value, writes append to it in the variable store.
#include "shell/streams/variable_file.h"

#include <optional>

#include "platform/base/variable.h"
#include "shell/lib/environment.h"
#include "shell/streams/pseudo_file.h"

namespace {

class VariableFile final : public PseudoFile {
 public:
  VariableFile(String Name, bool Volatile) : Name(std::move(Name)), Volatile(Volatile) {}

 private:
  // Each read goes on where the one before it ended, so a reader finds the end of the value as it would a file's. A
  // read of no bytes before that end is EFI_BUFFER_TOO_SMALL with the size of the rest, as GetVariable answers. The
  // value is fetched once for all the reads up to the next write, as keys are read one at a time.
  EFI_STATUS OnRead(ByteSpan Buffer, size_t& Size) override {
    if (!Value) Value = TRY(ReadVariable(Name, SHELL_ENV_NAMESPACE_GUID));
    ByteView Rest = ByteView{*Value}.subspan(std::min(ReadPosition, Value->size()));
    if (Buffer.empty() && !Rest.empty()) {
      Size = Rest.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    Size = CopyBytes(Buffer, Rest);
    ReadPosition += Size;
    return EFI_SUCCESS;
  }

  // The value never ends in the last line's end. That is held back until more comes, so closing cannot fail.
  EFI_STATUS OnWrite(ByteView Data) override {
    constexpr StringView LineEnd = u"\r\n";
    auto Text = TRY(TextFromBytes(Data));
    if (Text.empty()) return EFI_SUCCESS;
    Value.reset();
    if (OwesLineEnd) TRY(Text.Insert(0, LineEnd));
    auto Stored = ReadStoredShellVariable(Name);
    if (Stored.Status() != EFI_NOT_FOUND) TRY(Text.Insert(0, TRY(Stored).Value));
    bool EndsLine = Text.View().ends_with(LineEnd);
    if (EndsLine) Text.Truncate(Text.size() - LineEnd.size());
    EFI_STATUS Status = Text.empty() ? EFI_SUCCESS : StoreShellVariable(Name, Text, Volatile).Status();
    // From a stream without a position, a device error means that the user quit at a page break, which is no loss.
    TRY(Status == EFI_DEVICE_ERROR ? EFI_ACCESS_DENIED : Status);
    OwesLineEnd = EndsLine;
    return EFI_SUCCESS;
  }

  EFI_STATUS OnClose() override {
    Destroy();
    return EFI_SUCCESS;
  }

  EFI_STATUS OnDelete() override {
    EFI_STATUS Status = StoreShellVariable(Name, {}, Volatile).Status();
    Destroy();
    return Failed(Status) && Status != EFI_NOT_FOUND ? EFI_WARN_DELETE_FAILURE : EFI_SUCCESS;
  }

  String Name;
  bool Volatile;
  bool OwesLineEnd = false;
  size_t ReadPosition = 0;     // a write appends, wherever reading stands
  std::optional<Bytes> Value;  // as the reads found it
};

}  // namespace

Result<ShellFile> CreateVariableFile(StringView Name) {
  bool Volatile = TRY(IsShellVariableVolatile(Name));
  return ShellFile{TRY(Make<VariableFile>(TRY(String::From(Name)), Volatile)).Release()};
}

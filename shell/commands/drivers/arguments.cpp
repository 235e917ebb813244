// Turns words into handles and languages.
#include "shell/commands/drivers/arguments.h"

#include "shell/lib/devices/handles.h"
#include "shell/lib/text/numbers.h"
#include "shell/lib/tolerate.h"

Result<EFI_HANDLE> FindHandle(StringView Word) {
  auto Index = ConvertTextToNumber(Word, {.ForceHex = true});
  if (!Index) return nullptr;
  return Tolerate(GetHandleByIndex(*Index));
}

Result<EFI_HANDLE> RequireHandle(StringView Word) {
  EFI_HANDLE Handle = TRY(FindHandle(Word));
  if (!Handle) return Refuse(Text::HandleNotFound, Word);
  return Handle;
}

Result<std::array<EFI_HANDLE, 3>> ReadHandles(const ParameterPackage& Arguments,
                                              Result<EFI_HANDLE> (*Reader)(StringView Word)) {
  std::array<EFI_HANDLE, 3> Handles{};
  auto Words = Arguments.Operands();
  for (size_t Index = 0; Index < Handles.size() && Index < Words.size(); ++Index)
    Handles[Index] = TRY(Reader(Words[Index]));
  return Handles;
}

Result<std::optional<StringView>> ReadOptionValue(const ParameterPackage& Arguments, StringView Option) {
  auto Value = Arguments.GetOptionValue(Option);
  if (!Value && Arguments.IsOptionPresent(Option)) return Refuse(Text::MissingFlagValue, Option);
  return Value;
}

Result<AsciiString> ReadLanguage(const ParameterPackage& Arguments, AsciiView Default) {
  auto Typed = TRY(ReadOptionValue(Arguments, u"-l"));
  return Typed ? Narrow(*Typed) : AsciiString::From(Default);
}

SHELL_STATUS SummarizeStatus(EFI_STATUS Status) {
  if (!Failed(Status)) return SHELL_SUCCESS;
  return Status == EFI_SECURITY_VIOLATION || Status == EFI_INVALID_PARAMETER ? ToShellStatus(Status) : SHELL_NOT_FOUND;
}

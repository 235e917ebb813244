/*
 * Wraps the firmware's variable services so that failures come back as Results. Names are copied
 * into terminated text before each named call. DeleteVariable goes through WriteVariable, and
 * ListVariables walks the store with one buffer and GUID that hold the last variable found and
 * tell the firmware where to go on.
 */
#include "platform/base/variable.h"

Result<Bytes> ReadVariable(StringView Name, const EFI_GUID& Vendor, uint32_t* Attributes) {
  TerminatedText Terminated;
  TRY(Terminated.Assign(Name));
  return FetchSized([&](size_t* Size, void* Data) {
    return RuntimeServices->GetVariable(Terminated.CStr(), &Vendor, Attributes, Size, Data);
  });
}

Result<AsciiString> ReadAsciiVariable(StringView Name, const EFI_GUID& Vendor) {
  auto Data = TRY(ReadVariable(Name, Vendor));
  return AsciiString::From(TextInField({reinterpret_cast<const char*>(Data.data()), Data.size()}));
}

Result<> WriteVariable(StringView Name, const EFI_GUID& Vendor, uint32_t Attributes, ByteView Data) {
  TerminatedText Terminated;
  TRY(Terminated.Assign(Name));
  return RuntimeServices->SetVariable(Terminated.CStr(), &Vendor, Attributes, Data.size(), Data.data());
}

// To SetVariable, a size of zero means deletion.
Result<> DeleteVariable(StringView Name, const EFI_GUID& Vendor) { return WriteVariable(Name, Vendor, 0, {}); }

Result<Vector<VARIABLE_NAME>> ListVariables() {
  constexpr size_t UsualLength = 64;
  Vector<VARIABLE_NAME> Variables;
  // Its zeroed characters form the empty name that starts the walk.
  auto Name = TRY(Vector<char16_t>::OfSize(UsualLength));
  EFI_GUID Vendor{};
  while (true) {
    // Set afresh each round, as the call overwrites it.
    size_t Size = BytesOf(Name).size();
    EFI_STATUS Status = RuntimeServices->GetNextVariableName(&Size, Name.data(), &Vendor);
    if (Status == EFI_NOT_FOUND) return Variables;
    if (Status == EFI_BUFFER_TOO_SMALL && Size > BytesOf(Name).size()) {
      // Size counts bytes: 200 make room for 101 characters. Resize keeps the old name, so the
      // retry goes on from the same variable.
      TRY(Name.Resize(Size / sizeof(char16_t) + 1));
      continue;
    }
    TRY(Status);
    TRY(Variables.Append({TRY(String::From(TextInField(Name))), Vendor}));
  }
}

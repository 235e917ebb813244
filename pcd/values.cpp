// Reading and writing the tokens' values, in the database or in variables, and the callbacks that hear of a write.
#include "pcd/values.h"

#include "platform/base/event.h"
#include "platform/base/variable.h"

constinit PcdDatabase Database;

namespace {

constexpr EFI_TPL DatabaseLock = TPL_NOTIFY;

struct PCD_SET_CALLBACK_NODE {
  size_t LocalToken;
  EFI_PCD_PROTOCOL_CALLBACK Function;

  bool operator==(const PCD_SET_CALLBACK_NODE&) const = default;
};

// Oldest first. A callback may cancel any of them, so a cancelled node only loses its token until no walk is under way.
constinit Vector<PCD_SET_CALLBACK_NODE> Callbacks;
constinit size_t CallbackWalks = 0;

void RunSetCallbacks(const EFI_GUID* Space, size_t Number, size_t LocalToken, void* Data, size_t Size) {
  ++CallbackWalks;
  for (size_t Index = 0; Index < Callbacks.size(); ++Index)
    if (Callbacks[Index].LocalToken == LocalToken) Callbacks[Index].Function(Space, Number, Data, Size);
  --CallbackWalks;
}

Result<PCD_SET_CALLBACK_NODE> NodeFor(const EFI_GUID* Space, size_t Number, EFI_PCD_PROTOCOL_CALLBACK Function) {
  if (!Function) return EFI_INVALID_PARAMETER;
  size_t LocalToken = Space ? Database.FindLocalTokenNumber(Space, Number) : Number;
  TRY(Database.GetLocalTokenEntry(LocalToken));
  return PCD_SET_CALLBACK_NODE{LocalToken, Function};
}

// Puts a value into a variable's data, which grows by zeros where it must.
Result<> Overlay(Bytes& Data, size_t Offset, ByteView Value) {
  if (Data.size() < Offset + Value.size()) TRY(Data.Resize(Offset + Value.size()));
  CopyBytes(ByteSpan{Data}.subspan(Offset), Value);
  return {};
}

// The defaults of all tokens that share a variable with the one being written.
Result<Bytes> AssembleHiiVariableDefaults(size_t Written, const VARIABLE_BINDING& Variable) {
  Bytes Data;
  for (size_t LocalToken = 1; LocalToken <= Database.TokenCount(); ++LocalToken) {
    auto Token = Database.GetLocalTokenEntry(LocalToken);
    if (LocalToken == Written || !Token || !Token->Variable) continue;
    if (Token->Variable->Vendor == Variable.Vendor && EqualBytes(Token->Variable->Name, Variable.Name))
      TRY(Overlay(Data, Token->Variable->Entry.VariableOffset, Token->Room.first(Token->Size)));
  }
  return Data;
}

Result<> WriteToVariable(size_t LocalToken, const VARIABLE_BINDING& Variable, ByteView Value) {
  auto Name = TRY(TextFromBytes(Variable.Name));
  uint32_t Attributes = 0;
  auto Stored = ReadVariable(Name, Variable.Vendor, &Attributes);
  if (Stored.Status() == EFI_NOT_FOUND) {
    Stored = AssembleHiiVariableDefaults(LocalToken, Variable);
    Attributes = LastingVariable;
  }
  Bytes Data = TRY(Stored);
  TRY(Overlay(Data, Variable.Entry.VariableOffset, Value));
  return WriteVariable(Name, Variable.Vendor, Variable.Entry.Attributes ? Variable.Entry.Attributes : Attributes, Data);
}

Result<> RefreshFromVariable(const TOKEN& Token, size_t Size) {
  auto Data = TRY(ReadVariable(TRY(TextFromBytes(Token.Variable->Name)), Token.Variable->Vendor));
  ByteReader Reader{Data};
  TRY(Reader.Skip(Token.Variable->Entry.VariableOffset));
  CopyBytes(Token.Room, Size ? TRY(Reader.Take(Size < Token.Room.size() ? Size : Token.Room.size())) : Reader.Rest());
  return {};
}

Result<> CheckSize(const TOKEN& Token, size_t& Size, SET_KIND Kind) {
  bool Resizes = Kind == SET_KIND::Pointer && Token.Word.IsPointer();
  if (Resizes ? Size <= Token.Room.size() : Size == Token.Size) return {};
  if (Kind == SET_KIND::Pointer) Size = Token.Room.size();
  return EFI_INVALID_PARAMETER;
}

}  // namespace

ByteSpan GetTokenValueAddress(size_t LocalToken, size_t Size) {
  RaisedTpl Lock{DatabaseLock};
  auto Token = Database.GetLocalTokenEntry(LocalToken);
  if (!Token) return {};
  if (Token->Variable) Ignore(RefreshFromVariable(*Token, Size));  // without it, the default holds
  return Token->Room;
}

size_t GetTokenSize(size_t LocalToken) { return OrEmpty(Database.GetLocalTokenEntry(LocalToken)).Size; }

Result<> WriteTokenValue(size_t LocalToken, void* Data, size_t& Size, SET_KIND Kind) {
  TRY(CheckSize(TRY(Database.GetLocalTokenEntry(LocalToken)), Size, Kind));
  if (Database.IsPlain(LocalToken)) RunSetCallbacks(nullptr, LocalToken, LocalToken, Data, Size);

  RaisedTpl Lock{DatabaseLock};
  TOKEN Token = TRY(Database.GetLocalTokenEntry(LocalToken));  // a callback may have selected a SKU
  if (Token.Word.Storage() == PCD_STORAGE::Vpd) return EFI_INVALID_PARAMETER;
  TRY(CheckSize(Token, Size, Kind));
  if (Token.Variable) {
    TRY(WriteToVariable(LocalToken, *Token.Variable, BytesAt(Data, Size)));
  } else {
    CopyBytes(Token.Room, BytesAt(Data, Size));
  }
  CopyBytes(Token.SizeCell, BytesOf(static_cast<uint16_t>(Size)));
  return {};
}

Result<> WriteTokenValueInSpace(const EFI_GUID* Space, size_t ExtendedToken, void* Data, size_t& Size, SET_KIND Kind) {
  size_t LocalToken = Database.FindLocalTokenNumber(Space, ExtendedToken);
  if (LocalToken == 0) return EFI_NOT_FOUND;
  RunSetCallbacks(Space, ExtendedToken, LocalToken, Data, Size);
  return WriteTokenValue(LocalToken, Data, Size, Kind);
}

EFI_STATUS CallbackOnSet(const EFI_GUID* Space, size_t Number, EFI_PCD_PROTOCOL_CALLBACK Function) {
  RaisedTpl Lock{DatabaseLock};
  auto Node = TRY(NodeFor(Space, Number, Function));
  if (CallbackWalks == 0) Callbacks.EraseIf([](auto& Known) { return Known.LocalToken == 0; });
  return Callbacks.Contains(Node) ? EFI_SUCCESS : Callbacks.Append(Node).Status();
}

EFI_STATUS CancelCallback(const EFI_GUID* Space, size_t Number, EFI_PCD_PROTOCOL_CALLBACK Function) {
  RaisedTpl Lock{DatabaseLock};
  auto Node = TRY(NodeFor(Space, Number, Function));
  auto* Registered = Callbacks.FindIf([&](auto& Known) { return Known == Node; });
  if (!Registered) return EFI_INVALID_PARAMETER;
  Registered->LocalToken = 0;
  return EFI_SUCCESS;
}

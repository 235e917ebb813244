// The variable services (UEFI 2.10, 8.2). Variables are listed in the order of their creation.
#include <unordered_map>

#include "firmware/host/core/core.h"
#include "firmware/host/core/variable_file.h"

namespace Host {
namespace {

// UEFI 2.10, 7.1 promises only TPL_CALLBACK, but a configuration database reaches its variables under its own lock.
constexpr EFI_TPL HighestVariableTpl = TPL_NOTIFY;

// Both count names and data.
constexpr size_t StoreCapacity = 16 << 20;
constexpr size_t LargestVariable = 1 << 20;

constexpr uint32_t AccessAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
// EFI_VARIABLE_APPEND_WRITE is missing because it describes one write, not the variable, and is
// never stored.
constexpr uint32_t StoredAttributes = AccessAttributes | EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_HARDWARE_ERROR_RECORD;
constexpr uint32_t AuthenticatedAttributes = EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS |
                                             EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS |
                                             EFI_VARIABLE_ENHANCED_AUTHENTICATED_ACCESS;

// Holds only a view of the name, so whatever owns the characters has to outlive the key.
struct KEY {
  StringView Name;
  EFI_GUID Vendor;

  bool operator==(const KEY&) const = default;
};

struct KEY_HASH {
  size_t operator()(const KEY& Key) const {
    return std::hash<StringView>{}(Key.Name) ^ GUID_HASH {}(Key.Vendor);
  }
};

using Position = std::list<VARIABLE>::iterator;

// The list, the index and the byte count have to agree, so they are changed only through Insert,
// Remove and ReplaceData. A list keeps its elements in place, so the iterators and name views in
// the index stay valid while other variables come and go.
struct STORE {
  std::list<VARIABLE> Variables;
  std::unordered_map<KEY, Position, KEY_HASH> Index;  // its names are those in the list
  size_t BytesInUse = 0;
};
constinit STORE* Store;

// Counts the terminator, so a name of two characters takes 6 bytes. The file stores names without
// it.
size_t NameSize(StringView Name) { return (Name.size() + 1) * sizeof(char16_t); }
size_t Footprint(const VARIABLE& Variable) { return NameSize(Variable.Name) + Variable.Data.size(); }

Result<Position> Find(const KEY& Key) {
  auto Found = Store->Index.find(Key);
  if (Found == Store->Index.end()) return EFI_NOT_FOUND;
  return Found->second;
}

// Puts the variable before Successor. The caller must have ruled out a duplicate, since emplace
// would keep the old index entry and the new variable could not be found.
Position Insert(Position Successor, VARIABLE Variable) {
  Position Added = Store->Variables.insert(Successor, std::move(Variable));
  // The key has to view the name in the list, not the one in the argument, which has been moved
  // from and ends with this call.
  Store->Index.emplace(KEY{Added->Name, Added->Vendor}, Added);
  Store->BytesInUse += Footprint(*Added);
  return Added;
}

VARIABLE Remove(Position Variable) {
  // The index entry goes first, while the name that its key views is still there. The footprint
  // also has to be taken before the move empties the variable.
  Store->Index.erase({Variable->Name, Variable->Vendor});
  Store->BytesInUse -= Footprint(*Variable);
  VARIABLE Removed = std::move(*Variable);
  Store->Variables.erase(Variable);
  return Removed;
}

// Gives the former data.
std::vector<uint8_t> ReplaceData(VARIABLE& Variable, std::vector<uint8_t> Data) {
  // The difference may wrap, but unsigned arithmetic still gives the right sum: going from 10
  // bytes to 4 lowers the count by 6.
  Store->BytesInUse += Data.size() - Variable.Data.size();
  return std::exchange(Variable.Data, std::move(Data));
}

// Makes the change to a variable with these attributes last, or takes it back.
EFI_STATUS Commit(uint32_t Attributes, auto Undo) {
  // The change must already be in the store, because the file is written from the store as it
  // stands. Undo then has to restore the list, its order and the byte count.
  const std::string& Path = Settings().VariableFile;
  const bool NeedsFile = (Attributes & EFI_VARIABLE_NON_VOLATILE) && !Path.empty();
  // Volatile variables skip the file, but an injected fault can strike them as well.
  if (!FaultStrikes(FAULT::VariableWrite) && (!NeedsFile || ReplaceVariableFile(Path, ExportVariables())))
    return EFI_SUCCESS;
  Undo();
  return EFI_DEVICE_ERROR;
}

EFI_STATUS Create(VARIABLE Variable) {
  // BytesInUse never exceeds StoreCapacity, so the subtraction cannot wrap, as comparing a sum
  // would risk.
  if (Footprint(Variable) > StoreCapacity - Store->BytesInUse) return EFI_OUT_OF_RESOURCES;
  Position Added = Insert(Store->Variables.end(), std::move(Variable));
  return Commit(Added->Attributes, [&] { Remove(Added); });
}

EFI_STATUS Update(VARIABLE& Variable, ByteView Data, bool Append) {
  // The new content is built apart, so a refusal below leaves the variable as it was.
  std::vector<uint8_t> Content = Append ? Variable.Data : std::vector<uint8_t>{};
  Content.insert(Content.end(), Data.begin(), Data.end());
  // The old data is taken off before the new is added: with 100 bytes in use, replacing 10 bytes
  // by 30 is checked as 120. The first limit matters for appending, as SetVariable has checked
  // only the size of the added piece.
  if (NameSize(Variable.Name) + Content.size() > LargestVariable ||
      Store->BytesInUse - Variable.Data.size() + Content.size() > StoreCapacity)
    return EFI_OUT_OF_RESOURCES;
  auto Former = ReplaceData(Variable, std::move(Content));
  return Commit(Variable.Attributes, [&] { ReplaceData(Variable, std::move(Former)); });
}

EFI_STATUS Delete(Position Variable) {
  // Remembered before the removal, so that Undo puts the variable back in its old place and an
  // enumeration by GetNextVariableName keeps its order.
  Position Successor = std::next(Variable);
  VARIABLE Removed = Remove(Variable);
  return Commit(Removed.Attributes, [&] { Insert(Successor, std::move(Removed)); });
}

EFI_STATUS CheckAttributes(uint32_t Attributes) {
  if (Attributes & AuthenticatedAttributes) return EFI_UNSUPPORTED;
  // Zero passes, as it means deletion to SetVariable. Any other value needs boot service access,
  // so runtime access alone is refused.
  if ((Attributes & ~StoredAttributes) || (Attributes != 0 && !(Attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS)))
    return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

EFI_STATUS SetVariable(const char16_t* Name, const EFI_GUID* Vendor, uint32_t Attributes, size_t Size,
                       const void* Data) {
  RequireTpl(HighestVariableTpl, "SetVariable");
  if (!Name || !*Name || !Vendor || (Size != 0 && !Data)) return EFI_INVALID_PARAMETER;
  const KEY Key{Name, *Vendor};
  const bool Append = Attributes & EFI_VARIABLE_APPEND_WRITE;
  // Has to be cleared before the checks, or it would count as an unknown attribute and never match
  // those of the existing variable.
  Attributes &= ~EFI_VARIABLE_APPEND_WRITE;
  TRY(CheckAttributes(Attributes));
  // The first comparison keeps the sum in the second from wrapping when Size is huge.
  if (Size > LargestVariable || NameSize(Key.Name) + Size > LargestVariable) return EFI_INVALID_PARAMETER;

  auto Existing = Find(Key);
  if (Existing && Attributes != 0 && Attributes != (*Existing)->Attributes) return EFI_INVALID_PARAMETER;
  // Deleting a variable that does not exist gives the EFI_NOT_FOUND from Find.
  if (Attributes == 0 || (Size == 0 && !Append)) return Delete(TRY(Existing));
  // Appending nothing succeeds without a write, and does not create a missing variable.
  if (Size == 0) return EFI_SUCCESS;
  ByteView Content = BytesAt(Data, Size);
  if (Existing) return Update(**Existing, Content, Append);
  return Create({Name, *Vendor, Attributes, {Content.begin(), Content.end()}});
}

EFI_STATUS GetVariable(const char16_t* Name, const EFI_GUID* Vendor, uint32_t* Attributes, size_t* Size, void* Data) {
  RequireTpl(HighestVariableTpl, "GetVariable");
  if (!Name || !Vendor || !Size) return EFI_INVALID_PARAMETER;
  Position Variable = TRY(Find({Name, *Vendor}));
  // Set before the data is copied, so the caller learns the attributes even if the copy fails.
  if (Attributes) *Attributes = Variable->Attributes;
  return CopyToCaller(Variable->Data, Size, Data);
}

EFI_STATUS GetNextVariableName(size_t* Size, char16_t* Name, EFI_GUID* Vendor) {
  RequireTpl(TPL_CALLBACK, "GetNextVariableName");
  if (!Size || !Name || !Vendor) return EFI_INVALID_PARAMETER;
  // The name has to end within the caller's buffer: a *Size of 6 gives room for 3 units, so "Ab"
  // with its terminator passes and "Abc" does not. A size below 2 leaves no room and is refused
  // too.
  const size_t Room = *Size / sizeof(char16_t);
  size_t Length = 0;
  while (Length < Room && Name[Length]) ++Length;
  if (Length == Room) return EFI_INVALID_PARAMETER;

  Position Next = Store->Variables.begin();
  // An empty name asks for the first variable, and *Vendor is not read then. Otherwise the
  // previous variable must still exist, so deleting it ends the enumeration with
  // EFI_INVALID_PARAMETER.
  if (Length != 0) {
    auto Previous = Find({{Name, Length}, *Vendor});
    if (!Previous) return EFI_INVALID_PARAMETER;
    Next = std::next(*Previous);
  }
  if (Next == Store->Variables.end()) return EFI_NOT_FOUND;
  // The vendor is written only after the name has been copied, so a failed call leaves the
  // caller's GUID for another try.
  TRY(CopyToCaller(BytesAt(Next->Name.c_str(), NameSize(Next->Name)), Size, Name));
  *Vendor = Next->Vendor;
  return EFI_SUCCESS;
}

EFI_STATUS QueryVariableInfo(uint32_t Attributes, uint64_t* Capacity, uint64_t* Remaining, uint64_t* Largest) {
  RequireTpl(TPL_CALLBACK, "QueryVariableInfo");
  // Zero is refused here because CheckAttributes lets it pass.
  if (Attributes == 0 || !Capacity || !Remaining || !Largest) return EFI_INVALID_PARAMETER;
  TRY(CheckAttributes(Attributes & ~EFI_VARIABLE_APPEND_WRITE));
  *Capacity = StoreCapacity;
  *Remaining = StoreCapacity - Store->BytesInUse;
  *Largest = LargestVariable;
  return EFI_SUCCESS;
}

}  // namespace

std::expected<void, std::string> StartVariables(EFI_RUNTIME_SERVICES& Services) {
  CreateUntilPowerOff(Store);
  Services.GetVariable = GetVariable;
  Services.GetNextVariableName = GetNextVariableName;
  Services.SetVariable = SetVariable;
  Services.QueryVariableInfo = QueryVariableInfo;

  const std::string& Path = Settings().VariableFile;
  // Without a path, variables last only as long as the machine. A file that does not exist yet
  // reads as empty and imports nothing.
  if (Path.empty()) return {};
  auto Stored = ReadVariableFile(Path);
  if (!Stored) return std::unexpected(Path + ": " + Stored.error());
  if (!ImportVariables(*Stored)) return std::unexpected(Path + ": damaged, or not a variable file");
  return {};
}

std::vector<uint8_t> ExportVariables() { return EncodeVariables(Store->Variables); }

bool ImportVariables(const std::vector<uint8_t>& Stored) {
  auto Variables = DecodeVariables(Stored);
  if (!Variables) return false;
  for (VARIABLE& Variable : *Variables) {
    // Checks against the store as it grows, so a name that occurs twice in the content is refused
    // as well. Going through Insert and not Create avoids rewriting the file for each variable
    // read from it.
    if (Find({Variable.Name, Variable.Vendor}) || Footprint(Variable) > StoreCapacity - Store->BytesInUse) return false;
    Insert(Store->Variables.end(), std::move(Variable));
  }
  return true;
}

}  // namespace Host

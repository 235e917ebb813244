// Ledgerly's loader, then a walk that reads and writes every token, before and after a SKU's deltas.
#include "pcd/values.h"
#include "tests/fixture/test_machine.h"

namespace {

void VisitTokens() {
  for (size_t LocalToken = 1; LocalToken <= Database.TokenCount(); ++LocalToken) {
    auto Token = Database.GetLocalTokenEntry(LocalToken);
    if (!Token || Token->Word.Storage() == PCD_STORAGE::Vpd) continue;  // such an address cannot be checked
    Bytes Value = OrEmpty(Bytes::From(GetTokenValueAddress(LocalToken, 0)));
    size_t Size = Value.size();
    if (!Token->Variable) Ignore(WriteTokenValue(LocalToken, Value.data(), Size, SET_KIND::Pointer));
    FreePool(OrEmpty(Database.GetInfo(nullptr, LocalToken)).PcdName);
  }
  for (const EFI_GUID* Space = nullptr; Database.GetNextTokenSpace(Space);) {
    size_t Number = 0;
    for (size_t Step = 0; Step < Database.TokenCount() && Database.GetNextToken(Space, Number); ++Step)
      FreePool(OrEmpty(Database.GetInfo(Space, Number)).PcdName);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TestMachine Machine{{.Volumes = 0}};
  // Inputs of odd size serve as the PEI part too.
  std::vector<uint8_t> Pei(Data, Data + (Size % 2 ? Size : 0));
  auto Loaded = PcdDatabase::Load({OrEmpty(Bytes::From({Data, Size})), Pei, Pei});
  if (!Loaded) return 0;
  Database = std::move(*Loaded);
  VisitTokens();
  Database.SetSku(5);
  VisitTokens();
  Database = {};
  return 0;
}

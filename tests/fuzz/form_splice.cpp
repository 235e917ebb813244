// Takes its input as a package list: splices into it, and hands it to the HII database and to the browser's reader.
#include "firmware/services/hii/browser/open_form_set.h"
#include "firmware/services/hii/services.h"
#include "hii/forms.h"
#include "platform/base/protocol.h"
#include "tests/fixture/test_machine.h"

namespace {

constexpr SPLICE_PLACE Place{nullptr, 1, 1};
constexpr auto Row = Ifr::Subtitle(2);

// What one splice put in, the next takes out again without a trace.
void CheckSplice(ByteView List) {
  auto Filled = SplicePackageList(List, Place, Row);
  if (!Filled) return;
  if (!EqualBytes(*SplicePackageList(*Filled, Place, {}), *SplicePackageList(List, Place, {}))) abort();
}

void Browse(EFI_HII_HANDLE Handle) {
  auto FormSets = OrEmpty(CollectFormSetOpcodes(Handle));
  if (FormSets.empty()) return;
  auto Opened = OpenFormSet::Open(Handle, FormSets.front().Guid);
  if (!Opened) return;
  for (const FORM& Form : Opened->Model().Forms) {
    for (const STATEMENT& Statement : Form.Statements) {
      Ignore(Opened->IsSuppressed(Statement.Condition));
      Ignore(Opened->Model().OptionsOf(Statement));
      Ignore(Opened->Text(Statement.Question.Header.Prompt));
      Ignore(Opened->Edit(Statement, Row));
    }
  }
  Opened->Discard(std::nullopt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TestMachine Machine{{.Volumes = 0}};
  static auto* Database = InstallHiiServices() ? *LocateProtocol<EFI_HII_DATABASE_PROTOCOL>() : nullptr;
  CheckSplice({Data, Size});
  if (Size < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) return 0;

  std::vector<uint8_t> List{Data, Data + Size};
  auto* Header = reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(List.data());
  Header->PackageLength = Size;
  EFI_HII_HANDLE Handle = nullptr;
  if (Failed(Database->NewPackageList(Database, Header, nullptr, &Handle))) return 0;
  Ignore(SpliceFormOpcodes(Handle, Place, Row));
  Browse(Handle);
  Database->RemovePackageList(Database, Handle);
  return 0;
}

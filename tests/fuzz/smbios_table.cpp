// smbiosview on any table, and the hosted machine's reader of dumps on any file. The table lies on the heap, where a
// read beyond it is seen; an event log that it names is the input over again.
#include "firmware/host/smbios_table.h"

#include "platform/base/pages.h"
#include "platform/base/smbios.h"
#include "tests/fixture/test_machine.h"

namespace {

constexpr size_t LargestLog = 2 * UINT16_MAX;

struct RIG {
  RIG() {
    BootServices->InstallConfigurationTable(&SMBIOS3_TABLE_GUID, &Entry);
    Machine.Launch("-nostartup -nomap -noversion");
  }

  TestMachine Machine{{.Volumes = 0}};
  ByteSpan Log = Pages::Allocate(LargestLog, EfiRuntimeServicesData, UINT32_MAX)->Release();
  SMBIOS_TABLE_3_0_ENTRY_POINT Entry{.AnchorString = {'_', 'S', 'M', '3', '_'}, .MajorVersion = 3, .MinorVersion = 1};
};

void PointAtLog(ByteSpan Table, ByteSpan Log) {
  for (ByteView Rest = Table; auto Record = TakeSmbiosRecord(Rest);) {
    auto Described = ReadAt<SMBIOS_EVENT_LOG>(Record->Fields);
    if (!Described || Record->Header.Type != SMBIOS_TYPE_SYSTEM_EVENT_LOG) continue;
    Described->AccessMethodAddress = reinterpret_cast<uintptr_t>(Log.data());
    CopyBytes(Table.subspan(Record->Fields.data() - Table.data()), BytesOf(*Described));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static RIG Rig;
  Ignore(ParseSmbiosDump({reinterpret_cast<const char*>(Data), Size}));

  std::vector<uint8_t> Table{Data, Data + Size};
  std::ranges::fill(Rig.Log, 0xFF);
  CopyBytes(Rig.Log, Table);
  PointAtLog(Table, Rig.Log);
  Rig.Entry.TableAddress = reinterpret_cast<uintptr_t>(Table.data());
  Rig.Entry.TableMaximumSize = Size;
  Rig.Machine.Type("smbiosview > NUL\n");
  if (!Rig.Machine.IsWaiting()) abort();
  Rig.Machine.TakeOutput();
  return 0;
}

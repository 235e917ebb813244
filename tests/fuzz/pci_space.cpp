// pci on any configuration space, and the hosted machine's reader of dumps on any text. The input is the start of the
// space and its end as well, so that a short one reaches the last registers.
#include "firmware/host/pci/pci_machine.h"
#include "platform/base/bytes.h"
#include "platform/base/protocol.h"
#include "platform/uefi/pci_io.h"
#include "tests/fixture/test_machine.h"

namespace {

struct RIG {
  RIG() {
    Machine.Machine().Add<PciMachine>(PCI_DUMP{{{}, std::vector<uint8_t>(PciExpressSpaceSize)}});
    Machine.Launch("-nostartup -nomap -noversion");
  }

  TestMachine Machine{{.Volumes = 0}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static RIG Rig;
  Ignore(ParsePciDump({reinterpret_cast<const char*>(Data), Size}));

  uint8_t Space[PciExpressSpaceSize] = {};
  CopyBytes(ByteSpan{Space}.last(std::min(Size, sizeof Space)), {Data, Size});
  CopyBytes(Space, {Data, Size});
  auto* Function = LocateProtocol<EFI_PCI_IO_PROTOCOL>().value();
  Function->Pci.Write(Function, EfiPciIoWidthUint8, 0, sizeof Space, Space);
  Rig.Machine.Type("pci 0 0 -i > NUL\n");
  if (!Rig.Machine.IsWaiting()) abort();
  Rig.Machine.TakeOutput();
  return 0;
}

// Whether a token's look-up costs more in a large database.
#include "bench/bench.h"
#include "firmware/services/platform/database_builder.h"
#include "firmware/services/platform/firmware_volume.h"
#include "platform/uefi/image.h"
#include "platform/uefi/pcd.h"
#include "tests/fixture/test_machine.h"

namespace {

// Pointer tokens are the dear ones, as each has a slot in the size table.
double NanosecondsPerRead(size_t TokenCount) {
  TestMachine Machine;
  std::vector<TOKEN_DECLARATION> Declared(TokenCount, {.Data = "value", .MaximumSize = 8});
  FirmwareVolume Flash;
  Flash.Install().value();
  Flash.AddSection(PCD_DRIVER_FILE_GUID, EFI_SECTION_RAW, BuildDatabasePart({Declared}).value()).value();
  EFI_HANDLE Driver = Machine.LoadImage("Ledgerly");
  // Has to come between loading and starting, as StartImage runs the driver's entry point: by then
  // its loaded image must name the volume that holds the database.
  HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Driver).value()->DeviceHandle = Flash.Handle();
  BootServices->StartImage(Driver, nullptr, nullptr);
  auto* Tokens = LocateProtocol<PCD_TOKEN_ACCESS_PROTOCOL>().value();

  constexpr size_t Reads = 1'000'000;
  // Milliseconds times 1e6 is nanoseconds, so 20 ms for the million passes gives 20 ns for each,
  // which covers two calls.
  return Milliseconds([&] {
           for (size_t Read = 0; Read < Reads; ++Read) {
             // Tokens count from 1: with 10 of them, Read 9 takes token 10 and Read 10 takes token
             // 1 again.
             size_t Token = Read % TokenCount + 1;
             if (!Tokens->ReadPointer(Token) || Tokens->ReadSize(Token) != 5) throw std::runtime_error("a wrong value");
           }
         }) *
         1e6 / Reads;
}

}  // namespace

BENCHMARK(ledgerly) {
  ReportRatio({"Ledgerly: a read among 10,000 tokens", NanosecondsPerRead(10'000)},
              {"among 10", NanosecondsPerRead(10)}, "ns", AtMost(2));
}

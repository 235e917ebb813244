// From the platform's performance log to the operating system's table.
#include "frontpage/bootoption/performance.h"

#include "frontpage/bootoption/image_file.h"
#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/uefi/driver_model.h"
#include "platform/uefi/image.h"
#include "platform/uefi/performance.h"

namespace {

constexpr uint64_t MillisecondsPerSecond = 1000;

uint64_t TicksBetween(const PERFORMANCE_TIMER& Timer, uint64_t Earlier, uint64_t Later) {
  return Timer.StartValue <= Timer.EndValue ? Later - Earlier : Earlier - Later;
}

uint32_t MillisecondsOf(const PERFORMANCE_MEASUREMENT& Measurement, const PERFORMANCE_TIMER& Timer) {
  if (Measurement.EndTime == 0 || Timer.Frequency == 0) return 0;
  auto Resolve = [&](uint64_t Time) { return Time == PerformanceTimerStart ? Timer.StartValue : Time; };
  uint64_t Ticks = TicksBetween(Timer, Resolve(Measurement.StartTime), Resolve(Measurement.EndTime));
  uint64_t Kilohertz = Timer.Frequency / MillisecondsPerSecond;
  return Kilohertz ? Ticks / Kilohertz : Ticks * MillisecondsPerSecond / Timer.Frequency;
}

// The debug name of an image, or of a driver binding's image, without its folder and extension.
Result<AsciiView> ModuleNameOf(EFI_HANDLE Handle) {
  auto Image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Handle);
  if (!Image)
    Image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(
        TRY(HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(Handle))->ImageHandle);
  auto* Loaded = TRY(Image);
  if (!Loaded->ImageBase) return EFI_NOT_FOUND;
  AsciiView Name = TRY(ReadDebugPath(BytesAt(Loaded->ImageBase, Loaded->ImageSize)));
  Name.remove_prefix(Name.find_last_of("\\/") + 1);
  return Name.substr(0, Name.rfind('.'));
}

Result<ByteSpan> LocateTable() {
  constexpr uint64_t FourGiB = uint64_t{1} << 32;
  auto Address = TRY(ReadVariableAs<EFI_PHYSICAL_ADDRESS>(PerformanceTableVariable, PERFORMANCE_TABLE_GUID));
  if (Address == 0 || Address > FourGiB - sizeof(PERFORMANCE_TABLE)) return EFI_INVALID_PARAMETER;
  return WritableBytesAt(reinterpret_cast<void*>(Address), sizeof(PERFORMANCE_TABLE));
}

}  // namespace

void StartMeasurement(const char* Token, const char* Module, uint32_t Identifier) {
  if (auto* Log = OrEmpty(LocateProtocol<PERFORMANCE_PROTOCOL>())) Log->Start(Log, nullptr, Token, Module, Identifier);
}

void EndMeasurement(const char* Token, const char* Module, uint32_t Identifier) {
  if (auto* Log = OrEmpty(LocateProtocol<PERFORMANCE_PROTOCOL>())) Log->End(Log, nullptr, Token, Module, Identifier);
}

Result<> RecordBootPerformance() {
  EndMeasurement("BDS");
  auto* Log = TRY(LocateProtocol<PERFORMANCE_PROTOCOL>());
  PERFORMANCE_TIMER Timer{};
  TRY(Log->ReadTimer(Log, &Timer));
  PERFORMANCE_TABLE_HEADER Header{.TimerKilohertz = Timer.Frequency / MillisecondsPerSecond,
                                  .BdsTicks = TicksBetween(Timer, Timer.StartValue, Timer.Now),
                                  .Signature = PERFORMANCE_TABLE_SIGNATURE};
  ByteSpan Table = TRY(LocateTable());
  auto Handles = TRY(ListAllHandles());

  ByteWriter Records{Table.subspan(sizeof Header)};
  PERFORMANCE_MEASUREMENT Measurement{};
  for (size_t Index = 0; Records.Remaining() && !Failed(Log->GetMeasurement(Log, Index, &Measurement)); ++Index) {
    PERFORMANCE_RECORD Record{.Milliseconds = MillisecondsOf(Measurement, Timer)};
    if (Record.Milliseconds == 0) continue;
    CopyToField(Record.Name, Handles.Contains(Measurement.Handle) ? ModuleNameOf(Measurement.Handle).value_or(" ")
                                                                  : ViewOf(Measurement.Token));
    TRY(Records.Write(Record));
    ++Header.RecordCount;
  }
  CopyBytes(Table, BytesOf(Header));
  return {};
}

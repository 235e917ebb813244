// An image that does what its load options say, well or badly, for the tests of the machine and the fixture.
#include "platform/base/event.h"
#include "platform/base/file.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/image/entry.h"
#include "platform/uefi/image.h"

namespace {

constexpr EFI_GUID PuppetGuid = "5C0F1E52-7D0B-4A43-9B57-0E6C1B7A2D94"_guid;

// The first count prints 11. Any other value there means that the image did not get fresh globals.
constinit uint32_t Counter = 10;

EFI_LOADED_IMAGE_PROTOCOL* Self() { return OrEmpty(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage)); }

Result<> Count() { return PrintToConsole("%d\n", ++Counter); }

// Prints 11, runs a second copy of its own file that prints 11 from its own Counter, and then
// prints 12 from this one.
Result<> Nest() {
  // The copy is handed a pointer to this array, and its size includes the terminator that
  // ImageMain relies on.
  static constinit char16_t Options[] = u"count";
  TRY(Count());
  // The loaded image's FilePath is relative to its device, so the device's path has to go in
  // front.
  DevicePath Path =
      TRY(DevicePath::Join(TRY(DevicePathOf(Self()->DeviceHandle)), TRY(DevicePathView::From(Self()->FilePath))));
  EFI_HANDLE Copy = nullptr;
  TRY(BootServices->LoadImage(false, ThisImage, Path.Raw(), nullptr, 0, &Copy));
  auto* Loaded = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Copy));
  Loaded->LoadOptions = Options;
  Loaded->LoadOptionsSize = sizeof Options;
  TRY(BootServices->StartImage(Copy, nullptr, nullptr));
  return Count();
}

Result<> ExitWithData() {
  // Exit data must be pool memory, and it passes to whoever started the image; Release keeps the
  // String from freeing it here.
  char16_t* Reason = TRY(TRY(String::From(u"why")).Release());
  // Exit does not come back when it succeeds, so the return only carries a failure.
  return BootServices->Exit(ThisImage, EFI_ABORTED, sizeof u"why", Reason);
}

Result<> Leak() {
  TRY(AllocatePool(24));
  auto Tick = [](EFI_EVENT, void*) { PrintToConsole("tick\n"); };
  Event Timer = TRY(Event::Create(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Tick));
  TRY(Timer.SetTimer(TimerPeriodic, TicksPerSecond));
  // Without Release, and Keep below, the destructors would tidy up and nothing would be left
  // behind.
  Timer.Release();
  TRY(InstalledProtocol::Install(nullptr, PuppetGuid, nullptr)).Keep();
  TRY(File::OpenRoot(Self()->DeviceHandle)).Release();
  void* Interface = nullptr;
  return BootServices->OpenProtocol(Self()->DeviceHandle, &EFI_DEVICE_PATH_PROTOCOL::Guid, &Interface, ThisImage,
                                    nullptr, EFI_OPEN_PROTOCOL_EXCLUSIVE);
}

// Loses the first block if the second cannot be had.
Result<> LeakOnFailure() {
  void* First = TRY(AllocatePool(77));
  FreePool(TRY(AllocatePool(1)));
  FreePool(First);
  return {};
}

Result<> StayRaised() {
  BootServices->RaiseTPL(TPL_NOTIFY);
  return {};
}

Result<> AllowUnload() {
  // The first request raises Counter from 10 to 11 and is denied; the second makes it 12 and is
  // granted.
  Self()->Unload = [](EFI_HANDLE) { return ++Counter == 11 ? EFI_ACCESS_DENIED : EFI_SUCCESS; };
  return {};
}

struct TASK {
  StringView Name;
  Result<> (*Do)();
};

constexpr TASK Tasks[] = {{u"count", Count},
                          {u"nest", Nest},
                          {u"exit", ExitWithData},
                          {u"leak", Leak},
                          {u"leak on failure", LeakOnFailure},
                          {u"stay raised", StayRaised},
                          {u"unload at second try", AllowUnload}};

}  // namespace

EFI_STATUS ImageMain() {
  // The options are read up to their terminator, and LoadOptionsSize is not consulted.
  StringView Name = ViewOf(static_cast<const char16_t*>(Self()->LoadOptions));
  // Names are compared whole, so "leak" does not select "leak on failure".
  for (const TASK& Task : Tasks)
    if (Task.Name == Name) return Task.Do().Status();
  return EFI_INVALID_PARAMETER;
}

// The link driver's binding, and the installing of the whole stack.
#include "firmware/services/network/network.h"

#include "firmware/services/network/controller.h"
#include "firmware/services/network/deferred_calls.h"
#include "firmware/services/network/tcp/driver.h"
#include "platform/base/driver.h"

namespace {

// Binds the stack to network cards, keeping one NetworkController for each handle it runs on.
// Start makes and starts a controller, or on a handle already running starts its VLANs, and
// Supported agrees to such a second start only while some of them are stopped. Stop with children
// ends just those, and without children takes down the controller.
class LinkDriver final : public NamedDriver {
 public:
  LinkDriver() : NamedDriver(u"Network Link Driver") {}

 private:
  Result<> Supported(EFI_HANDLE Handle, const EFI_DEVICE_PATH_PROTOCOL*) override {
    if (NetworkController* Running = Find(Handle))
      return Running->HasStoppedVlans() ? EFI_SUCCESS : EFI_ALREADY_STARTED;
    auto Card = TRY(OpenedProtocol<EFI_SIMPLE_NETWORK_PROTOCOL>::Open(Handle, Handle, EFI_OPEN_PROTOCOL_BY_DRIVER,
                                                                      DriverBindingHandle));
    return Card->Mode->HwAddressSize == sizeof(ETHERNET_ADDRESS) ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }

  Result<> Start(EFI_HANDLE Handle, const EFI_DEVICE_PATH_PROTOCOL*) override {
    if (NetworkController* Running = Find(Handle)) return Running->StartVlans();
    auto Started = Controllers.Append(TRY(Make<NetworkController>(Handle, DriverBindingHandle))).Start();
    // The controller joins the list before it starts, so Stop can find it by its handle and undo a
    // start that got only partway.
    if (!Started) Ignore(Stop(Handle, 0, nullptr));
    return Started;
  }

  Result<> Stop(EFI_HANDLE Handle, size_t ChildCount, const EFI_HANDLE* Children) override {
    NetworkController* Running = Find(Handle);
    if (!Running) return {};  // U-Boot stops a controller again that has been stopped
    for (EFI_HANDLE Child : std::span{Children, ChildCount}) TRY(Running->StopChild(Child));
    if (ChildCount != 0) return {};
    // If this is refused the controller stays in the list, and a later Stop finds it again.
    TRY(Running->Stop());
    RaisedTpl Lock{TPL_CALLBACK};
    Controllers.Remove(*Running);
    return {};
  }

  NetworkController* Find(EFI_HANDLE Handle) const {
    return Controllers.FindIf([&](const NetworkController& Each) { return Each.Handle == Handle; });
  }

  OwningList<NetworkController> Controllers;
};

}  // namespace

Result<> InstallNetworkServices() {
  TRY(InstallDeferredCalls());
  TRY(InstallDriver<LinkDriver>());
  return InstallTcpDriver();
}

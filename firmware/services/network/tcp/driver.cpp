// The TCP4 driver's binding: one service of sockets for each IPv4 service.
#include "firmware/services/network/tcp/driver.h"

#include "firmware/services/network/tcp/socket.h"
#include "platform/base/driver.h"

namespace {

struct TCP_STACK : ListNode<> {
  explicit TCP_STACK(TCP_CONTROLLER Controller) : Controller(Controller) {}

  bool Uses(EFI_HANDLE IpHandle) const {
    return Anchor.Handle() == IpHandle || Sockets.AllChildren().FindIf([&](const ServedChild& Child) {
      return static_cast<const TcpSocket&>(Child).IpHandle() == IpHandle;
    });
  }

  const TCP_CONTROLLER Controller;
  IpChild Anchor;  // carries nothing; it ties the stack to the IPv4 service while there is no socket
  TcpService Sockets{Controller};
};

class TcpDriver final : public NamedDriver {
 public:
  TcpDriver() : NamedDriver(u"TCP4 Driver") {}

 private:
  Result<> Supported(EFI_HANDLE Handle, const EFI_DEVICE_PATH_PROTOCOL*) override {
    if (HasProtocol(Handle, EFI_TCP4_SERVICE_BINDING_PROTOCOL::Guid)) return EFI_ALREADY_STARTED;
    return HasProtocol(Handle, EFI_IP4_SERVICE_BINDING_PROTOCOL::Guid) ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }

  Result<> Start(EFI_HANDLE Handle, const EFI_DEVICE_PATH_PROTOCOL*) override {
    auto Stack = TRY(Make<TCP_STACK>(TCP_CONTROLLER{Handle, DriverBindingHandle}));
    TRY(Stack->Anchor.Create(Stack->Controller));
    TRY(Stack->Sockets.Install(Handle, DriverBindingHandle));
    Stacks.Append(std::move(Stack));
    return {};
  }

  // What this driver has open are IPv4 children, so the handle is one of them.
  Result<> Stop(EFI_HANDLE Handle, size_t ChildCount, const EFI_HANDLE*) override {
    TCP_STACK* Stack = Stacks.FindIf([&](const TCP_STACK& Each) { return Each.Uses(Handle); });
    if (!Stack || ChildCount != 0) return {};
    TRY(Stack->Sockets.Uninstall());
    Stacks.Remove(*Stack);
    return {};
  }

  OwningList<TCP_STACK> Stacks;
};

}  // namespace

Result<> InstallTcpDriver() { return InstallDriver<TcpDriver>(); }

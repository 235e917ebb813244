// The handle database and the driver model.
#include "platform/base/device_path.h"
#include "platform/base/event.h"
#include "platform/base/protocol.h"
#include "platform/uefi/driver_model.h"
#include "tests/core/watched_test.h"

namespace {

// Bus marks the controller and Port the children that a driver makes for it. Mostly they are
// installed with a null interface, since the tests care about who has a protocol open and not
// about what it offers.
constexpr EFI_GUID Bus = "11111111-3C1D-4E8B-A7F2-91D4C6B8E305"_guid;
constexpr EFI_GUID Port = "22222222-3C1D-4E8B-A7F2-91D4C6B8E305"_guid;

// A null Handle makes a new handle, and any other gets the protocol added to it. A failure is
// recorded against the running test and not returned.
EFI_HANDLE Install(const EFI_GUID& Protocol, const void* Interface = nullptr, EFI_HANDLE Handle = nullptr) {
  EXPECT_OK(
      BootServices->InstallProtocolInterface(&Handle, &Protocol, EFI_NATIVE_INTERFACE, const_cast<void*>(Interface)));
  return Handle;
}

// The interface is dropped because callers want only the status and the entry that the open leaves
// in the handle database under Agent and Controller.
EFI_STATUS Open(EFI_HANDLE Handle, const EFI_GUID& Protocol, EFI_HANDLE Agent, EFI_HANDLE Controller,
                uint32_t Attributes) {
  void* Interface = nullptr;
  return BootServices->OpenProtocol(Handle, &Protocol, &Interface, Agent, Controller, Attributes);
}

// Manages the handles that have a protocol, gives each some children with Port, and logs its starts and stops.
class FakeDriver : public EFI_DRIVER_BINDING_PROTOCOL {
 public:
  // The base is filled with thunks that lead the firmware's calls to the private methods. Version
  // decides the order in which drivers are tried, the highest first. Log is held by reference and
  // has to outlive the driver.
  FakeDriver(std::string& Log, std::string Name, const EFI_GUID& Needs, uint32_t Version, size_t Ports = 0)
      : EFI_DRIVER_BINDING_PROTOCOL{Thunk<&FakeDriver::Probe>, Thunk<&FakeDriver::Attach>, Thunk<&FakeDriver::Detach>,
                                    Version},
        Log(Log),
        Name(Name),
        Needs(Needs),
        Ports(Ports) {
    // One new handle serves as both image and binding handle. The cast makes the installed address
    // that of the protocol part, which is what the firmware will call through.
    ImageHandle = DriverBindingHandle = Install(Guid, static_cast<EFI_DRIVER_BINDING_PROTOCOL*>(this));
  }

  // These are the handles of the latest Attach, in order of creation. Detach does not remove them,
  // so after a stop they may name handles that are gone.
  std::vector<EFI_HANDLE> Children;
  bool RefusesToStop = false;

 private:
  // Opening by driver fails if the protocol is absent or another driver holds it, which is just
  // what makes a controller unsuitable. The open is undone at once, so that a probe leaves no
  // trace.
  EFI_STATUS Probe(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) {
    TRY(Open(Controller, Needs, ImageHandle, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER));
    return BootServices->CloseProtocol(Controller, &Needs, ImageHandle, Controller);
  }

  EFI_STATUS Attach(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) {
    Log += "+" + Name + " ";
    // Each child is a new handle with Port, and the open on its behalf is what tells the firmware
    // that it belongs to Controller. With Ports at 0 the loop is skipped and only the driver's own
    // open remains.
    for (Children.clear(); Children.size() < Ports;)
      TRY(Open(Controller, Needs, ImageHandle, Children.emplace_back(Install(Port)),
               EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
    return Open(Controller, Needs, ImageHandle, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  }

  // The firmware stops a driver with children in two steps: first a call that lists children, then
  // one with Count 0 for the controller itself. Only the second gives up the driver's own open.
  EFI_STATUS Detach(EFI_HANDLE Controller, size_t Count, const EFI_HANDLE* Handles) {
    // This comes before the log and any close, so a refused stop leaves no entry and changes
    // nothing.
    if (RefusesToStop) return EFI_DEVICE_ERROR;
    Log += "-" + Name + (Count ? std::to_string(Count) : "") + " ";
    for (EFI_HANDLE Child : std::span{Handles, Count}) {
      TRY(BootServices->CloseProtocol(Controller, &Needs, ImageHandle, Child));
      // Uninstalling Port makes the firmware stop the child's own driver first. As the log is
      // written above, "-hub1" comes before "-leaf". The child's open of the parent must be closed
      // earlier, while the child is still a valid handle.
      TRY(BootServices->UninstallProtocolInterface(Child, &Port, nullptr));
    }
    return Count ? EFI_SUCCESS : BootServices->CloseProtocol(Controller, &Needs, ImageHandle, Controller);
  }

  std::string& Log;
  std::string Name;
  EFI_GUID Needs;
  size_t Ports;
};

struct Handles : WatchedTest {
  std::string TakeLog() { return std::exchange(Log, {}); }
  EFI_STATUS Connect(const EFI_HANDLE* Preferred = nullptr) {
    return BootServices->ConnectController(Controller, Preferred, nullptr, true);
  }
  EFI_STATUS Disconnect(EFI_HANDLE Child = nullptr) {
    return BootServices->DisconnectController(Controller, nullptr, Child);
  }

  std::string Log;
  // This runs during construction, right after the base class, so boot services have to be usable
  // by then.
  EFI_HANDLE Controller = Install(Bus);
};

TEST_F(Handles, ConnectingBuildsATreeAndDisconnectingTakesItDown) {
  FakeDriver Hub{Log, "hub", Bus, 1, 3}, Leaf{Log, "leaf", Port, 1};
  // The mark is set after the drivers have installed themselves, so only what connecting adds is
  // counted.
  const uint64_t Mark = Host::MarkLedger();
  EXPECT_OK(Connect());
  EXPECT_EQ(TakeLog(), "+hub +leaf +leaf +leaf ");
  // All four handles already have their driver, so nothing new starts, and that is reported as not
  // found.
  EXPECT_EQ(Connect(), EFI_NOT_FOUND);
  // Two children remain, so the hub is told to stop one child and stays on the controller.
  EXPECT_OK(Disconnect(Hub.Children[1]));
  EXPECT_EQ(TakeLog(), "-hub1 -leaf ");
  EXPECT_OK(Disconnect());
  // Disconnecting a controller that no driver manages succeeds and logs nothing.
  EXPECT_OK(Disconnect());
  // The hub gets both remaining children in one call, "-hub2", and then the call with Count 0,
  // "-hub".
  EXPECT_EQ(TakeLog(), "-hub2 -leaf -leaf -hub ");
  EXPECT_THAT(Host::ListHeldSince(Mark), testing::IsEmpty());
}

TEST_F(Handles, TheDriverOfHighestPrecedenceWins) {
  FakeDriver Named{Log, "named", Bus, 1}, OnBus{Log, "bus", Bus, 2}, Newest{Log, "newest", Bus, 9},
      Family{Log, "family", Bus, 3};
  // Connects, notes who started, then disconnects and drops the stop entry so that the next call
  // begins with an empty log. The winner holds Bus by driver, so the probes of the others fail and
  // one start is logged.
  auto Winner = [&](const EFI_HANDLE* Preferred = nullptr) {
    EXPECT_OK(Connect(Preferred));
    std::string Started = TakeLog();
    EXPECT_OK(Disconnect());
    Log.clear();
    return Started;
  };
  EXPECT_EQ(Winner(), "+newest ");

  // The choice is static because the lambda below has to become a plain function pointer and so
  // cannot capture.
  static EFI_HANDLE BusChoice;
  BusChoice = OnBus.ImageHandle;
  // The firmware passes back the last image it was given. A null one yields BusChoice with
  // success; the next call finds it there and answers not found, which ends the list after one
  // entry.
  EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL BusOverride{
      [](auto*, EFI_HANDLE* Image) { return std::exchange(*Image, BusChoice) ? EFI_NOT_FOUND : EFI_SUCCESS; }};
  Install(BusOverride.Guid, &BusOverride, Controller);
  EXPECT_EQ(Winner(), "+bus ");

  // The overrides pile up: the bus override is still installed, so this one has to beat it as well
  // as version 9.
  EFI_DRIVER_FAMILY_OVERRIDE_PROTOCOL FamilyOverride{[](auto*) { return 1u; }};
  Install(FamilyOverride.Guid, &FamilyOverride, Family.ImageHandle);
  EXPECT_EQ(Winner(), "+family ");

  // The list ends with a null handle. It wins although Named has the lowest version and both
  // overrides still stand.
  const EFI_HANDLE Preferred[] = {Named.ImageHandle, nullptr};
  EXPECT_EQ(Winner(Preferred), "+named ");
}

TEST_F(Handles, ADriverMakesWayForReinstallExclusiveUseAndUninstallIfItCan) {
  FakeDriver Driver{Log, "d", Bus, 1};
  EXPECT_OK(Connect());
  EXPECT_EQ(Open(Controller, Bus, Driver.ImageHandle, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER), EFI_ALREADY_STARTED);
  EXPECT_EQ(Open(Controller, Bus, ThisImage, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER), EFI_ACCESS_DENIED);
  // The address of Log is merely a value that differs from null. The driver is stopped and
  // connected again around the swap, which gives "-d +d".
  EXPECT_OK(BootServices->ReinstallProtocolInterface(Controller, &Bus, nullptr, &Log));
  EXPECT_EQ(TakeLog(), "+d -d +d ");

  Driver.RefusesToStop = true;
  EXPECT_EQ(Disconnect(), EFI_DEVICE_ERROR);
  // Both this open and the uninstall below need the driver to let go first. As it refuses, they
  // are denied, and the protocol stays as it was.
  EXPECT_EQ(Open(Controller, Bus, ThisImage, nullptr, EFI_OPEN_PROTOCOL_EXCLUSIVE), EFI_ACCESS_DENIED);
  EXPECT_EQ(BootServices->UninstallProtocolInterface(Controller, &Bus, &Log), EFI_ACCESS_DENIED);
  Driver.RefusesToStop = false;

  EXPECT_OK(Open(Controller, Bus, ThisImage, nullptr, EFI_OPEN_PROTOCOL_EXCLUSIVE));
  // The exclusive open makes the driver's probe fail, so no driver can be found until it is
  // closed.
  EXPECT_EQ(Connect(), EFI_NOT_FOUND);
  EXPECT_EQ(OpenersOf(Controller, Bus)->size(), 1u);
  EXPECT_OK(BootServices->CloseProtocol(Controller, &Bus, ThisImage, nullptr));
  EXPECT_OK(Connect());
  // The interface has been &Log since the reinstall, so null matches nothing, and the driver is
  // not even asked to stop.
  EXPECT_EQ(BootServices->UninstallProtocolInterface(Controller, &Bus, nullptr), EFI_NOT_FOUND);
  EXPECT_OK(BootServices->UninstallProtocolInterface(Controller, &Bus, &Log));
  EXPECT_EQ(TakeLog(), "-d +d -d ");
  EXPECT_EQ(HandleProtocol(Controller, Bus).Status(), EFI_INVALID_PARAMETER)
      << "the handle goes with its last protocol";
}

TEST_F(Handles, SeveralProtocolsComeAndGoTogetherOrNotAtAll) {
  // A null in the place of an interface is a value; only one in the place of a GUID ends the list.
  // Port goes in, then Bus fails because the handle has it already, so Port must be taken out
  // again.
  EXPECT_EQ(BootServices->InstallMultipleProtocolInterfaces(&Controller, &Port, nullptr, &Bus, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_FALSE(HasProtocol(Controller, Port));
  // Here Bus is removed first and has to be put back when Port is not found.
  EXPECT_EQ(BootServices->UninstallMultipleProtocolInterfaces(Controller, &Bus, nullptr, &Port, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_TRUE(HasProtocol(Controller, Bus));
}

TEST_F(Handles, ARegistrationHearsOfEachArrivalOnce) {
  int Signals = 0;
  auto CountSignal = [](EFI_EVENT, void* Count) { ++*static_cast<int*>(Count); };
  Event Listener = *Event::Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountSignal, &Signals);
  void* Registration = nullptr;
  EXPECT_OK(BootServices->RegisterProtocolNotify(&Port, Listener.Get(), &Registration));
  auto Next = [&] {
    EFI_HANDLE Found = nullptr;
    size_t Size = 0;
    // The first call has a Size of 0 and only learns the size; the second fetches the handle. With
    // no arrival left both fail and Found stays null.
    for (int Call = 0; Call < 2; ++Call)
      BootServices->LocateHandle(ByRegisterNotify, nullptr, Registration, &Size, &Found);
    return Found;
  };
  EFI_HANDLE First = Install(Port), Second = Install(Port);
  EXPECT_EQ(Next(), First);
  // First has been read already, so its reinstall counts as a new arrival and queues behind
  // Second.
  EXPECT_OK(BootServices->ReinstallProtocolInterface(First, &Port, nullptr, nullptr));
  for (EFI_HANDLE Expected : {Second, First, EFI_HANDLE{}}) EXPECT_EQ(Next(), Expected);
  Listener.Close();
  Install(Port);
  // Two installs and one reinstall make three; the last install comes after the listener was
  // closed.
  EXPECT_EQ(Signals, 3);
}

TEST_F(Handles, APathLeadsToTheHandleFurthestAlongIt) {
  auto PathOf = [](std::initializer_list<uint16_t> Vlans) {
    DevicePath Path;
    for (uint16_t Vlan : Vlans) EXPECT_OK(Path.AppendNode(VLAN_DEVICE_PATH{.VlanId = Vlan}));
    return Path;
  };
  DevicePath Short = PathOf({1}), Long = PathOf({1, 2}), Wanted = PathOf({1, 2, 3});
  // The inner call makes a handle with Port and the outer one adds the path to it. The longer path
  // goes in first, so a search that took the latest match would find the wrong handle.
  EFI_HANDLE Far = Install(EFI_DEVICE_PATH_PROTOCOL::Guid, Long.Raw(), Install(Port));
  Install(EFI_DEVICE_PATH_PROTOCOL::Guid, Short.Raw(), Install(Port));
  auto Found = LocateDevice(Port, Wanted);
  ASSERT_OK(Found);
  EXPECT_EQ(Found->Handle, Far);
  // Long covers nodes 1 and 2 of the wanted path, so node 3 is left over.
  EXPECT_TRUE(Found->Rest == PathOf({3}).View());
  // Node 2 occurs within Long, but a match has to begin at the first node.
  EXPECT_EQ(LocateDevice(Port, PathOf({2})).Status(), EFI_NOT_FOUND);

  // Another handle already has this path, and a device path may belong to one handle only.
  EFI_HANDLE Double = nullptr;
  EXPECT_EQ(
      BootServices->InstallMultipleProtocolInterfaces(&Double, &EFI_DEVICE_PATH_PROTOCOL::Guid, Long.Raw(), nullptr),
      EFI_ALREADY_STARTED);
}

}  // namespace

// The probe, which shows that a machine gives an image what it needs. It prints a message from its HII package, starts
// a second copy of itself, counts its runs in a variable, and writes a file. It is booted under the Shell's name, and
// the words among its options add to that:
//
//   tidy     deletes "old.txt" on the first volume
//   quirks   sets a time zone, and disconnects a driver twice
//   keys     reports keys until Escape
//   fail     ends with an error
#include <algorithm>

#include "platform/base/device_path_text.h"
#include "platform/base/event.h"
#include "platform/base/file.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/image/entry.h"
#include "platform/uefi/console.h"
#include "platform/uefi/driver_model.h"
#include "platform/uefi/image.h"
#include "shell/lib/hii_package.h"
#include "tests/machines/probe_messages.h"

namespace {

// Names three things: the message package of the first instance, the vendor of the variable
// "Runs", and the protocol on the handle that the disconnection test makes.
constexpr EFI_GUID ProbeGuid = "16D988FD-146D-449C-B457-1435E1BC2564"_guid;
// The first instance still holds its registration while the copy runs, so the copy's package needs
// a GUID of its own.
constexpr EFI_GUID CopyGuid = "8176D5F9-DE67-41C7-B0E9-EC4EC1B7FE7F"_guid;
constexpr uint64_t ReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;

constinit int Entries = 0;  // would reach 2 if the copies shared their globals

Result<> Say(MESSAGE Message, const auto&... Values) { return PrintToConsole(TRY(TextOf(Message)), Values...); }

Result<> StartCopy(const EFI_LOADED_IMAGE_PROTOCOL& Self) {
  DevicePath Path =
      TRY(DevicePath::Join(TRY(DevicePathOf(Self.DeviceHandle)), TRY(DevicePathView::From(Self.FilePath))));
  EFI_HANDLE Copy = nullptr;
  TRY(BootServices->LoadImage(false, ThisImage, Path.Raw(), nullptr, 0, &Copy));
  // Returns only when the copy has ended, and passes on its status, so a copy that fails ends the
  // first instance too. No options are set for it, which is how ImageMain tells it apart.
  return BootServices->StartImage(Copy, nullptr, nullptr);
}

Result<> CountRun() {
  // A variable that cannot be read counts as 0, so the first run stores 1, and a stored 4 becomes
  // 5.
  uint32_t Runs = OrEmpty(ReadVariableAs<uint32_t>(u"Runs", ProbeGuid)) + 1;
  TRY(WriteVariable(u"Runs", ProbeGuid, LastingVariable, BytesOf(Runs)));
  return Say(ProbeText::Runs, Runs);
}

// In the order in which the Shell numbers them.
Result<Vector<File>> OpenVolumes() {
  Vector<EFI_HANDLE> Handles = TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid));
  auto PathText = [](EFI_HANDLE Handle) { return OrEmpty(DevicePathToText(OrEmpty(DevicePathOf(Handle)))); };
  std::ranges::sort(Handles, [&](auto Left, auto Right) { return PathText(Left).View() < PathText(Right).View(); });
  Vector<File> Roots;
  for (EFI_HANDLE Handle : Handles) TRY(Roots.Append(TRY(File::OpenRoot(Handle))));
  return Roots;
}

Result<> UseVolumes(bool Tidy) {
  Vector<File> Roots = TRY(OpenVolumes());
  for (size_t Number = 0; Number < Roots.size(); ++Number) {
    auto Name = Roots[Number].Open(u"NAME.TXT", EFI_FILE_MODE_READ);
    // A volume without the file is passed over but keeps its number: with files on the first and
    // third, the lines say 0 and 2.
    if (!Name) continue;
    Bytes Content = TRY(Name->ReadAll());
    TRY(Say(ProbeText::VolumeLine, Number, AsciiView{reinterpret_cast<const char*>(Content.data()), Content.size()}));
  }
  if (Tidy) TRY(TRY(Roots[0].Open(u"old.txt", ReadWrite)).Delete());
  // CREATE opens what is already there, so a later run goes through the same folder and file and
  // writes the same seven bytes from the start.
  File Folder = TRY(Roots[0].Open(u"made", ReadWrite | EFI_FILE_MODE_CREATE, EFI_FILE_DIRECTORY));
  return TRY(Folder.Open(u"By the probe.txt", ReadWrite | EFI_FILE_MODE_CREATE)).Write(BytesOf(AsciiView{"written"}));
}

// Changes only the zone of the current time, then reads the clock again, so the result is what the
// firmware kept and not what was asked. The zone is in minutes, and -60 is one hour ahead of UTC.
Result<int16_t> KeepTimeZone(int16_t Zone) {
  EFI_TIME Time;
  TRY(RuntimeServices->GetTime(&Time, nullptr));
  Time.TimeZone = Zone;
  TRY(RuntimeServices->SetTime(&Time));
  TRY(RuntimeServices->GetTime(&Time, nullptr));
  return Time.TimeZone;
}

Result<int> CountStopsOfTwoDisconnections() {
  // Static, so that Start and Stop need no captures and can become plain function pointers in the
  // binding.
  static constinit int Stops = 0;
  auto Start = [](auto*, EFI_HANDLE Controller, auto...) {
    void* Interface = nullptr;
    // Opening by driver is what records this image as the controller's manager; without it a
    // disconnection would find nothing to stop.
    return BootServices->OpenProtocol(Controller, &ProbeGuid, &Interface, ThisImage, Controller,
                                      EFI_OPEN_PROTOCOL_BY_DRIVER);
  };
  auto Stop = [](auto*, EFI_HANDLE Controller, auto...) {
    ++Stops;
    return BootServices->CloseProtocol(Controller, &ProbeGuid, ThisImage, Controller);
  };
  EFI_DRIVER_BINDING_PROTOCOL Binding{Always<EFI_SUCCESS>, Start, Stop, 1, ThisImage, ThisImage};
  auto Driver = TRY(InstalledProtocol::Install<EFI_DRIVER_BINDING_PROTOCOL>(ThisImage, &Binding));
  auto Controller = TRY(InstalledProtocol::Install(nullptr, ProbeGuid, &Stops));
  TRY(BootServices->ConnectController(Controller.Handle(), nullptr, nullptr, false));
  TRY(BootServices->DisconnectController(Controller.Handle(), ThisImage, nullptr));
  // Stop has closed the protocol by now, so the count shows whether the firmware calls it for a
  // driver that no longer manages the controller.
  TRY(BootServices->DisconnectController(Controller.Handle(), ThisImage, nullptr));
  return Stops;
}

Result<> ReportKeys() {
  auto* Input = TRY(HandleProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(SystemTable->ConsoleInHandle));
  for (EFI_KEY_DATA Data{}; Data.Key.ScanCode != SCAN_ESC;) {
    TRY(WaitFor(Input->WaitForKeyEx));
    if (Failed(Input->ReadKeyStrokeEx(Input, &Data))) continue;
    // Drops the marker bit, so right Shift, 0x80000001, is reported as 1.
    uint32_t Shift = Data.KeyState.KeyShiftState & ~EFI_SHIFT_STATE_VALID;
    TRY(Say(ProbeText::KeyLine, Data.Key.ScanCode, Data.Key.UnicodeChar, Shift));
  }
  return {};
}

}  // namespace

EFI_STATUS ImageMain() {
  ++Entries;
  auto* Self = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage));
  String Options = TRY(TextFromBytes(BytesAt(Self->LoadOptions, Self->LoadOptionsSize)));
  bool IsCopy = Options.empty();
  auto Messages = TRY(RegisteredMessages::Register(ProbeText::Messages, IsCopy ? CopyGuid : ProbeGuid));
  // The copy runs to its end here, so its greeting, number 2, is printed before number 1.
  if (!IsCopy) TRY(StartCopy(*Self));
  TRY(Say(ProbeText::Greeting, IsCopy ? 2 : 1, Entries, Options));
  if (IsCopy) return EFI_SUCCESS;

  TRY(CountRun());
  TRY(UseVolumes(Options.View().contains(u"tidy")));
  if (Options.View().contains(u"quirks"))
    TRY(Say(ProbeText::Quirks, TRY(KeepTimeZone(-60)), TRY(CountStopsOfTwoDisconnections())));
  if (Options.View().contains(u"keys")) TRY(ReportKeys());
  return Options.View().contains(u"fail") ? EFI_ABORTED : EFI_SUCCESS;
}

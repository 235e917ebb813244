// The queue of keys, and those who asked to hear of them.
#include "firmware/host/console/keyboard.h"

#include "firmware/host/device.h"
#include "platform/base/protocol.h"
#include "platform/base/string.h"

namespace {

// A state of zero in the pattern stands for any.
bool Matches(const EFI_KEY_DATA& Pattern, const EFI_KEY_DATA& Key) {
  auto [Shift, Toggle] = Pattern.KeyState;
  return Pattern.Key == Key.Key && (Shift == 0 || Shift == Key.KeyState.KeyShiftState) &&
         (Toggle == 0 || Toggle == Key.KeyState.KeyToggleState);
}

}  // namespace

Keyboard::Keyboard()
    : EFI_SIMPLE_TEXT_INPUT_PROTOCOL{Thunk<&Keyboard::Reset>, Thunk<&Keyboard::ReadKeyStroke>, nullptr},
      EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL{
          Thunk<&Keyboard::Reset>, Thunk<&Keyboard::ReadKeyStrokeEx>, nullptr,
          Always<EFI_UNSUPPORTED>, Keyboard::RegisterKeyNotify,       Thunk<&Keyboard::UnregisterKeyNotify>} {
  // Bases are built before members, so the protocol tables start with null events and get them
  // here.
  WaitForKey = KeyEvent.Get();
  WaitForKeyEx = ExtendedKeyEvent.Get();
}

Event Keyboard::CreateKeyEvent() {
  auto SignalIfKey = [](EFI_EVENT Awaited, void* Context) {
    // Checking the event can itself bring a key in, since OfferKey may refill the queue or press a
    // typed key.
    if (static_cast<Keyboard*>(Context)->OfferKey()) BootServices->SignalEvent(Awaited);
  };
  return OrEmpty(Event::Create(EVT_NOTIFY_WAIT, TPL_NOTIFY, SignalIfKey, this));
}

void Keyboard::Press(const EFI_KEY_DATA& Key) {
  // Holds back event notifications of this level and below while the queue changes and the
  // functions run.
  RaisedTpl Notifying{TPL_NOTIFY};
  Pressed.push_back(Key);
  std::vector<EFI_KEY_NOTIFY_FUNCTION> Functions;  // one of them may change the list
  for (const NOTIFICATION& Notification : Notifications)
    if (Matches(Notification.Key, Key)) Functions.push_back(Notification.Function);
  for (auto Function : Functions) {
    // Each function gets its own copy, so none can change what the next one sees.
    EFI_KEY_DATA Copy = Key;
    Function(&Copy);
  }
}

void Keyboard::Type(std::string_view Text) {
  KeyDecoder Decoder;
  for (const auto& Key : Decoder.Feed(Text)) Type(Key);
  // Text that ends in an escape character still gives the Escape key.
  for (const auto& Key : Decoder.Finish()) Type(Key);
}

void Keyboard::PressEarly(const EFI_KEY_DATA& Key) {
  if (HasKeysToType() && Matches(Key, Script.front())) PressNext();
}

void Keyboard::PressNext() {
  EFI_KEY_DATA Key = Script.front();
  // The key leaves Script before Press calls any function; otherwise a function that reads keys
  // could have it pressed twice.
  Script.pop_front();
  Press(Key);
}

bool Keyboard::OfferKey() {
  // Refill may fill either queue. A key it presses is ready at once, and one it types is moved by
  // the next step, which takes a single key so that the others keep waiting.
  if (Pressed.empty() && Script.empty() && Refill) Refill();
  if (Pressed.empty() && !Script.empty()) PressNext();
  if (Pressed.empty()) Host::NoteNoKey();
  return !Pressed.empty();
}

EFI_STATUS Keyboard::Reset(bool) {
  // Keys in Script stay, as they have not been pressed yet.
  Pressed.clear();
  return EFI_SUCCESS;
}

EFI_STATUS Keyboard::ReadKeyStrokeEx(EFI_KEY_DATA* Key) {
  if (!Key) return EFI_INVALID_PARAMETER;
  *Key = CharacterKey(CHAR_NULL);
  if (!OfferKey()) return EFI_NOT_READY;
  *Key = Pressed.front();
  Pressed.pop_front();
  // Both read calls come through here, so each key read is reported once, after it has left the
  // queue.
  if (OnRead) OnRead(*Key);
  return EFI_SUCCESS;
}

// This form has no shift state, so a letter with the control key comes as its control character.
EFI_STATUS Keyboard::ReadKeyStroke(EFI_INPUT_KEY* Key) {
  if (!Key) return EFI_INVALID_PARAMETER;
  EFI_KEY_DATA Extended;
  TRY(ReadKeyStrokeEx(&Extended));
  *Key = Extended.Key;
  bool Control = Extended.KeyState.KeyShiftState & (EFI_LEFT_CONTROL_PRESSED | EFI_RIGHT_CONTROL_PRESSED);
  char16_t Letter = ToLower(Key->UnicodeChar);
  // For Ctrl-C, 'c' - 'a' + 1 is 3.
  if (Control && Letter >= u'a' && Letter <= u'z') Key->UnicodeChar = Letter - u'a' + 1;
  return EFI_SUCCESS;
}

// Static and entered without a Thunk, so that the return address is that of the code that
// registers, which the notification records as its caller.
EFI_STATUS Keyboard::RegisterKeyNotify(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, const EFI_KEY_DATA* Key,
                                       EFI_KEY_NOTIFY_FUNCTION Function, void** Handle) {
  if (!This || !Key || !Function || !Handle) return EFI_INVALID_PARAMETER;
  if (Host::FaultStrikes(Host::FAULT::Allocation)) return EFI_OUT_OF_RESOURCES;
  *Handle = &static_cast<Keyboard*>(This)->Notifications.emplace_back(__builtin_return_address(0), *Key, Function);
  return EFI_SUCCESS;
}

EFI_STATUS Keyboard::UnregisterKeyNotify(void* Handle) {
  // The handle is the address of a list element, which std::list does not move. It is only
  // compared, so an unknown one is refused without being read.
  size_t Removed = Notifications.remove_if([&](const NOTIFICATION& Notification) { return &Notification == Handle; });
  return Removed ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

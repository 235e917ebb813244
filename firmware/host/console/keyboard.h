// The keyboard: simple text input and its extended form, with key notifications (UEFI 2.10, 12.2 and 12.3).
#pragma once

#include <deque>
#include <functional>
#include <list>

#include "firmware/host/console/key_decoder.h"
#include "firmware/host/ledger.h"
#include "platform/base/event.h"

class Keyboard : public EFI_SIMPLE_TEXT_INPUT_PROTOCOL, public EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL {
 public:
  Keyboard();
  Keyboard(const Keyboard&) = delete;

  // The key goes down now, whatever the firmware is doing, and its notifications are called.
  void Press(const EFI_KEY_DATA& Key);

  // Keys for later: each is pressed when the firmware asks for one and has none, as a patient user would type.
  void Type(const EFI_KEY_DATA& Key) { Script.push_back(Key); }
  void Type(std::string_view Text);
  bool HasKeysToType() const { return !Script.empty(); }

  // Presses the next key to type if it is this one.
  void PressEarly(const EFI_KEY_DATA& Key);

  // May press or type keys when the firmware asks for one and there is none.
  std::function<void()> Refill;

  // Hears of each key that the firmware reads.
  std::function<void(const EFI_KEY_DATA& Key)> OnRead;

 private:
  struct NOTIFICATION : Host::Holding {
    NOTIFICATION(const void* Caller, const EFI_KEY_DATA& Key, EFI_KEY_NOTIFY_FUNCTION Function)
        : Holding(Caller), Key(Key), Function(Function) {}
    std::string Describe() const override { return "a key notification"; }

    EFI_KEY_DATA Key;
    EFI_KEY_NOTIFY_FUNCTION Function;
  };

  EFI_STATUS Reset(bool ExtendedVerification);
  EFI_STATUS ReadKeyStroke(EFI_INPUT_KEY* Key);
  EFI_STATUS ReadKeyStrokeEx(EFI_KEY_DATA* Key);
  static EFI_STATUS RegisterKeyNotify(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, const EFI_KEY_DATA* Key,
                                      EFI_KEY_NOTIFY_FUNCTION Function, void** Handle);
  EFI_STATUS UnregisterKeyNotify(void* Handle);

  bool OfferKey();
  void PressNext();
  Event CreateKeyEvent();

  std::deque<EFI_KEY_DATA> Script;
  std::deque<EFI_KEY_DATA> Pressed;
  std::list<NOTIFICATION> Notifications;
  Event KeyEvent = CreateKeyEvent();
  Event ExtendedKeyEvent = CreateKeyEvent();
};

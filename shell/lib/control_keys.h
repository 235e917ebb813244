// For a command that gives Ctrl-C and Ctrl-S a meaning of its own.
#pragma once

// While one exists, they are keys like any other: they neither break the command nor pause its output.
class ControlKeyClaim {
 public:
  ControlKeyClaim() : WasHeld(Held) { Held = true; }
  ControlKeyClaim(const ControlKeyClaim&) = delete;
  ~ControlKeyClaim() { Held = WasHeld; }

  static bool IsHeld() { return Held; }

 private:
  static inline constinit volatile bool Held = false;  // read by a key notification
  bool WasHeld;
};

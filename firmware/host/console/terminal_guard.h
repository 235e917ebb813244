// Takes the terminal over while the machine runs, and puts it back on every way out of the process.
#pragma once

// Keys arrive one by one and unechoed, Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z among them. Ctrl-\ is the way out, which the
// console takes as a power-off. There is one at a time, and it does nothing to a standard stream that is no terminal.
class TerminalGuard {
 public:
  TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  ~TerminalGuard();

  // Whether Ctrl-\ was typed, or the process was sent the signal that it makes.
  bool QuitAsked() const;
};

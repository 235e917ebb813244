// The console on the process's standard input and output, each of which may be a terminal or a plain stream.
#pragma once

#include <memory>

#include "firmware/host/console/console.h"
#include "firmware/host/console/terminal_guard.h"
#include "platform/image/input_end.h"

class StandardConsole : public Host::Device {
 public:
  StandardConsole();
  ~StandardConsole() override;

  void BeforeSleep(Host::SLEEP& Sleep) override;
  void AfterSleep(const Host::SLEEP& Sleep) override;
  void OnKeyWait(bool Timed) override;

 private:
  void Tick();
  bool WantsInput() const { return !InputEnded && !Inner.Keys.HasKeysToType(); }
  void ReadInput();
  void Deliver(const std::vector<EFI_KEY_DATA>& Keys);

  TerminalGuard Guard;
  const bool InputIsTerminal;
  bool InputEnded = false;
  PromptWatch Prompt;
  KeyDecoder Decoder;
  std::unique_ptr<Display> Shown;
  Console Inner;
  Event Ticker;
};

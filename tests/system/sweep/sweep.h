// The harness that sweeps a whole use of an image with faults. A use is ordinary test code, some of it in steps:
//
//   Sweep(/*Stride=*/7, [&] {
//     Call("start", [&] { return BootServices->StartImage(Image, nullptr, nullptr); });
//     ...
//   });
//
// It is first rehearsed, to learn what each step answers and stores. Then it runs again, and at every allocation, file
// write and variable write within a step the process forks two rounds: one in which that operation fails, and one in
// which all later ones of its kind fail too. A round finishes the step, leaves the application, unloads the drivers,
// and holds the firmware to these promises:
//
//   - it does not crash, hang or break a rule of the machine;
//   - a step that reports success has answered and stored just what it did in the rehearsal;
//   - each file and lasting variable that was there before the step is as it was, or as the step should leave it;
//   - in the end no more is held than after the rehearsal, by the stand-ins and by drivers that stay loaded too.
//
// Unless told otherwise it takes every third write and every Stride-th allocation. With SWEEP_SHARE=K/N in the
// environment it takes the K-th of every N operations, counted from 0; tools/sweep runs all N shares.
#pragma once

#include <gmock/gmock.h>

#include <map>
#include <optional>

#include "firmware/host/network/simulated_wire.h"
#include "tests/fixture/forms.h"

class SweepTest : public MachineTest {
 protected:
  using Store = std::map<std::string, std::string>;  // contents by name
  using Answer = std::optional<std::string>;         // none from a step that reported a failure

  // The use starts on a fresh machine with the stand-ins and a card, whose neighbour answers ARP, ping and DHCP.
  void Sweep(uint64_t Stride, const std::function<void()>& Use);

  // Faults strike in Work, and not in Observe.
  void Step(const std::string& Name, const std::function<void()>& Work, const std::function<Answer()>& Observe);
  // A step that answers with a status alone.
  void Call(const std::string& Name, const std::function<EFI_STATUS()>& Work);
  // A step that reports success by coming to the same screen, or the same end, as in the rehearsal.
  void Show(const std::string& Name,
            const std::function<void()>& Work);  // A step that reports neither success nor failure.
  void Attempt(const std::string& Name, const std::function<void()>& Work);

  // For the Observe of a step that has no other way to report a failure than to show something else.
  Answer IfAsRehearsed(const std::string& Shown) const;

  // Steps in a form. Only the key that hands the matter to the form's driver meets faults.
  void OpenForms();
  void Select(const std::string& Row);
  void Set(const std::string& Row, const std::string& Text);
  void Back();

  // Adds what else a step may change, and must not leave half done.
  virtual void Inspect(Store&) {}
  // After a single fault: shows that the firmware is still of use.
  virtual void Recover() {}
  // One attempt to end the application that waits for a key.
  virtual void TryToLeave();

  std::shared_ptr<SimulatedWire> Cable;
  EFI_HANDLE Card = nullptr;
  FormUser User{*this};

 private:
  struct STEP {
    std::string Name;
    Store Before;
    Answer Answered;
    Store After;
  };
  struct ROUND {
    FAULT Kind;
    FAULT_SPAN Span;
  };

  void Play(const std::function<void()>& Use);
  void WithFaults(const std::function<void()>& Work);
  bool Strikes(FAULT Kind);
  bool ForkRound(ROUND Wanted);
  [[noreturn]] void FinishRound(const Answer& Answered);
  void TakeDown();
  Store TakeStock();
  void ExpectOldThingsWhole(const Store& Now);

  bool Rehearsing = true;
  std::vector<STEP> Steps;
  size_t Current = 0;
  size_t MostHeld = 0;
  uint64_t FirstHolding = 0;
  std::vector<EFI_HANDLE> FirstImages;

  uint64_t AllocationStride = 1;
  std::map<FAULT, uint64_t> Operations;
  std::map<FAULT, uint64_t> Rounds;
  std::map<std::string, size_t> FailedRounds;  // by step
  std::optional<ROUND> Round;                  // in a forked process
};

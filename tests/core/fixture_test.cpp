// The fixture: keys and the screen, time, hangs, violations, leaks and sweeps.
#include "platform/base/event.h"
#include "platform/base/format.h"
#include "tests/core/watched_test.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;

using Fixture = WatchedTest;

// Echoes keys until 'q', and counts seconds; by WaitForEvent or by polling.
EFI_STATUS EchoAndCount(bool Polls) {
  Event Clock = TRY(Event::Create(EVT_TIMER));
  TRY(Clock.SetTimer(TimerPeriodic, TicksPerSecond));
  // Key starts zeroed so that the loop is entered, and it is tested only after the echo, so 'q' is
  // printed too before the function returns.
  for (EFI_INPUT_KEY Key{}; Key.UnicodeChar != u'q';) {
    const EFI_EVENT Awaited[] = {Clock.Get(), SystemTable->ConIn->WaitForKey};
    size_t Index = 1;
    if (!Polls) TRY(BootServices->WaitForEvent(2, Awaited, &Index));
    // WaitForEvent clears the signal of the event it reports, so after a wait the tick shows in
    // Index alone and a second check of Clock would miss it. When polling, Check has to find the
    // tick and clear it.
    if (Polls ? Clock.Check() : Index == 0) PrintToConsole(".");
    if (!Failed(SystemTable->ConIn->ReadKeyStroke(SystemTable->ConIn, &Key))) PrintToConsole("%c", Key.UnicodeChar);
  }
  return EFI_END_OF_FILE;
}

TEST_F(Fixture, StepsAnApplicationFromKeyToKey) {
  for (bool Polls : {false, true}) {
    StartAfresh();
    Start([=] { return EchoAndCount(Polls); });
    Type("ab");
    EXPECT_TRUE(IsWaiting());
    EXPECT_EQ(ScreenText(), "ab");
    // Ticks fall at 1, 2 and 3 seconds, hence three dots; the odd half second keeps the end of the
    // step away from a tick.
    AdvanceTime(3500ms);
    Type("c");
    EXPECT_EQ(ScreenText(), "ab...c");
    Type("q");
    EXPECT_FALSE(IsWaiting());
    EXPECT_EQ(Finish(), EFI_END_OF_FILE);
  }
}

TEST_F(Fixture, ALoopOnTheKeyEventPausesWhereTheTestMayCallServices) {
  Start([] {
    while (Failed(BootServices->CheckEvent(SystemTable->ConIn->WaitForKey))) continue;
    return EFI_SUCCESS;
  });
  ASSERT_TRUE(IsWaiting());
  // The test makes this call while the application is paused inside its loop. Raising to the level
  // already in force changes nothing, so no restore has to follow.
  EXPECT_EQ(BootServices->RaiseTPL(TPL_APPLICATION), TPL_APPLICATION);
  Type({SCAN_UP});
  EXPECT_OK(Finish());
}

TEST_F(Fixture, PollingLoopsReachTheirTimeOut) {
  // Nothing here calls AdvanceTime, so the polling itself has to bring the clock to the timer.
  Event Timeout = *Event::After(120 * TicksPerSecond);
  while (!Timeout.Check()) continue;
  EXPECT_EQ(Host::Uptime() / 1s, 120);

  bool Done = false;
  // This is set at 120 seconds and so due at 122. The loop below checks no event; raising and
  // restoring the priority is all that lets time pass and the callback run.
  After(2s, [&] { Done = true; });
  while (!Done) RaisedTpl Briefly{TPL_CALLBACK};
  EXPECT_EQ(Host::Uptime() / 1s, 122);
}

TEST_F(Fixture, HangsAndViolationsHaltTheMachine) {
  struct CASE {
    const char* Complaint;
    std::function<void()> Misdeed;
  };
  // The numbers in the complaints are the values of the levels: TPL_CALLBACK is 8, TPL_NOTIFY 16
  // and TPL_HIGH_LEVEL 31.
  const CASE Cases[] = {
      {"nothing can signal", [] { Ignore(WaitFor(Event::Create()->Get())); }},
      {"its time is up",
       [] {
         while (true) BootServices->Stall(1'000'000);
       }},
      {"FreePool of what is not",
       [] {
         void* Block = *AllocatePool(8);
         FreePool(Block);
         FreePool(Block);
       }},
      {"FreePool of what is not", [] { FreePool(static_cast<char*>(*AllocatePool(200)) + 128); }},
      {"FreePages of pages that are not", [] { BootServices->FreePages(Host::PhysicalMemoryStart, 1); }},
      {"SignalEvent of an event that is closed",
       [] {
         // The temporary Event dies at the end of this statement and closes its handle, which
         // leaves Closed dangling on purpose.
         EFI_EVENT Closed = Event::Create()->Get();
         BootServices->SignalEvent(Closed);
       }},
      {"RaiseTPL at task priority 16 cannot go to 8", [] { RaisedTpl High{TPL_NOTIFY}, Low{TPL_CALLBACK}; }},
      {"AllocatePool at task priority 31",
       [] {
         RaisedTpl High{TPL_HIGH_LEVEL};
         Ignore(AllocatePool(1));
       }},
      {"an image returned at task priority 16",
       [this] { BootServices->StartImage(LoadImage("Puppet", "stay raised"), nullptr, nullptr); }},
      {"stray access at address 0x12340", [] { *reinterpret_cast<volatile int*>(0x12340) = 1; }},
  };
  for (const CASE& Case : Cases) {
    StartAfresh();
    Start([&] { return Case.Misdeed(), EFI_SUCCESS; });
    EXPECT_THAT(TakeComplaints(), HasSubstr(Case.Complaint));
    EXPECT_EQ(Machine().State().Kind, Host::RUN_STATE::Halted) << Case.Complaint;
  }
}

TEST_F(Fixture, AnApplicationThatNeverEndsFailsFinish) {
  Start([] { return EchoAndCount(false); });
  Finish();
  EXPECT_THAT(TakeComplaints(), HasSubstr("waits for a key"));
}

TEST_F(Fixture, ReportsWhatAnImageLeftBehind) {
  EXPECT_OK(RunImage("Puppet", "leak"));
  // The leaked timer has a period of one second, so it would print twice in this time if it had
  // outlived its image.
  AdvanceTime(2s);
  EXPECT_EQ(TakeOutput(), "") << "the timer called into the unloaded image";
  CheckLeaks();
  EXPECT_THAT(TakeComplaints(), AllOf(HasSubstr("Puppet: 24 bytes of pool"), HasSubstr("Puppet: a timer event"),
                                      HasSubstr("Puppet: protocol 5C0F1E52-7D0B-4A43-9B57-0E6C1B7A2D94 installed"),
                                      HasSubstr("Puppet: protocol 09576E91-6D3F-11D2-8E39-00A0C969723B open")));
  EXPECT_EQ(Host::ListLeftovers().size(), 5u) << "the fifth is the open folder";
  AllowLeak("Puppet");
}

TEST_F(Fixture, ASweepFindsALeakOnAPathOfFailure) {
  EFI_HANDLE Image = nullptr;
  // Loading belongs to Prepare, so the faults are aimed at the start alone. If the 77-byte
  // allocation fails nothing is lost; if the next one, operation 2, fails, the first block is.
  SweepFaults({.Prepare = [&] { Image = LoadImage("Puppet", "leak on failure"); },
               .Work = [&] { BootServices->StartImage(Image, nullptr, nullptr); }});
  EXPECT_THAT(TakeComplaints(), AllOf(HasSubstr("77 bytes"), HasSubstr("operation 2 failed")));
  AllowLeak("77 bytes");
}

TEST_F(Fixture, ASweepFailsEachOperationOnceAndFromThenOn) {
  std::string Rounds;
  auto AllocateThrice = [&] {
    for (int Count = 0; Count < 3; ++Count) Rounds += AllocatePool(1) ? '+' : '-';
    Rounds += ' ';
  };
  EXPECT_EQ(SweepFaults({.Work = AllocateThrice}), 6u);
  // Three operations make eight rounds. The first three fail one operation each and the fourth
  // meets no fault, which ends that half; the other four do the same with every later operation
  // failing too. The six rounds that were struck are the count returned.
  EXPECT_EQ(Rounds, "-++ +-+ ++- +++ --- +-- ++- +++ ");
}

}  // namespace

// The machine's events, memory, clocks and tables.
#include "firmware/host/core/core.h"
#include "platform/base/event.h"
#include "tests/core/watched_test.h"

namespace {

using Services = WatchedTest;

constexpr EFI_GUID SomeGuid = "0B6E5F0A-3C1D-4E8B-A7F2-91D4C6B8E305"_guid;

// An event that appends its letter to a log.
struct LOGGER {
  // The event gets the address of this object as its context, so a LOGGER must stay where it is
  // while its event is open.
  LOGGER(std::string& Log, char Letter, EFI_TPL Tpl, const EFI_GUID* Group = nullptr) : Log(Log), Letter(Letter) {
    auto Notify = [](EFI_EVENT, void* Self) { static_cast<LOGGER*>(Self)->Log += static_cast<LOGGER*>(Self)->Letter; };
    EFI_EVENT Created = nullptr;
    EXPECT_OK(BootServices->CreateEventEx(EVT_TIMER | EVT_NOTIFY_SIGNAL, Tpl, Notify, this, Group, &Created));
    Handle = Created;
  }
  // Closing also drops a notification that is still queued, as the 'x' below relies on.
  ~LOGGER() { BootServices->CloseEvent(Handle); }

  std::string& Log;
  char Letter;
  EFI_EVENT Handle;
};

TEST_F(Services, NotificationsRunOnceByPriorityAndThenInOrder) {
  std::string Log;
  LOGGER First{Log, 'a', TPL_CALLBACK}, Second{Log, 'b', TPL_CALLBACK}, Urgent{Log, 'U', TPL_NOTIFY};
  {
    RaisedTpl Callback{TPL_CALLBACK};
    {
      RaisedTpl Notify{TPL_NOTIFY};
      // Declared after Notify, it is destroyed before the priority drops, so its queued
      // notification never runs.
      LOGGER Closed{Log, 'x', TPL_CALLBACK};
      // Second is signalled again while its notification is still pending, which adds nothing: it
      // keeps its first place and runs once.
      for (LOGGER* Logger : {&Second, &Closed, &First, &Second, &Urgent}) BootServices->SignalEvent(Logger->Handle);
      EXPECT_EQ(Log, "");
    }
    // Dropping from 16 to 8 releases only what waits above 8, so the callbacks are still held
    // back.
    EXPECT_EQ(Log, "U");
    // Waiting is allowed at TPL_APPLICATION only, and the priority is still TPL_CALLBACK here.
    EXPECT_EQ(WaitFor(Event::After(1)->Get()).Status(), EFI_UNSUPPORTED);
  }
  // Back at application level the callbacks run in the order of their signals, b before a.
  EXPECT_EQ(Log, "Uba");
  // An event that notifies on signal cannot be polled.
  EXPECT_EQ(BootServices->CheckEvent(First.Handle), EFI_INVALID_PARAMETER);
}

TEST_F(Services, TimersFireWhenDueUntilCancelled) {
  std::string Log;
  LOGGER Periodic{Log, 'p', TPL_CALLBACK}, Once{Log, 'O', TPL_CALLBACK};
  BootServices->SetTimer(Periodic.Handle, TimerPeriodic, TicksPerSecond);
  BootServices->SetTimer(Once.Handle, TimerRelative, 1);
  // This replaces the setting above, which would have fired after a single tick.
  BootServices->SetTimer(Once.Handle, TimerRelative, 2500 * TicksPerMillisecond);
  AdvanceTime(3999ms);
  // The periodic timer fires at 1, 2 and 3 seconds and the other at 2.5; the step ends just short
  // of the fourth second.
  EXPECT_EQ(Log, "ppOp");
  BootServices->SetTimer(Periodic.Handle, TimerCancel, 0);
  // Added to the present time, this would wrap round to a moment in the past and fire at once if
  // the sum were not limited.
  BootServices->SetTimer(Once.Handle, TimerRelative, UINT64_MAX);
  AdvanceTime(24h);
  EXPECT_EQ(Log, "ppOp");
}

TEST(RealClock, AWaitSleepsUntilItsTimer) {
  TestMachine Real{{.Volumes = 0, .VirtualClock = false}};
  Event Late = *Event::After(3600 * TicksPerSecond), Soon = *Event::After(TicksPerMillisecond);
  // The timer that is an hour away is listed first, so a wait that heeded only the first event
  // would not end in time.
  const EFI_EVENT Both[] = {Late.Get(), Soon.Get()};
  size_t Index = 0;
  EXPECT_OK(BootServices->WaitForEvent(2, Both, &Index));
  EXPECT_EQ(Index, 1u);
}

TEST_F(Services, ConfigurationTablesSignalTheirGroupAndKeepTheChecksum) {
  std::string Log;
  LOGGER First{Log, 'a', TPL_CALLBACK, &SomeGuid}, Second{Log, 'b', TPL_CALLBACK, &SomeGuid};
  int Old = 0, New = 0;
  for (void* Table : {&Old, &New}) EXPECT_OK(BootServices->InstallConfigurationTable(&SomeGuid, Table));
  EXPECT_EQ(FindConfigurationTable(SomeGuid), &New);
  // Adding the table and replacing it each signal the group, and both members hear it each time.
  EXPECT_EQ(Log, "abab");

  EFI_SYSTEM_TABLE Copy;
  CopyBytes(WritableBytesOf(Copy), BytesOf(*SystemTable));
  // The checksum is computed with its own field at zero. This is done on a copy, as the live table
  // must stay intact.
  Copy.Hdr.CRC32 = 0;
  EXPECT_EQ(Host::Crc32(BytesOf(Copy)), SystemTable->Hdr.CRC32);
  // The usual check input for CRC-32 shows that Crc32 is the standard variant, which the
  // comparison above could not.
  EXPECT_EQ(Host::Crc32(BytesAt("123456789", 9)), 0xCBF43926);

  // A null table removes the entry, so a second removal finds nothing.
  EXPECT_OK(BootServices->InstallConfigurationTable(&SomeGuid, nullptr));
  EXPECT_EQ(BootServices->InstallConfigurationTable(&SomeGuid, nullptr), EFI_NOT_FOUND);
}

// As "type:pages" for each range, from the lowest address on.
std::string MemoryMap() {
  size_t Stride = 0;
  Bytes Map = *FetchSized([&](size_t* Size, void* Buffer) {
    return BootServices->GetMemoryMap(Size, static_cast<EFI_MEMORY_DESCRIPTOR*>(Buffer), nullptr, &Stride, nullptr);
  });
  std::string Text;
  EFI_PHYSICAL_ADDRESS Next = Host::PhysicalMemoryStart;
  // The firmware states the size of its descriptors, which may exceed the size of the structure,
  // so the steps go by Stride.
  for (size_t Offset = 0; Offset < Map.size(); Offset += Stride) {
    auto Range = *ReadAt<EFI_MEMORY_DESCRIPTOR>(Map, Offset);
    // Each range has to begin where the last one ended; with the check after the loop this proves
    // that the map has no gap or overlap.
    EXPECT_EQ(Range.PhysicalStart, Next);
    Next += Range.NumberOfPages * EFI_PAGE_SIZE;
    Text += std::to_string(Range.Type) + ":" + std::to_string(Range.NumberOfPages) + " ";
  }
  EXPECT_EQ(Next, Host::PhysicalMemoryStart + Host::PhysicalMemorySize);
  return Text;
}

TEST_F(Services, PagesGoWhereTheyAreAskedForAndShowInTheMap) {
  auto Page = [](size_t Number) { return Host::PhysicalMemoryStart + Number * EFI_PAGE_SIZE; };
  // Address is both the request and the answer, so the parameter is a copy that the service may
  // overwrite.
  auto Allocate = [](EFI_ALLOCATE_TYPE How, size_t Pages, EFI_PHYSICAL_ADDRESS Address) -> Result<uint64_t> {
    TRY(BootServices->AllocatePages(How, EfiLoaderData, Pages, &Address));
    return Address;
  };
  const std::string Before = MemoryMap();
  EXPECT_EQ(OrEmpty(Allocate(AllocateAddress, 4, Page(4))), Page(4));
  // Pages 3 and 4 are wanted, but page 4 belongs to the block above.
  EXPECT_EQ(Allocate(AllocateAddress, 2, Page(3)).Status(), EFI_NOT_FOUND);
  // This is the last page of the address space, where the end of the range wraps to 0.
  EXPECT_EQ(Allocate(AllocateAddress, 1, UINT64_MAX - 4095).Status(), EFI_NOT_FOUND);
  // The limit is the last byte that may be used. It cuts page 9 short by a byte and pages 4 to 7
  // are taken, so the highest pair that fits is 2 and 3.
  EXPECT_EQ(OrEmpty(Allocate(AllocateMaxAddress, 2, Page(10) - 2)), Page(2));
  // Pages 2 to 7 are in use now, so only 0 and 1 are free below the limit.
  EXPECT_EQ(Allocate(AllocateMaxAddress, 3, Page(8)).Status(), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Allocate(AllocateAnyPages, SIZE_MAX, 0).Status(), EFI_OUT_OF_RESOURCES);
  EXPECT_OK(BootServices->FreePages(Page(5), 1));
  // Type 7 is free memory and 2 is EfiLoaderData. Pages 2 to 4 show as one range although they
  // come from two allocations, page 5 is the hole just made, and 6 and 7 follow.
  EXPECT_THAT(MemoryMap(), testing::StartsWith("7:2 2:3 7:1 2:2 7:"));
  for (auto [First, Pages] : {std::pair{2, 2}, {4, 1}, {6, 2}}) EXPECT_OK(BootServices->FreePages(Page(First), Pages));
  EXPECT_EQ(MemoryMap(), Before);
  EXPECT_EQ(AllocatePool(SIZE_MAX - 8).Status(), EFI_OUT_OF_RESOURCES);
}

TEST_F(Services, TheCalendarRunsOnFromWhereItIsSet) {
  EFI_TIME Time{2028, 2, 28, 23, 59, 58, 0, 0, -120, EFI_TIME_IN_DAYLIGHT};
  EXPECT_OK(RuntimeServices->SetTime(&Time));
  // These are, in turn, a 29 February outside a leap year, a year before 1900, a month 13, an hour
  // 24 and a time zone beyond 1440 minutes.
  for (EFI_TIME Bad :
       {EFI_TIME{2027, 2, 29}, {1899, 1, 1}, {2027, 13, 1}, {2027, 1, 1, 24}, {2027, 1, 1, 0, 0, 0, 0, 0, 1441}})
    EXPECT_EQ(RuntimeServices->SetTime(&Bad), EFI_INVALID_PARAMETER);
  AdvanceTime(3500ms);
  EXPECT_OK(RuntimeServices->GetTime(&Time, nullptr));
  // The refused settings must not have touched the clock: 23:59:58 and 3.5 seconds give
  // 00:00:01.5, on the 29th as 2028 is a leap year. Zone and daylight come back as they were set.
  EXPECT_TRUE(
      EqualBytes(BytesOf(Time), BytesOf(EFI_TIME{2028, 2, 29, 0, 0, 1, 0, 500'000'000, -120, EFI_TIME_IN_DAYLIGHT})));
}

TEST_F(Services, TheWatchdogResetsTheMachineUnlessTurnedOff) {
  Start([] {
    // The 0 cancels the 5 seconds just set, so the first stall of 10 seconds passes unharmed.
    for (size_t Seconds : {5, 0}) BootServices->SetWatchdogTimer(Seconds, 0, 0, nullptr);
    BootServices->Stall(10'000'000);
    BootServices->SetWatchdogTimer(5, 0, 0, nullptr);
    // The watchdog strikes 5 seconds into this stall, hence the uptime of 10 + 5 seconds.
    return BootServices->Stall(10'000'000);
  });
  EXPECT_TRUE(WasReset());
  EXPECT_EQ(Finish(), EFI_TIMEOUT);
  EXPECT_EQ(Host::Uptime(), 15s);

  Reboot();
  BootServices->SetWatchdogTimer(5, 0, 0, nullptr);
  AdvanceTime(6s);
  EXPECT_TRUE(WasReset()) << "also while no application runs";
}

}  // namespace

// The Basic commands that are not about files: set, parse, load, reset, date, time and timezone.
#include "firmware/host/text.h"
#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/uefi/driver_model.h"
#include "platform/uefi/image.h"
#include "tests/fixture/shell_test.h"

using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

using Cases = std::initializer_list<std::pair<std::string, std::string>>;

class BasicCommands : public ShellTest {
 protected:
  void ExpectOutputs(Cases Table, SHELL_STATUS Status = SHELL_SUCCESS) {
    for (auto& [Line, Output] : Table) {
      EXPECT_EQ(Run(Line), Output) << Line;
      EXPECT_EQ(LastError(), Status) << Line;
    }
  }
};

TEST_F(BasicCommands, SetKeepsVariablesAndLeavesLastErrorAlone) {
  ExpectOutputs({{"set kept \"a b\"", ""},
                 {"set -v brief 1", ""},
                 {"set kept", "    kept = a b\n"},
                 {"set Kept", "set: Environment Variable 'Kept' not defined.\n"},
                 {"set cwd x", "set: Unable to set cwd\n"},
                 {"set -d cwd", "set: Environment Variable 'cwd' could not be deleted.\n"},
                 {"set -d", "set: Missing argument for flag - '-d'\n"},
                 {"set -d kept x", "set: Too many arguments.\n"},
                 {"set a b c", "set: Too many arguments.\n"}});
  EXPECT_THAT(Run("set"), HasSubstr("    kept = a b\n   brief = 1\n"));
  Run("set >v all");
  EXPECT_THAT(Variable("all").value(), HasSubstr("brief = 1"));

  StartShell();
  EXPECT_EQ(Variable("brief"), std::nullopt);
  EXPECT_EQ(Variable("kept"), "a b");
  EXPECT_EQ(Run("set -d kept"), "");
  EXPECT_EQ(Variable("kept"), std::nullopt);
}

TEST_F(BasicCommands, ParsePicksAColumnFromFilesAndStreams) {
  const std::string Tables =
      "Row,\"before\"\r\n"
      "ShellCommand,\"one\"\r\nRow,\"a, b\",\"^\"c^^^\"\"\r\nOther,\"x\"\r\nRows,\"d\"\r\n"
      "ShellCommand,\"two\"\r\nRow,\"e\"\r\n\r\nRow,\"behind\"\r\n";
  PutFile("ascii", Tables);
  PutFile("wide", UnicodeFile(Tables));
  PutFolder("folder");
  ExpectOutputs({{"parse ascii Row 2", "a, b\nd\n"},
                 {"parse wide Row 1", "Row\nRows\n"},
                 {"parse wide Row 3", "\"c^\"\n"},
                 {"parse wide Row 9", ""},
                 {"parse wide row 2", ""},
                 {"parse wide Row 2 -i 2", "d\n"},
                 {"parse wide Row 2 -s 2", "e\n"},
                 {"parse wide Row 2 -s 3", ""},
                 {"parse Other 2 < wide", "x\n"},
                 {"parse Other 2 <a ascii", "x\n"},
                 {"date 3/7/2024", ""},
                 {"date -sfo | parse Date 4", "2024\n"},
                 {"date -sfo |a parse Date 2", "07\n"}});
  ExpectOutputs({{"parse Row 2", "parse: Too few arguments.\n"},
                 {"date -sfo | parse wide Row 2", "parse: Too many arguments.\n"},
                 {"parse wide Other 0", "parse: Missing argument for flag - 'Column Index'\n"}},
                SHELL_INVALID_PARAMETER);
  ExpectOutputs({{"parse none Row 2", "parse: Cannot open file - 'none'\n"},
                 {"parse folder Row 2", "parse: 'folder' is not a file.\n"}},
                SHELL_NOT_FOUND);
}

TEST_F(BasicCommands, LoadRefusesWhatIsNoWorkingDriver) {
  PutFile("text.efi", "text");
  PutImage("Puppet", "application.efi");
  PutImage("PuppetDriver", "failing.efi");
  StartShell();
  size_t Images = HandlesWith(EFI_LOADED_IMAGE_PROTOCOL::Guid)->size();
  ExpectOutputs({{"load text.efi", "Image 'FS0:\\text.efi' is not an image.\n"},
                 {"load app*", "Image 'FS0:\\application.efi' is not a driver.\n"},
                 {"load failing.efi", "Image 'FS0:\\failing.efi' error in StartImage: Invalid Parameter\n"}},
                SHELL_DEVICE_ERROR);
  ExpectOutputs({{"load none text.efi", "load: File not found - 'none'\nImage 'FS0:\\text.efi' is not an image.\n"}},
                SHELL_NOT_FOUND);
  EXPECT_EQ(HandlesWith(EFI_LOADED_IMAGE_PROTOCOL::Guid)->size(), Images);
}

TEST_F(BasicCommands, LoadStartsDriversAndConnectsThem) {
  static size_t Connections;
  PutFile("text.efi", "text");
  PutImage("Bramble", "driver.efi");
  StartShell();
  size_t Drivers = HandlesWith(EFI_DRIVER_BINDING_PROTOCOL::Guid)->size();
  Connections = 0;
  auto Connect = std::exchange(BootServices->ConnectController, [](auto, auto, auto, bool Recursive) {
    Connections += Recursive;
    return EFI_NOT_FOUND;
  });
  EXPECT_THAT(Run("load -nc driver.efi"), MatchesRegex("Image 'FS0:.driver.efi' loaded at [0-9A-F]+ - Success\n"));
  EXPECT_EQ(LastError(), SHELL_SUCCESS);
  EXPECT_EQ(Connections, 0u);

  EXPECT_THAT(Run("load text.efi driver.efi"), HasSubstr("loaded at"));
  EXPECT_EQ(LastError(), SHELL_DEVICE_ERROR);
  EXPECT_EQ(Connections, ListAllHandles()->size());
  EXPECT_EQ(HandlesWith(EFI_DRIVER_BINDING_PROTOCOL::Guid)->size(), Drivers + 2);
  BootServices->ConnectController = Connect;
}

// With a ResetSystem that takes note and returns.
class Reset : public BasicCommands {
 protected:
  Reset() {
    StartShell();
    RealReset = std::exchange(RuntimeServices->ResetSystem, NoteReset);
  }
  ~Reset() override { RuntimeServices->ResetSystem = RealReset; }

  // The type of the reset that a line asks for, and its data.
  std::string Request(std::string_view Line) {
    Noted = "none";
    Run(Line);
    return Noted;
  }

 private:
  static void NoteReset(EFI_RESET_TYPE Type, EFI_STATUS, size_t Size, const void* Data) {
    Noted = std::to_string(Type) + ToUtf8({static_cast<const char16_t*>(Data), Size / sizeof(char16_t)});
  }

  static inline std::string Noted;
  decltype(EFI_RUNTIME_SERVICES::ResetSystem) RealReset;
};

TEST_F(Reset, PassesOnItsKindAndReason) {
  using namespace std::string_literals;
  for (auto [Line, Expected] : Cases{{"reset", "0"},
                                     {"reset -c why", "0why\0"s},
                                     {"reset -w \"an update\"", "1an update\0"s},
                                     {"reset -s", "2"},
                                     {"reset -w -s", "none"},
                                     {"reset -s -c", "none"},
                                     {"reset now", "none"}})
    EXPECT_EQ(Request(Line), Expected) << Line;
}

TEST_F(Reset, AsksForSetupOnlyWhereThatIsOffered) {
  auto Write = [](StringView Name, uint32_t Attributes, uint64_t Value) {
    EXPECT_OK(WriteVariable(Name, EFI_GLOBAL_VARIABLE, Attributes, BytesOf(Value)));
  };
  auto Indications = [] { return ReadVariableAs<uint64_t>(u"OsIndications").value(); };
  Ignore(DeleteVariable(u"OsIndicationsSupported", EFI_GLOBAL_VARIABLE));
  EXPECT_EQ(Request("reset -fwui"), "none");
  EXPECT_EQ(LastError(), SHELL_UNSUPPORTED);

  Write(u"OsIndications", LastingVariable, 4);
  Write(u"OsIndicationsSupported", VolatileVariable, 4);
  EXPECT_EQ(Request("reset -fwui"), "0");
  Write(u"OsIndicationsSupported", VolatileVariable, 5);
  EXPECT_EQ(Request("reset -fwui -w -s"), "none");
  EXPECT_EQ(Indications(), 4u);
  EXPECT_EQ(Request("reset -fwui -w"), "1");
  EXPECT_EQ(Indications(), 5u);
}

class Clock : public BasicCommands {
 protected:
  Clock() { ExpectOutputs({{"date 3/7/2024", ""}, {"time 12:34:56 -tz 60 -d 1", ""}}); }

  std::string Show() { return Words(Run("date") + Run("time -d")); }
};

TEST_F(Clock, ShowsWhatItHolds) {
  ExpectOutputs({{"date -sfo", "ShellCommand,\"date\"\nDate,\"07\",\"03\",\"2024\"\n"},
                 {"time", "12:34:56 (UTC+01:00)\n"},
                 {"time 1:00 -d", "12:34:56 (UTC+01:00) DST: Affected\n"},
                 {"timezone", "UTC+01:00\n"},
                 {"timezone -f", "UTC+01:00, Amsterdam, Berlin, Bern, Rome, Paris, West Central Africa\n"},
                 {"timezone -s _LOCAL", ""},
                 {"timezone", "LOCAL\n"},
                 {"timezone -f", "LOCAL    , Local Time\n"}});
  Run("time -tz -100");
  Run("timezone -f >a zone");
  EXPECT_EQ(FileContent("zone"), "UTC-01:40\r\nNo additional information known.");
}

TEST_F(Clock, ChangesOnlyWhatWasGiven) {
  for (auto [Line, Shown] : Cases{{"date 2/29/0", "02/29/2000 12:34:56 (UTC+01:00) DST: Affected"},
                                  {"date 12/31/97", "12/31/2097 12:34:56 (UTC+01:00) DST: Affected"},
                                  {"date 08/09/98", "08/09/1998 12:34:56 (UTC+01:00) DST: Affected"},
                                  {"time 7:08", "08/09/1998 07:08:00 (UTC+01:00) DST: Affected"},
                                  {"time -tz -300 -d -1", "08/09/1998 07:08:00 (UTC-05:00) DST: Affected"},
                                  {"time -d 3", "08/09/1998 07:08:00 (UTC-05:00) DST: Affected and Adjusted"},
                                  {"time -tz +1440 -d 0", "08/09/1998 07:08:00 (UTC+24:00) DST: Not Affected"},
                                  {"time -tz _local", "08/09/1998 07:08:00 (LOCAL) DST: Not Affected"},
                                  {"timezone -s 00:00", "08/09/1998 07:08:00 (UTC+00:00) DST: Not Affected"}}) {
    EXPECT_EQ(Run(Line), "");
    EXPECT_EQ(Show(), Shown) << Line;
  }
  EFI_TIME Time;
  Run("timezone -s 05:30");
  ASSERT_OK(RuntimeServices->GetTime(&Time, nullptr));
  EXPECT_EQ(Time.TimeZone, -330);
}

TEST_F(Clock, EveryListedZoneCanBeSetByItsOffset) {
  auto Zones = Lines(Run("timezone -l"));
  ASSERT_EQ(Zones.size(), 36u);
  for (const std::string& Zone : Zones) {
    if (Zone[3] != '+' && Zone[3] != '-') continue;
    Run("timezone -s " + (Zone[3] == '+' ? Zone.substr(4, 5) : Zone.substr(3, 6)));
    EXPECT_EQ(Run("timezone -f"), Zone + "\n");
  }
}

TEST_F(Clock, StaysAsItWasAfterARefusal) {
  std::string Before = Show();
  for (std::string Line : {"date 3-7-2024",
                           "date 3/7",
                           "date x/3/7",
                           "date 1//2024",
                           "date 1/2/",
                           "date 2/30/2024",
                           "date 257/1/2024",
                           "date 1/257/2024",
                           "date 1/1/67560",
                           "time 12",
                           "time 12:",
                           "time 1::2",
                           "time 1:2:3:4",
                           "time 24:00",
                           "time 256:00",
                           "time 1:256",
                           "time 1:1:18446744073709551617",
                           "timezone -s 5",
                           "timezone -s 05:15",
                           "timezone -s +05:30",
                           "timezone -s 5:286",
                           "timezone -s 16385:00",
                           "timezone -s -34:07"}) {
    std::string Message = Line.substr(0, Line.find(' ')) + ": Invalid argument - '" + Line.substr(Line.rfind(' ') + 1);
    ExpectOutputs({{Line, Message + "'\n"}}, SHELL_INVALID_PARAMETER);
  }
  ExpectOutputs({{"time 1:00 -tz -1441", "time: Bad value - '1441' for flag - '-tz'\n"},
                 {"time -tz 65596", "time: Bad value - '65596' for flag - '-tz'\n"},
                 {"time -d 259", "time: Bad value - '259' for flag - '-d'\n"},
                 {"time -tz x -d 2", "time: Bad value - 'x' for flag - '-tz'\ntime: Bad value - '2' for flag - '-d'\n"},
                 {"time 1:00 2:00", "time: Too many arguments.\n"},
                 {"timezone -s 01:00 -l", "timezone: Invalid argument - '-l or -f'\n"},
                 {"timezone -s", "timezone: Missing argument for flag - '-s'\n"}},
                SHELL_INVALID_PARAMETER);
  EXPECT_EQ(Show(), Before);
}

TEST_F(Clock, ReportsAClockThatCannotBeRead) {
  const std::string Message = ": UEFI function 'gRT->GetTime' returned: Device Error\n";
  auto GetTime = std::exchange(RuntimeServices->GetTime, Always<EFI_DEVICE_ERROR>);
  for (std::string Name : {"date", "time", "timezone"}) ExpectOutputs({{Name, Name + Message}}, SHELL_DEVICE_ERROR);
  ExpectOutputs({{"date 1/1/1", "date" + Message + "date: Invalid argument - '1/1/1'\n"}}, SHELL_INVALID_PARAMETER);
  RuntimeServices->GetTime = GetTime;
}

}  // namespace

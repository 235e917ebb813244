// The variable services, and the file that keeps variables between runs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "firmware/host/text.h"
#include "platform/base/bytes.h"
#include "tests/fixture/fixture.h"

namespace {

// A variable with Passing is gone after a reboot; one with Lasting is kept.
constexpr uint32_t Passing = EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr uint32_t Lasting = Passing | EFI_VARIABLE_NON_VOLATILE;

EFI_STATUS Set(const char16_t* Name, uint32_t Attributes, std::string_view Data) {
  return RuntimeServices->SetVariable(Name, &EFI_GLOBAL_VARIABLE, Attributes, Data.size(), Data.data());
}

// As "name=data " for each.
std::string AllVariables() {
  std::string Text;
  char16_t Name[16] = {};
  EFI_GUID Vendor{};
  // The call overwrites Size, so it is set to the full room before each one. Name and Vendor must
  // keep their values, since they tell the service where to go on; an empty name starts the list.
  // A name of more than 15 characters would end it early.
  for (size_t Size; !Failed(RuntimeServices->GetNextVariableName(&(Size = sizeof Name), Name, &Vendor));) {
    auto Data = *FetchSized<char>([&](size_t* DataSize, void* Buffer) {
      return RuntimeServices->GetVariable(Name, &Vendor, nullptr, DataSize, Buffer);
    });
    Text += ToUtf8(Name) + "=" + std::string{Data.data(), Data.size()} + " ";
  }
  return Text;
}

using Variables = MachineTest;

TEST_F(Variables, FollowTheRulesOfTheirAttributes) {
  struct STEP {
    const char16_t* Name;
    uint32_t Attributes;
    std::string_view Data;
    EFI_STATUS Expected;
    // The complete list after the step, so that a refused write which changed something shows as
    // well.
    const char* Afterwards;
  };
  // Appending to an absent variable creates it, and appending nothing leaves it alone. Otherwise
  // empty data or attributes of 0 delete, even if data is given. An existing variable cannot
  // change its attributes, and runtime access without boot access is refused.
  for (auto [Name, Attributes, Data, Expected, Afterwards] : {
           STEP{u"B", Lasting, "1", EFI_SUCCESS, "B=1 "},
           {u"A", Passing | EFI_VARIABLE_APPEND_WRITE, "2", EFI_SUCCESS, "B=1 A=2 "},
           {u"B", Lasting | EFI_VARIABLE_APPEND_WRITE, "3", EFI_SUCCESS, "B=13 A=2 "},
           {u"B", Lasting | EFI_VARIABLE_APPEND_WRITE, "", EFI_SUCCESS, "B=13 A=2 "},
           {u"B", Passing, "4", EFI_INVALID_PARAMETER, "B=13 A=2 "},
           {u"b", EFI_VARIABLE_RUNTIME_ACCESS, "4", EFI_INVALID_PARAMETER, "B=13 A=2 "},
           {u"", Passing, "4", EFI_INVALID_PARAMETER, "B=13 A=2 "},
           {u"b", Passing, "", EFI_NOT_FOUND, "B=13 A=2 "},
           {u"B", 0, "4", EFI_SUCCESS, "A=2 "},
           {u"A", Passing, "", EFI_SUCCESS, ""},
       }) {
    EXPECT_EQ(Set(Name, Attributes, Data), Expected) << Afterwards;
    EXPECT_EQ(AllVariables(), Afterwards);
  }
}

TEST_F(Variables, AFailedWriteChangesNothingAndARebootKeepsTheLasting) {
  for (auto [Name, Attributes] : {std::pair{u"A", Lasting}, {u"B", Passing}}) EXPECT_OK(Set(Name, Attributes, "1"));
  // From the first write on, each attempt to store a variable fails.
  Host::InjectFault(FAULT::VariableWrite, 1, FAULT_SPAN::FromThenOn);
  // An overwrite, a deletion and a creation: none may show in memory when it could not be stored.
  for (auto [Name, Data] : {std::pair{u"A", "2"}, {u"A", ""}, {u"C", "3"}})
    EXPECT_EQ(Set(Name, Lasting, Data), EFI_DEVICE_ERROR);
  EXPECT_EQ(AllVariables(), "A=1 B=1 ");
  Reboot();
  EXPECT_EQ(AllVariables(), "A=1 ");
}

struct VariableFile : testing::Test {
  auto PowerOn() { return Host::Machine::PowerOn({.VariableFile = Path}); }

  ScratchFolder Scratch;
  // Scratch has to be declared first, as this initializer uses it.
  std::string Path = Scratch.PathOf("vars");
};

TEST_F(VariableFile, ADamagedOneIsRefusedAndLeftAlone) {
  // The machine lives only as long as this statement, so it is off again before the file is read.
  if (auto Machine = PowerOn()) {
    EXPECT_OK(Set(u"A", Lasting, "data"));
  }
  const std::string Sound = *ReadHostFile(Path);
  // The file without its last byte, with its last byte changed, and with unrelated text.
  for (std::string Damaged :
       {Sound.substr(0, Sound.size() - 1), Sound.substr(0, Sound.size() - 1) + "A", std::string{"text"}}) {
    WriteHostFile(Path, Damaged);
    auto Machine = PowerOn();
    ASSERT_FALSE(Machine);
    EXPECT_EQ(Machine.error(), Path + ": damaged, or not a variable file");
    // The refused file must stay as it was, since starting over with an empty one would destroy
    // what might be recovered.
    EXPECT_EQ(ReadHostFile(Path), Damaged);
  }
  // The first is the scratch folder itself, and the second lies in a folder that does not exist.
  for (const char* Unusable : {"", "absent/vars"}) {
    Path = Scratch.PathOf(Unusable);
    EXPECT_FALSE(PowerOn());
  }
}

TEST_F(VariableFile, AWriteThatCannotBeKeptFails) {
  auto Machine = PowerOn();
  // The place of the file is taken away while the machine runs, so only variables that need no
  // file can still be set.
  Scratch.Clear();
  EXPECT_EQ(Set(u"A", Lasting, "1"), EFI_DEVICE_ERROR);
  EXPECT_OK(Set(u"B", Passing, "2"));
  EXPECT_EQ(AllVariables(), "B=2 ");
}

TEST_F(VariableFile, IsWholeWheneverTheMachineIsKilled) {
  // The two values differ in letter and length, so a mixture or a cut-off one equals neither.
  const std::string Contents[] = {std::string(200'000, 'x'), std::string(300'000, 'y')};
  if (auto Machine = PowerOn()) {
    EXPECT_OK(Set(u"A", Lasting, Contents[0]));
  }
  for (int Round = 0; Round < 20; ++Round) {
    auto Machine = PowerOn();
    ASSERT_TRUE(Machine) << Machine.error();
    const std::string Found = AllVariables();
    // Either value is right, depending on when the writer was killed; anything else is a torn
    // file.
    ASSERT_TRUE(Found == "A=" + Contents[0] + " " || Found == "A=" + Contents[1] + " ");
    pid_t Writer = fork();
    ASSERT_GE(Writer, 0);
    if (Writer == 0) {
      for (int Write = 0; Write < 1000; ++Write) Set(u"A", Lasting, Contents[Write % 2]);
      // Leaves without running destructors or exit handlers, which belong to the parent's test
      // run.
      _exit(0);
    }
    // The delay grows from 0 to 13.3 milliseconds over the rounds, so that the kill lands at
    // different points of a write.
    usleep(700 * Round);
    kill(Writer, SIGKILL);
    // Waits until the writer is really gone, so that it cannot touch the file while the next round
    // reads it.
    waitpid(Writer, nullptr, 0);
  }
}

}  // namespace

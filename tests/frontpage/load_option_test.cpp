// The load-option variables: their layout, their order, and what survives a failure.
#include "tests/frontpage/boot_fixture.h"

namespace {

using enum LOAD_OPTION_KIND;
using namespace std::string_literals;

// Stores load options as raw variable bytes, runs the parse, read, write, add and delete functions
// on them, and compares the variables that are left. The option variables and the order of each
// kind are the state that the steps of a test share, so later steps build on the numbers that
// earlier ones took. Some tests make a write fail or put their own function in the runtime
// services table; such a function is taken out again before the last checks.
class LoadOptions : public BootTest {};

const std::string End = "\x7F\xFF\x04\x00"s;
const std::string PciNode = "\x01\x01\x06\x00\x02\x03"s;

// An active option that is called "A".
std::string Stored(uint8_t ListLength, const std::string& Rest) {
  // Ten bytes come before Rest: four of attributes, two of path list length, and "A" with its
  // terminator in UCS-2. The s suffix keeps the zero bytes, at which a plain literal would end.
  return "\x01\0\0\0"s + static_cast<char>(ListLength) + "\0A\0\0\0"s + Rest;
}

TEST_F(LoadOptions, ANameIsAPrefixAndFourUpperCaseDigits) {
  for (StringView Name :
       {u"Boot000a", u"BootXYZW", u"Boot001", u"Boot00001", u"BootNext", u"boot0001", u"Key0001", u""})
    EXPECT_EQ(ParseLoadOptionName(Name).Status(), EFI_INVALID_PARAMETER) << ToUtf8(Name);
  auto Name = ParseLoadOptionName(u"PlatformRecovery00AF").value();
  EXPECT_EQ(Name.Kind, PlatformRecovery);
  EXPECT_EQ(Name.Number, 0xAF);
}

TEST_F(LoadOptions, AreWrittenBackWithEveryPathAndTheirData) {
  // Each path is 6 + 4 bytes, so a length of 20 covers both and leaves "xyz" as optional data.
  std::string Data = Stored(20, PciNode + End + PciNode + End + "xyz");
  Put(u"Driver000A", BytesOf(Data));
  auto Entry = ReadLoadOption(u"Driver000A").value();
  EXPECT_EQ(ToUtf8(Entry.Description), "A");
  EXPECT_EQ(TextFrom(Entry.FilePath), "Pci(0x3,0x2)");
  EXPECT_TRUE(EqualBytes(Entry.OptionalData, BytesOf("xyz"s)));

  // Only the number changes, so the bytes must come back equal, including the second path that
  // FilePath does not show.
  Entry.OptionNumber = 0xBC;
  ASSERT_OK(WriteLoadOption(Entry));
  EXPECT_TRUE(EqualBytes(ReadVariable(u"Driver00BC").value(), BytesOf(Data)));

  Entry.OptionType = PlatformRecovery;
  EXPECT_EQ(AddLoadOption(Entry).Status(), EFI_INVALID_PARAMETER);
  ASSERT_OK(WriteLoadOption(Entry));
  uint32_t Attributes = 0;
  ASSERT_OK(ReadVariable(u"PlatformRecovery00BC", EFI_GLOBAL_VARIABLE, &Attributes));
  EXPECT_EQ(Attributes, VolatileVariable);
}

TEST_F(LoadOptions, MalformedOnesAreRefusedAndLeaveTheOrder) {
  Add(Option("Good", "Pci(0,0)"));
  // In turn: cut after the length, cut inside the description's terminator, no path, a length one
  // past the data, node lengths 0 and 2 where a header takes 4, a list without an end node, and a
  // list that stops 2 bytes into it.
  for (const std::string& Data : {Stored(4, End).substr(0, 6), Stored(4, End).substr(0, 9), Stored(0, End),
                                  Stored(5, End), Stored(8, "\x01\x01\0\0"s + End), Stored(8, "\x01\x01\x02\0"s + End),
                                  Stored(6, PciNode + End), Stored(8, PciNode + End)}) {
    Put(u"Boot0007", BytesOf(Data));
    Put(u"BootOrder", BytesOf(Numbers{7, 9, 0}));
    EXPECT_EQ(ReadLoadOption(u"Boot0007").Status(), EFI_INVALID_PARAMETER) << testing::PrintToString(Data);
    EXPECT_EQ(Descriptions(), Texts{"Good"});
    EXPECT_EQ(BootOrder(), Numbers{0});
    EXPECT_FALSE(Exists(u"Boot0007"));
  }
}

TEST_F(LoadOptions, NumbersAreGivenAndTakenBack) {
  Put(u"BootOrder", BytesOf(Numbers{3, 0, 1, 3}));
  // Number 2 is named by BootNext alone, yet it counts as taken like 0, 1 and 3, so the new option
  // gets 4.
  Put(u"BootNext", BytesOf(uint16_t{2}));
  Add(Option("New", "Pci(0,0)"));
  EXPECT_EQ(BootOrder(), (Numbers{3, 0, 1, 3, 4}));
  EXPECT_EQ(FindFreeOptionNumber(Driver).value(), 0);

  auto Again = Option("Again", "Pci(0,0)");
  Again.OptionNumber = 1;
  EXPECT_EQ(AddLoadOption(Again).Status(), EFI_ALREADY_STARTED);
  EXPECT_FALSE(Exists(u"Boot0001"));

  // The order was {3, 0, 1, 3, 4}. The two calls together take out the leading 3 and the 4, and
  // the second 3 stays.
  EXPECT_EQ(DeleteLoadOption(3, Boot).Status(), EFI_NOT_FOUND);
  EXPECT_OK(DeleteLoadOption(4, Boot));
  EXPECT_EQ(BootOrder(), (Numbers{0, 1, 3}));
}

TEST_F(LoadOptions, NoneIsDeletedBecauseItCouldNotBeRead) {
  auto Prepare = [] {
    Add(Option("One", "Pci(0,0)", "data"));
    Add(Option("Two", "Pci(1,0)"));
  };
  SweepFaults({.Prepare = Prepare,
               .Work = [] { Ignore(ReadBootOptions()); },
               .Verify = [](bool) { EXPECT_EQ(Descriptions(), (Texts{"One", "Two"})); }});

  static auto GetVariable = RuntimeServices->GetVariable;
  StartAfresh();
  Prepare();
  // Boot0001 holds "Two". A device error says nothing about its bytes, so the read must pass the
  // error on and not treat the option as malformed.
  RuntimeServices->GetVariable = [](const char16_t* Name, auto... Rest) {
    return StringView{Name} == u"Boot0001" ? EFI_DEVICE_ERROR : GetVariable(Name, Rest...);
  };
  EXPECT_EQ(ReadBootOptions().Status(), EFI_DEVICE_ERROR);
  RuntimeServices->GetVariable = GetVariable;
  EXPECT_EQ(Descriptions(), (Texts{"One", "Two"}));
}

// An option that the order does not list may still be named by "BootNext", a "Key####" or an operating system.
TEST_F(LoadOptions, AnAddTouchesNoOtherOptionAndAFailedOneLeavesNothing) {
  const std::string Theirs = Stored(8, PciNode + End);
  Put(u"Boot0000", BytesOf(Theirs));
  Add(Option("Old", "Pci(0,0)"));
  EXPECT_EQ(BootOrder(), Numbers{1});

  auto Entry = Option("New", "Pci(1,0)");
  // An add writes the option first and the order second. When the second write fails, the option
  // has to be removed again.
  for (uint64_t Write : {1, 2}) {
    Host::InjectFault(FAULT::VariableWrite, Write);
    EXPECT_FALSE(AddLoadOption(Entry));
    EXPECT_TRUE(Host::ClearFaults());
    EXPECT_EQ(BootOrder(), Numbers{1});
    EXPECT_FALSE(Exists(u"Boot0002"));
  }
  Entry.OptionNumber = 0;
  EXPECT_EQ(AddLoadOption(Entry).Status(), EFI_ALREADY_STARTED);
  EXPECT_EQ(BootOrder(), Numbers{1});
  EXPECT_TRUE(EqualBytes(ReadVariable(u"Boot0000").value(), BytesOf(Theirs)));

  // Whoever reads the order between the two writes finds each option that it lists.
  static auto SetVariable = RuntimeServices->SetVariable;
  static Texts Missing;
  RuntimeServices->SetVariable = [](const char16_t* Name, const EFI_GUID* Vendor, uint32_t Attributes, size_t Size,
                                    const void* Data) {
    ByteView Written = ByteView{static_cast<const uint8_t*>(Data), Size};
    for (size_t Offset = 0; StringView{Name} == u"BootOrder" && Offset < Size; Offset += sizeof(uint16_t))
      if (OptionVariableName Listed{Boot, *ReadAt<uint16_t>(Written, Offset)}; !Exists(Listed))
        Missing.push_back(ToUtf8(Listed));
    return SetVariable(Name, Vendor, Attributes, Size, Data);
  };
  Entry.OptionNumber = UnassignedOptionNumber;
  EXPECT_OK(AddLoadOption(Entry));
  Add(Option("Newer", "Pci(2,0)"));
  RuntimeServices->SetVariable = SetVariable;
  EXPECT_EQ(BootOrder(), (Numbers{1, 2, 3}));
  EXPECT_EQ(Missing, Texts{});
}

}  // namespace

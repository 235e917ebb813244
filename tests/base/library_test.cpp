// The base library: print, containers, readers, device paths, languages, variables and the Internet checksum.
#include "platform/base/device_path.h"
#include "platform/base/format.h"
#include "platform/base/internet.h"
#include "platform/base/language.h"
#include "platform/base/list.h"
#include "platform/base/variable.h"
#include "tests/fixture/fixture.h"

namespace {

// Exercises the base library through its public functions, with expected values written out by
// hand. Much of it concerns limits: output that does not fit, allocations that fail, bytes that
// run out, and numbers one past their range. Failures are checked by their exact status where the
// function gives one, and several tests go on using the object afterwards to show that the failure
// left it intact.
class Base : public MachineTest {
 protected:
  static std::string Printed(const char* Pattern, const auto&... Values) {
    return std::string{FormatAscii(Pattern, Values...)->View()};
  }
};

TEST_F(Base, PrintsEveryConversion) {
  EFI_TIME Time{.Year = 2026, .Month = 3, .Day = 7, .Hour = 9, .Minute = 5};
  auto* Address = reinterpret_cast<const uint8_t*>(0xAB12);
  // The argument's own type decides its size and sign, not the pattern: -1 under %u is 32 bits
  // wide, and int8_t{-1} under %x gives FF. A value of the wrong kind, or one that is absent,
  // prints <?>. A bare \n in the pattern becomes \r\n, but one inside a value stays as it is. A
  // capital X fills with zeros, so %4X gives 00AB where %4x gives two spaces and AB.
  const std::pair<std::string, std::string> Cases[] = {
      {Printed("%d %d %u %Ld", -5, UINT64_MAX, -1, INT64_MIN),
       "-5 18446744073709551615 4294967295 -9223372036854775808"},
      {Printed("%x %4x %4X %04x %L016x %x", 0xAB, 0xAB, 0xAB, 10, 1, int8_t{-1}),
       "AB   AB 00AB 000A 0000000000000001 FF"},
      {Printed("[%5d][%-5d][%05d][%.3d][% d]", -42, 42, -42, 7, 7), "[  -42][42   ][-0042][007][ 7]"},
      {Printed("[% ,L11d][%,ld][%,d][%0*lx]", 1234567, 999, -1000, 4, 0xF), "[  1,234,567][999][-1,000][000F]"},
      {Printed("[%-5s][%5a][%2S][%*a]", u"ab", "cd", u"long", 3, ""), "[ab   ][   cd][long][   ]"},
      {Printed("[%.*s][%.*s][%-6.2s]", 4, u"ab", 2, u"abcd", u"xyz"), "[ab  ][ab][xy    ]"},
      {Printed("%c%c%3c%c.", u'a', 'b', u'c', u'\0'), "ab  c."},
      {Printed("%p %0p %8p %-6p.", Address, Address, Address, Address), "AB12 AB12 0000AB12 AB12  ."},
      {Printed("%g", EFI_GLOBAL_VARIABLE), "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"},
      {Printed("%r, %r, %r, %r", EFI_SUCCESS, EFI_NOT_FOUND, EFI_HTTP_ERROR, EFI_CONNECTION_RESET),
       "Success, Not Found, HTTP Error, 8000000000000069"},
      {Printed("%r, %r", EFI_WARN_DELETE_FAILURE, EFI_END_OF_FILE), "Warning Delete Failure, End of File"},
      {Printed("%t", Time), "03/07/2026  09:05"},
      {Printed("a\nb\r\n%a", "\n"), "a\r\nb\r\n\n"},
      {Printed("%H%s%N %%H 100%", u"x"), "%Hx%N %H 100%"},
      {Printed("%s %d %g %d", 1, "text", 2), "<?> <?> <?> <?>"},
      {Printed("%300d", 1), std::string(299, ' ') + "1"},
  };
  for (auto& [Actual, Expected] : Cases) EXPECT_EQ(Actual, Expected);

  // Room for three characters and the terminator, so 123456 is cut to 123.
  char16_t Small[4];
  EXPECT_EQ(FormatInto(Small, "%d", 123456), u"123");
  EXPECT_EQ(Small[3], 0);
}

TEST_F(Base, AContainerThatCannotGrowStaysAsItWas) {
  std::u16string Expected;
  Vector<String> Words;
  String Text;
  // Expected changes after both steps that can fail, so in a failed round it still holds what Text
  // must hold. Inserting in the middle moves existing items as well as growing the block.
  auto Work = [&]() -> Result<> {
    for (char16_t Letter = u'a'; Letter < u'k'; ++Letter) {
      std::u16string Word(9, Letter);
      TRY(Words.Insert(Words.size() / 2, TRY(String::From(Word))));
      TRY(Text.Replace(Text.size() / 2, 1, Word));
      Expected.replace(Expected.size() / 2, 1, Word);
    }
    return {};
  };
  Result<> Outcome;
  size_t Rounds = SweepFaults({.Work = [&] { Outcome = Work(); },
                               .Verify =
                                   [&](bool Struck) {
                                     EXPECT_EQ(Outcome.Status(), Struck ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS);
                                     EXPECT_EQ(Text.CStr(), Expected);
                                     std::u16string Initials;
                                     for (auto& Word : Words) Initials += Word[0];
                                     // Each word goes in at half the current count: a, ba, bca,
                                     // bdca and so on. After a fault the list stops at an unknown
                                     // point, so its order is checked in complete rounds alone.
                                     if (!Struck) EXPECT_EQ(Initials, u"bdfhjigeca");
                                     // The next round must start from empty containers, or its
                                     // results would add to this one's.
                                     Words = {}, Text = {}, Expected = {};
                                   }});
  // Guards against a sweep that ends early and so proves little.
  EXPECT_GT(Rounds, 10u);
}

TEST_F(Base, AListsItemsMayGoWhileItIsWalked) {
  struct ITEM : ListNode<> {
    explicit ITEM(int Number) : Number(Number) {}
    int Number;
  };
  OwningList<ITEM> Items;
  for (int Number : {1, 2, 3, 4}) Items.Append(*Make<ITEM>(Number));
  // Moves 4 from the end to the front, giving 4, 1, 2, 3. The item passes from Remove to Prepend
  // without being copied.
  Items.Prepend(Items.Remove(*Items.Last()));
  // The loop has to find its way to 3 after the current item, 2, has left the list.
  for (ITEM& Item : Items)
    if (Item.Number == 2) Items.Remove(Item);

  std::vector<int> Numbers;
  for (ITEM& Item : Items) Numbers.push_back(Item.Number);
  EXPECT_EQ(Numbers, (std::vector{4, 1, 3}));
}

TEST_F(Base, AReaderStopsAtTheEndOfItsBytes) {
  // In order: one byte to skip, a big-endian 0x3456, "hi" in UCS-2 with its terminator, "x" with
  // its terminator, and a lone 'y'.
  const uint8_t Data[] = {0x12, 0x34, 0x56, 'h', 0, 'i', 0, 0, 0, 'x', 0, 'y'};
  ByteReader Reader{Data};
  EXPECT_OK(Reader.Skip(1));
  EXPECT_EQ(*Reader.Read<BigEndian<uint16_t>>(), 0x3456);
  EXPECT_EQ(Reader.ReadText()->View(), u"hi");
  // Three bytes are left, with no UCS-2 terminator among them. The failed reads must not move the
  // reader, since "x" is still read after them.
  EXPECT_EQ(Reader.ReadText().Status(), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(Reader.Read<uint32_t>().Status(), EFI_BAD_BUFFER_SIZE);
  // The largest size there is, which would wrap around if it were added to the position.
  EXPECT_EQ(Reader.Take(SIZE_MAX).Status(), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(*Reader.ReadAsciiText(), "x");
  EXPECT_EQ(Reader.ReadAsciiText().Status(), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(Reader.Remaining(), 1u);
}

TEST_F(Base, NumbersAndGuidsAreReadWholeOrNotAtAll) {
  EXPECT_EQ(*ParseUnsigned("18446744073709551615"), UINT64_MAX);
  // The second entry is UINT64_MAX plus one. The others show that nothing may be empty, signed,
  // preceded by a space or followed by other characters.
  for (const char* Bad : {"", "18446744073709551616", "1a", " 1", "-1"}) EXPECT_FALSE(ParseUnsigned(Bad)) << Bad;
  EXPECT_EQ(*ParseGuid(u"8be4df61-93CA-11d2-aa0d-00e098032b8c"), EFI_GLOBAL_VARIABLE);
  EXPECT_FALSE(ParseGuid(u"8be4df61-93CA-11d2-aa0d-00e098032b8g"));
}

TEST_F(Base, AMalformedDevicePathIsRefused) {
  const std::vector<uint8_t> Cases[] = {
      {},
      {1, 1, 6, 0, 0, 0},                    // no end
      {1, 1, 0, 0, 0x7F, 0xFF, 4, 0},        // a node shorter than its header
      {1, 1, 9, 0, 0x7F, 0xFF, 4, 0},        // a node that runs past the bytes
      {0x7F, 0xFF, 8, 0, 0x7F, 0xFF, 4, 0},  // an end with data
  };
  for (auto& Case : Cases) EXPECT_EQ(DevicePathView::Parse(Case).Status(), EFI_INVALID_PARAMETER);

  // The node's length of 5 leaves one data byte where a PCI node has two. Parsing accepts it, as
  // the chain of lengths is sound, but Find must not hand it out as a PCI_DEVICE_PATH. The whole
  // path is 5 + 4 = 9 bytes, which leaves out the trailing 0xEE.
  const uint8_t ShortPci[] = {1, 1, 5, 0, 0, 0x7F, 0xFF, 4, 0, 0xEE};
  auto Path = *DevicePathView::Parse(ShortPci);
  EXPECT_EQ(Path.Whole().size(), 9u);
  EXPECT_FALSE(Path.Find<PCI_DEVICE_PATH>());
}

TEST_F(Base, InstancesAreJoinedAndSplitAgain) {
  DevicePath Card, File, Both;
  ASSERT_OK(Card.AppendNode(PCI_DEVICE_PATH{.Device = 3}));
  // Card is appended first so that File begins with it, which the prefix check at the end relies
  // on.
  ASSERT_OK(File.Append(Card));
  ASSERT_OK(File.AppendFileName(u"\\a.efi"));
  ASSERT_OK(Both.AppendInstance(File));
  ASSERT_OK(Both.AppendInstance(Card));

  auto Instances = *SplitInstances(Both);
  ASSERT_EQ(Instances.size(), 2u);
  EXPECT_TRUE(Instances[0] == File && Instances[1] == Card);
  EXPECT_TRUE(File.View().StartsWith(Card) && !Card.View().StartsWith(File));
}

TEST_F(Base, TheBestLanguageIsFound) {
  constexpr AsciiView Supported = "en-US;fr-FR;fr";
  // Case does not matter, and a wish is shortened at its hyphen until something fits: FR-ca
  // becomes fr, and en-GB becomes en, which finds en-US. Part of a subtag, such as "e", fits
  // nothing, and the fr after the semicolon in "de;fr" is not tried.
  const std::pair<AsciiView, AsciiView> Cases[] = {{"fr-FR", "fr-FR"}, {"FR-ca", "fr"}, {"en", "en-US"},
                                                   {"en-GB", "en-US"}, {"e", ""},       {"de;fr", ""}};
  for (auto [Wish, Best] : Cases) EXPECT_EQ(GetBestLanguage(Supported, {"", Wish}), Best) << Wish;
  // "ngf" does occur in the string, but across two codes; the search has to step by three letters.
  EXPECT_EQ(GetBestIso639Language("engfra", {"ngf", "fra"}), "fra");
}

TEST_F(Base, TheInternetChecksumIsTheComplementOfTheOnesComplementSum) {
  // Each checksum as it lies in its field. An odd last byte is padded with a zero byte (RFC 1071, 1).
  using BYTES = std::vector<uint8_t>;
  // With F6 as an odd last byte the words are 0001, F203, F4F5 and F600. They add up to 2DCF9, the
  // carry folds in to give DCFB, and its complement is 2304. The last two cases are one IPv4
  // header, first with a zero checksum field and then with the result B861 in place, which must
  // give zero.
  const std::pair<BYTES, BYTES> Cases[] = {
      {{}, {0xFF, 0xFF}},
      {{0x01}, {0xFE, 0xFF}},
      {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, {0x22, 0x0D}},  // RFC 1071, 3: the sum is DDF2
      {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6}, {0x23, 0x04}},
      {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7, 0x01}, {0x21, 0x0D}},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0xFF}},
      {{0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
        0x00, 0x00, 0xC0, 0xA8, 0x00, 0x01, 0xC0, 0xA8, 0x00, 0xC7},
       {0xB8, 0x61}},
      {{0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
        0xB8, 0x61, 0xC0, 0xA8, 0x00, 0x01, 0xC0, 0xA8, 0x00, 0xC7},
       {0x00, 0x00}},
  };
  for (const auto& [Data, Field] : Cases) {
    uint16_t Checksum = InternetChecksum(Data);
    // Compares the bytes in memory, not the number, because the result is meant to be stored in
    // the field without swapping.
    EXPECT_EQ(BYTES(BytesOf(Checksum).begin(), BytesOf(Checksum).end()), Field) << testing::PrintToString(Data);
  }
}

TEST_F(Base, VariablesWithLongNamesAreStoredAndListed) {
  std::u16string Name(200, u'n');
  ASSERT_OK(WriteVariable(Name, EFI_GLOBAL_VARIABLE, VolatileVariable, BytesOf(uint16_t{7})));
  EXPECT_EQ(*ReadVariableAs<uint16_t>(Name), 7);
  // The value has two bytes, and a type of another size is refused instead of being given a part
  // of it.
  EXPECT_EQ(ReadVariableAs<uint8_t>(Name).Status(), EFI_BAD_BUFFER_SIZE);
  EXPECT_TRUE(ListVariables()->FindIf([&](auto& Variable) { return Variable.Name == Name; }));
  ASSERT_OK(DeleteVariable(Name, EFI_GLOBAL_VARIABLE));
  EXPECT_EQ(ReadVariable(Name).Status(), EFI_NOT_FOUND);
}

}  // namespace

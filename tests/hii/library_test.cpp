// The HII support library and the message box, over the database and routing stand-ins.
#include <gmock/gmock.h>

#include "firmware/host/console/console.h"
#include "firmware/host/text.h"
#include "hii/message_box.h"
#include "platform/base/config_string.h"
#include "platform/base/hii_reader.h"
#include "shell/lib/hii_package.h"
#include "tests/hii/sample_form.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Package lists are built with the Ifr helpers or registered from raw string blocks, and the
// library's splices, string changes and lookups are compared with exact results. The configuration
// tests then send request strings to the sample owner, directly and through routing, where
// Progress marks how far a string was understood. The last tests draw message boxes on the hosted
// console and need no form set.
class Hii : public SampleFormTest {
 protected:
  static auto& Database() { return **LocateProtocol<EFI_HII_DATABASE_PROTOCOL>(); }
  static auto& Strings() { return **LocateProtocol<EFI_HII_STRING_PROTOCOL>(); }
  static auto& Routing() { return **LocateProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL>(); }

  // The text, or what the protocol says instead.
  static std::string Get(EFI_HII_HANDLE List, const char* Language, EFI_STRING_ID Id) {
    char16_t Text[64];
    size_t Size = sizeof Text;
    EFI_STATUS Status = Strings().GetString(&Strings(), Language, List, Id, Text, &Size, nullptr);
    return Failed(Status) ? Status == EFI_INVALID_LANGUAGE ? "other language" : "none" : ToUtf8(Text);
  }

  static Result<EFI_HII_HANDLE> RegisterBlocks(const char (&Language)[7], std::vector<uint8_t> Blocks) {
    // Language is the header's last field, declared one character long, so its byte is left out of
    // the struct and the seven given ones follow: 46 + 7 = 53 bytes, and the blocks start there.
    constexpr uint32_t HeaderSize = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language) + sizeof Language;
    uint32_t Size = HeaderSize + Blocks.size();
    EFI_HII_STRING_PACKAGE_HDR Header{{Size, EFI_HII_PACKAGE_STRINGS}, HeaderSize, HeaderSize, {}, 1, {}};
    return RegisterHiiPackageList({}, nullptr, {BytesOf(Header).first(sizeof Header - 1), BytesOf(Language), Blocks});
  }
};

TEST(Opcodes, HaveTheStandardsLayout) {
  constexpr QUESTION Question{0x1234, 2, 3, Ifr::Callback, {0x1000, 0x0204}};
  EXPECT_THAT(Ifr::Ref(Question, 0x1001), ElementsAre(0x0F, 15, 2, 0, 3, 0, 0x34, 0x12, 0, 0x10, 4, 2, 4, 1, 0x10));
  EXPECT_THAT(Ifr::Numeric<uint16_t>(Question, 1, 4094),
              ElementsAre(0x07, 20, 2, 0, 3, 0, 0x34, 0x12, 0, 0x10, 4, 2, 4, 0x11, 1, 0, 0xFE, 0x0F, 0, 0));
  EXPECT_THAT(Ifr::Option<uint32_t>(5, 0x10000, true), ElementsAre(0x09, 10, 5, 0, 0x10, 2, 0, 0, 1, 0));
  // 0x80 in the length byte opens a scope. Not follows its operand, the first 0x29 closes the
  // expression that Equals opened, and the second closes SuppressIf.
  EXPECT_THAT(Ifr::SuppressIf(Ifr::Not(Ifr::Equals(1, 2))),
              ElementsAre(0x0A, 0x82, 0x12, 0x86, 1, 0, 2, 0, 0x17, 2, 0x29, 2, 0x29, 2));
}

constexpr auto Old = Ifr::Subtitle(1);
// Longer than Old, so a splice also has to correct the lengths in the headers.
constexpr auto New = Ifr::Join(Ifr::Subtitle(2), Ifr::Subtitle(3));
constexpr auto Opening = Ifr::Label(ListLabel);
constexpr auto End = Ifr::Label(EndLabel);

// A package list of two forms.
constexpr auto ListOf(const auto& First, const auto& Second) {
  auto Opcodes = Ifr::FormSet(SampleGuid, 0, 0, Ifr::NoClass, Ifr::Form(1, 0, First), Ifr::Form(2, 0, Second));
  constexpr uint32_t Size = 4 + sizeof Opcodes;
  // Beyond Size, the list takes 20 bytes for its own header and 4 for the end package. A package
  // header is one number, with the length in the low 24 bits and the type on top: 2 for forms,
  // 0xDF for the end.
  return Ifr::Join(SampleGuid, Size + 24, Size | 0x02000000, Opcodes, 0xDF000004);
}

TEST_F(Hii, ASpliceChangesOneFormBetweenItsLabels) {
  constexpr auto Filled = Ifr::Join(Opening, Old, End);
  constexpr auto List = ListOf(Filled, Filled);
  EXPECT_THAT(*SplicePackageList(List, {&SampleGuid, 2, ListLabel}, New),
              ElementsAreArray(ListOf(Filled, Ifr::Join(Opening, New, End))));
  EXPECT_THAT(*SplicePackageList(List, {nullptr, 1, ListLabel}, {}),
              ElementsAreArray(ListOf(Ifr::Join(Opening, End), Filled)));
  // Without an end label nothing is removed, and New goes in right after the opening label.
  EXPECT_THAT(*SplicePackageList(List, {nullptr, 1, ListLabel, std::nullopt}, New),
              ElementsAreArray(ListOf(Ifr::Join(Opening, New, Old, End), Filled)));

  EFI_GUID Other{};
  for (SPLICE_PLACE Place : {SPLICE_PLACE{&Other, 1, ListLabel}, {nullptr, 3, ListLabel}, {nullptr, 1, 7}})
    EXPECT_EQ(SplicePackageList(List, Place, New).Status(), EFI_NOT_FOUND);
}

TEST_F(Hii, ASpliceStopsAtTheNextFormAndAtBrokenOpcodes) {
  // ListLabel is in ListForm, and a search of MoreForm must not run on into it.
  EXPECT_EQ(Owner.Splice(MoreForm, ListLabel, New).Status(), EFI_NOT_FOUND);
  // Length 0 would never advance, 1 is less than the two-byte header, and 0x7F reaches past the
  // end of the form.
  for (uint8_t Length : {0, 1, 0x7F}) {
    auto List = ListOf(Ifr::Join(Opening, EFI_IFR_OP_HEADER{EFI_IFR_TEXT_OP, Length}, End), Old);
    EXPECT_EQ(SplicePackageList(List, {nullptr, 1, ListLabel}, New).Status(), EFI_NOT_FOUND) << +Length;
  }

  // A package in front of the forms that is shorter than its header, or longer than the list, ends the walk there.
  constexpr auto Forms = ListOf(Ifr::Join(Opening, Old, End), Old);
  for (uint32_t Length : {0u, 3u, uint32_t{sizeof Forms}}) {
    std::vector<uint8_t> List{Forms.begin(), Forms.end()};
    uint32_t Header = Length | uint32_t{EFI_HII_PACKAGE_STRINGS} << 24;
    ByteView Broken = BytesOf(Header);
    List.insert(List.begin() + sizeof(EFI_HII_PACKAGE_LIST_HEADER), Broken.begin(), Broken.end());
    EXPECT_EQ(SplicePackageList(List, {nullptr, 1, ListLabel}, New).Status(), EFI_NOT_FOUND) << Length;
  }
}

TEST_F(Hii, FormSetsAreFoundWithTheirClasses) {
  EFI_HII_HANDLE NoForms = *RegisterHiiPackageList({}, nullptr, {SampleText::Messages.Packages});
  EXPECT_THAT(*CollectHiiHandles(), ElementsAre(Owner.HiiHandle(), NoForms));
  EXPECT_THAT(*ListPackageLists(Database(), EFI_HII_PACKAGE_DEVICE_PATH), ElementsAre(Owner.HiiHandle()));
  EXPECT_TRUE(CollectFormSetOpcodes(NoForms)->empty());

  FORM_SET_SUMMARY Summary = CollectFormSetOpcodes(Owner.HiiHandle())->front();
  EXPECT_EQ(Summary.Title, SampleText::Title);
  EXPECT_TRUE(Summary.HasClass(EFI_HII_PLATFORM_SETUP_FORMSET_GUID));
  EXPECT_FALSE(Summary.HasClass({}));

  // Publishing again gives a new handle, and the old one must not find the new list.
  EFI_HII_HANDLE Stale = Owner.HiiHandle();
  ASSERT_OK(Owner.Withdraw());
  ASSERT_OK(Owner.Publish());
  EXPECT_EQ(CollectFormSetOpcodes(Stale).Status(), EFI_NOT_FOUND);
}

TEST_F(Hii, StoredStringsSkipKeywordLanguagesAndOutliveASplice) {
  EFI_STRING_ID Id = *Owner.AddString(u"new");
  ASSERT_OK(Owner.SetString(SampleText::Title, u"changed"));
  ASSERT_OK(Owner.Splice(ListForm, ListLabel, New));
  for (const char* Language : {"en-US", "fr-FR"}) {
    EXPECT_EQ(Get(Owner.HiiHandle(), Language, Id), "new");
    EXPECT_EQ(Get(Owner.HiiHandle(), Language, SampleText::Title), "changed");
  }
  // This language holds keywords and not text for readers, so the new string was not added to it.
  EXPECT_EQ(Get(Owner.HiiHandle(), "x-UEFI-ns", Id), "other language");
  EXPECT_EQ(Owner.SetString(Id + 1, u"").Status(), EFI_NOT_FOUND);
  EXPECT_TRUE(Failed(StoreStringInAllLanguages(*RegisterBlocks("x-UEFI", {0}), NewStringId, u"none")));
}

TEST_F(Hii, TheDatabaseReadsEveryKindOfStringBlock) {
  EFI_HII_HANDLE List = *RegisterBlocks("de-DE1", {0x14, 'a',  0, 0, 1,   0, 0,            // 1, with a zero byte inside
                                                   0x22, 2,                                // skips 2 and 3
                                                   0x30, 0x40, 5, 9, 9,                    // an extended block
                                                   0x13, 0,    2, 0, 'b', 0, 'c', 'd', 0,  // 4 and 5, narrow
                                                   0x20, 5,    0,                          // 6 as 5
                                                   0});
  // String 6 is a duplicate of 5, yet it keeps the old cd when 5 becomes e.
  ASSERT_OK(StoreStringInAllLanguages(List, 5, u"e"));
  auto Exported = *ExportPackageList(Database(), List);
  ASSERT_OK(
      Database().UpdatePackageList(&Database(), List, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(Exported.data())));
  std::vector<std::string> Texts;
  for (EFI_STRING_ID Id = 1; Id <= 7; ++Id) Texts.push_back(Get(List, "de-DE1", Id));
  EXPECT_THAT(Texts, ElementsAre("aĀ", "none", "none", "b", "e", "cd", "none"));

  // In turn: a text without a terminator, no end block, a string that duplicates itself, an
  // unknown type, an extended block shorter than its own header, and skips that run past the last
  // 16-bit id.
  for (std::vector<uint8_t> Broken : {std::vector<uint8_t>{0x14, 'a', 0},
                                      {0x14, 0, 0},
                                      {0x20, 1, 0, 0},
                                      {0x77, 0},
                                      {0x30, 0, 1, 0},
                                      {0x21, 0xFF, 0xFF, 0x22, 1, 0}})
    EXPECT_EQ(RegisterBlocks("de-DE1", Broken).Status(), EFI_INVALID_PARAMETER);
}

constexpr StringView Named = u"GUID=c7372264d4352d47836512e0ccf27a22&NAME=0042006d006d0044006100740061&PATH=";

TEST_F(Hii, ExtractConfigAnswersWholeAndPartialRequests) {
  std::u16string Header{*BuildConfigHeader(SampleStore, Owner.Handle())};
  EXPECT_EQ(ToUtf8(Header), ToUtf8(Named) + "01041400c7372264d4352d47836512e0ccf27a227fff0400");

  const char16_t* Progress = nullptr;
  auto Extract = [&](const char16_t* Request) -> std::string {
    char16_t* Results = nullptr;
    if (Failed(Owner.Access().ExtractConfig(&Owner.Access(), Request, &Progress, &Results))) return "refused";
    return ToUtf8(String::Adopt(Results));
  };
  // The 0x38 bytes are written as one number with the highest offset first, so the digits end with
  // offset 0. Read from the right, they give 0000 for offsets 0 and 1, 0050 for port 80 at offset
  // 2, and then the order 1, 2, 3 from offset 4.
  std::string Whole = ToUtf8(Header) + "&OFFSET=0&WIDTH=0000000000000038&VALUE=" + std::string(80, '0') +
                      "00000003000000020000000100500000";
  EXPECT_EQ(Extract(nullptr), Whole);
  EXPECT_EQ(Progress, nullptr);
  EXPECT_EQ(Extract(Named.data()), Whole);
  EXPECT_EQ(Progress, Named.end());

  std::u16string Request = std::u16string{Named} + u"00&OFFSET=2&WIDTH=2";
  EXPECT_EQ(Extract(Request.c_str()), ToUtf8(Request) + "&VALUE=0050");
  // 0x37 + 2 passes the size of 0x38 by one byte, so Progress stops at this element's ampersand.
  Request += u"&OFFSET=37&WIDTH=2";
  EXPECT_EQ(Extract(Request.c_str()), "refused");
  EXPECT_EQ(ToUtf8(Progress), "&OFFSET=37&WIDTH=2");
  // Index 5 is the first digit of the GUID and 44 lies in the NAME; either mismatch refuses the
  // request from its start.
  for (size_t Changed : {5, 44}) {
    std::u16string Foreign{Named};
    Foreign[Changed] = u'f';
    EXPECT_EQ(Extract(Foreign.c_str()), "refused");
    EXPECT_EQ(Progress, Foreign.c_str());
  }
}

TEST_F(Hii, RoutingFindsTheDriverAndChecksEachElement) {
  std::u16string Header{*BuildConfigHeader(SampleStore, Owner.Handle())};
  const char16_t* Progress = nullptr;
  // One string may carry two configurations. A value may have an odd number of digits, in either
  // case, or more digits than the width needs when the extra ones are zeros.
  std::u16string Two = Header + u"&OFFSET=2&WIDTH=2&VALUE=1bB&" + Header + u"&OFFSET=0&WIDTH=1&VALUE=0001";
  ASSERT_OK(Routing().RouteConfig(&Routing(), Two.c_str(), &Progress));
  EXPECT_EQ(*Progress, 0);
  EXPECT_EQ(Owner.Saved.Port, 0x1BB);
  EXPECT_EQ(Owner.Saved.Enabled, 1);

  char16_t* Results = nullptr;
  ASSERT_OK(Routing().ExtractConfig(&Routing(), (Header + u"&OFFSET=2&WIDTH=2").c_str(), &Progress, &Results));
  EXPECT_TRUE(ToUtf8(String::Adopt(Results)).ends_with("&VALUE=01bb"));
  EXPECT_EQ(Routing().RouteConfig(&Routing(), Named.data(), &Progress), EFI_NOT_FOUND);

  // In turn: a digit that is not hexadecimal, no VALUE, an empty OFFSET, and an offset that would
  // wrap round to 1 when the width of 2 is added.
  for (const char16_t* Element : {u"&OFFSET=0&WIDTH=1&VALUE=g", u"&OFFSET=0&WIDTH=1", u"&OFFSET=&WIDTH=1&VALUE=0",
                                  u"&OFFSET=ffffffffffffffff&WIDTH=2&VALUE=0"}) {
    std::u16string Broken = Header + Element;
    EXPECT_EQ(Routing().RouteConfig(&Routing(), Broken.c_str(), &Progress), EFI_INVALID_PARAMETER);
    EXPECT_EQ(ToUtf8(Progress), ToUtf8(Element));
  }
  size_t Size = 0;
  EXPECT_EQ(
      Routing().ConfigToBlock(&Routing(), (Header + u"&OFFSET=8&WIDTH=4&VALUE=0").c_str(), nullptr, &Size, &Progress),
      EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 12u);
}

using MessageBox = MachineTest;

TEST_F(MessageBox, StandsInTheMiddleAndPutsTheCursorBack) {
  SystemTable->ConOut->OutputString(SystemTable->ConOut, u"abc");
  std::optional<EFI_INPUT_KEY> Key;
  // The box waits for a key, so it runs under Start and the checks are made while it is still up.
  Start([&] {
    Key = ShowMessageBox({u"Configuration changed. Reset to apply it Now.", u"Press ENTER to reset"});
    return EFI_SUCCESS;
  });
  // The longest line has 45 characters, so the box is 47 wide and starts at (80 - 47) / 2 = 16;
  // its four rows out of 25 start at row 10.
  std::string Indent(16, ' ');
  EXPECT_EQ(ScreenRow(10), Indent + "┌─────────────────────────────────────────────┐");
  EXPECT_EQ(ScreenRow(12), Indent + "│            Press ENTER to reset             │");
  EXPECT_EQ(ScreenRow(13), Indent + "└─────────────────────────────────────────────┘");
  EXPECT_EQ(AttributeAt(16, 10), 0x17);
  EXPECT_EQ(Console().Output.Mode().CursorColumn, 3);
  EXPECT_EQ(Console().Output.Mode().Attribute, EFI_LIGHTGRAY);
  Type("k");
  EXPECT_EQ(Key->UnicodeChar, u'k');
}

TEST_F(MessageBox, CutsWhatDoesNotFit) {
  std::u16string Long(100, u'x');
  StringView Line = u"y";
  // The box leaves the last screen row free: borders at rows 0 and 23 leave room for 22 lines, so
  // the twenty-third is dropped.
  DrawMessageBox({Long, Line, Line, Line, Line, Line, Line, Line, Line, Line, Line,      Line,
                  Line, Line, Line, Line, Line, Line, Line, Line, Line, Line, u"dropped"});
  EXPECT_EQ(ScreenRow(1), "│" + std::string(75, 'x') + "...│");
  EXPECT_TRUE(ScreenRow(23).starts_with("└"));
  EXPECT_FALSE(ScreenText().contains("dropped"));
  // 0xFFF1 switches to wide characters and 0xFFF0 back to narrow, and neither takes a column
  // itself: 1 + 2 + 2 + 1 = 6.
  EXPECT_EQ(MeasureDisplayWidth(u"a\uFFF1bc\uFFF0d\uFFF1"), 6u);
}

TEST_F(MessageBox, GivesUpOnABrokenKeyboard) {
  auto Working = std::exchange(SystemTable->ConIn->ReadKeyStroke, Always<EFI_DEVICE_ERROR>);
  EXPECT_FALSE(ShowMessageBox({u"text"}));
  SystemTable->ConIn->ReadKeyStroke = Working;
}

}  // namespace

// The hosted machine's console and collation, and the launcher's device-path protocols.
#include "firmware/host/console/console.h"

#include "firmware/host/text.h"
#include "platform/base/device_path_text.h"
#include "platform/uefi/collation.h"
#include "tests/fixture/fixture.h"

namespace {

// Drives the hosted console through its UEFI tables and checks the outcome on the fixture's side:
// screen rows, attributes and a transcript of the output. Print and MoveTo expect success, so a
// test calls the table itself where it awaits a refusal. Keys go in through the console object and
// come out through both input protocols, which draw on the same keys. The decoder is tested
// without a machine. The collation and device-path tests find their protocols by lookup, the
// latter after LoadServices.
class Consoles : public MachineTest {
 protected:
  void Print(std::string_view Text) { EXPECT_OK(Out->OutputString(Out, ToUcs2(Text).c_str())); }
  void MoveTo(size_t Column, size_t Row) { EXPECT_OK(Out->SetCursorPosition(Out, Column, Row)); }

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Out = SystemTable->ConOut;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* In = SystemTable->ConIn;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* InEx = &Console().Keys;
};

TEST_F(Consoles, WrapsScrollsAndKeepsAttributes) {
  std::string Long(85, 'x');
  MoveTo(0, 23);
  // The line end moves the cursor to row 24, the last. The 85 characters then fill its 80 columns
  // and scroll the screen once for the remaining five, which lifts "top" from row 23 to row 22.
  Print("top\r\n");
  EXPECT_OK(Out->SetAttribute(Out, EFI_YELLOW | EFI_BACKGROUND_BLUE));
  Print(Long);
  EXPECT_EQ(ScreenRow(22), "top");
  EXPECT_EQ(ScreenRow(24), "xxxxx");
  EXPECT_EQ(AttributeAt(0, 22), EFI_LIGHTGRAY);
  // Nothing was printed in column 79 of this row, so the row scrolled in must have taken the
  // current attribute: yellow 0x0E with a blue background 0x10.
  EXPECT_EQ(AttributeAt(79, 24), 0x1E);
  // A wrap on the screen is no line end in the transcript, so the 85 characters stay together.
  EXPECT_EQ(TakeOutput(), "top\n" + Long);

  // Columns run from 0 to 79 here and modes from 0 to MaxMode - 1, so both calls go one past the
  // end.
  EXPECT_EQ(Out->SetCursorPosition(Out, 80, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(Out->SetMode(Out, Out->Mode->MaxMode), EFI_UNSUPPORTED);
  EXPECT_OK(Out->SetMode(Out, 2));
  MoveTo(99, 30);
  EXPECT_EQ(ScreenText(), "");
}

TEST_F(Consoles, TheTranscriptHasLinesAsTheyLastStood) {
  MoveTo(0, 24);
  Print("> ecko" + std::string(80, '.'));
  // The long line scrolled once as it wrapped, so its start now stands in row 23 and column 4
  // holds the k of "ecko". The second row holds the last six dots, which is why the cursor goes
  // back to column 6 before the line is ended.
  MoveTo(4, 23);
  Print("h");
  MoveTo(6, 24);
  Print("\r\nbare\nfeeds\r\n5 left\r4 left\r\n\x1B[2J€😀\r\n");
  // A line feed without a return gives no indentation, a return lets "4 left" replace "5 left",
  // and the escape character becomes a question mark.
  EXPECT_EQ(TakeOutput(), "> echo" + std::string(80, '.') + "\nbare\nfeeds\n4 left\n?[2J€😀\n");

  Print("shown");
  EXPECT_EQ(TakeOutput(), "shown");
  Print("\b\b\bi\r\n");
  // "shown" was already taken without a line end. Three steps back from column 5 reach the o in
  // column 2, and since the line has changed it is given again whole, after a line end.
  EXPECT_EQ(TakeOutput(), "\nshiwn\n");
}

TEST(KeyDecoding, ReadsSequencesHoweverTheyAreCut) {
  using KEYS = std::vector<EFI_INPUT_KEY>;
  using CASE = std::pair<std::string, KEYS>;
  // A return with its line feed is one Enter, and a line feed alone is another. A sequence that
  // means no key is swallowed, as are bytes that are not UTF-8, but the z after the cut-off \xC3
  // is kept.
  for (auto [Input, Expected] :
       {CASE{"\r\n\n\x7F", {{0, u'\r'}, {0, u'\r'}, {0, u'\b'}}},
        {"\x1B[1;5D\x1B[3;2~\x1B[24~\x1B[[A", {{SCAN_LEFT}, {SCAN_DELETE}, {SCAN_F12}, {SCAN_F1}}},
        {"\x1B\x1Bq\x1B", {{SCAN_ESC}, {SCAN_ESC}, {0, u'q'}, {SCAN_ESC}}},
        {"\x1BOk", {{SCAN_ESC}, {0, u'O'}, {0, u'k'}}},
        {"\x1B[200~€\xFF\xC3z", {{0, u'€'}, {0, u'z'}}}}) {
    // One byte at a time, then all at once: the decoder has to carry an unfinished sequence or
    // character from one Feed to the next.
    for (size_t Piece : {size_t{1}, Input.size()}) {
      KeyDecoder Decoder;
      KEYS Keys;
      for (size_t Start = 0; Start < Input.size(); Start += Piece)
        for (auto Data : Decoder.Feed(Input.substr(Start, Piece))) Keys.push_back(Data.Key);
      // An escape at the end of the input may yet begin a sequence, so it takes Finish to settle
      // that it was the key itself.
      for (auto Data : Decoder.Finish()) Keys.push_back(Data.Key);
      EXPECT_TRUE(Keys == Expected) << testing::PrintToString(Input);
    }
  }
}

TEST_F(Consoles, AKeyNotifiesWhenItGoesDownAndIsStillRead) {
  // The callback is a plain function pointer, so the lambda can capture nothing and counts in a
  // static, which is set back in case the test is repeated in one process.
  static int Calls;
  Calls = 0;
  auto Count = [](EFI_KEY_DATA*) { return ++Calls, EFI_SUCCESS; };
  EFI_KEY_DATA Key = ControlKey(u's');
  void* Handle = nullptr;
  ASSERT_OK(InEx->RegisterKeyNotify(InEx, &Key, Count, &Handle));

  Console().Keys.Type("\x13");
  Console().Keys.Press(CharacterKey(u's'));
  EXPECT_EQ(Calls, 0);
  // Three keys go in and two come out, as the reset drops one and leaves the typed control
  // character to be read.
  EXPECT_OK(In->Reset(In, false));
  EXPECT_OK(In->ReadKeyStroke(In, &Key.Key));
  EXPECT_EQ(Key.Key.UnicodeChar, 0x13);
  Console().Keys.Press(ControlKey(u's'));
  // The typed 0x13 and the pressed Ctrl+S both match the registered key; the plain s does not.
  EXPECT_EQ(Calls, 2);
  EXPECT_OK(InEx->ReadKeyStrokeEx(InEx, &Key));
  // The extended protocol gives the letter, where the simple one gave the control character 0x13.
  EXPECT_EQ(Key.Key.UnicodeChar, u's');
  EXPECT_EQ(BootServices->CheckEvent(In->WaitForKey), EFI_NOT_READY);

  EXPECT_OK(InEx->UnregisterKeyNotify(InEx, Handle));
  EXPECT_EQ(InEx->UnregisterKeyNotify(InEx, Handle), EFI_INVALID_PARAMETER);
  Console().Keys.Press(ControlKey(u's'));
  EXPECT_EQ(Calls, 2);
}

using Services = MachineTest;

TEST_F(Services, CollationIgnoresCaseAndMatchesPatterns) {
  auto* Names = LocateProtocol<EFI_UNICODE_COLLATION_PROTOCOL>().value();
  EXPECT_EQ(Names->StriColl(Names, u"Étéαяё", u"éTÉΑЯЁ"), 0);
  EXPECT_LT(Names->StriColl(Names, u"a", u"B"), 0);
  EXPECT_GT(Names->StriColl(Names, u"ab", u"A"), 0);
  using CASE = std::tuple<std::u16string, std::u16string, bool>;
  // The range A-E takes a lower-case d, and a set that is never closed matches nothing. The last
  // case has so many ways to share 200 letters among its stars that a matcher trying them all
  // would not finish.
  for (auto [Text, Pattern, Matches] : {CASE{u"a.b.Txt", u"*.tXT", true},
                                        {u"", u"**", true},
                                        {u"ab", u"?", false},
                                        {u"d7", u"[xA-E][0-9]", true},
                                        {u"f", u"[a-e]", false},
                                        {u"[", u"[", false},
                                        {std::u16string(200, u'a'), u"*a*a*a*a*a*a*a*a*a*b", false}})
    EXPECT_EQ(Names->MetaiMatch(Names, Text.c_str(), Pattern.c_str()), Matches) << ToUtf8(Pattern);
}

TEST_F(Services, DevicePathsAreBuiltSplitAndConverted) {
  LoadServices();
  auto* Paths = LocateProtocol<EFI_DEVICE_PATH_UTILITIES_PROTOCOL>().value();
  auto* FromText = LocateProtocol<EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL>().value();
  auto* ToText = LocateProtocol<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL>().value();
  using Block = Owned<EFI_DEVICE_PATH_PROTOCOL>;
  auto TextOf = [&](const Block& Path) {
    return ToUtf8(String::Adopt(ToText->ConvertDevicePathToText(Path.Get(), false, false)));
  };
  Block Root{FromText->ConvertTextToDevicePath(u"PciRoot(0x0)")};
  Block Node{FromText->ConvertTextToDeviceNode(u"Vlan(5)")};
  Block Longer{Paths->AppendDeviceNode(Root.Get(), Node.Get())};
  Block Both{Paths->AppendDevicePathInstance(Longer.Get(), Root.Get())};
  EXPECT_TRUE(Paths->IsDevicePathMultiInstance(Both.Get()));

  // Rest is a cursor into the memory that Both owns, so Both must outlive it. Each call returns a
  // new copy of one instance and moves Rest on; after the last it is null, and the third call
  // gives null.
  auto* Rest = Both.Get();
  size_t Size = 0;
  EXPECT_EQ(TextOf(Block{Paths->GetNextDevicePathInstance(&Rest, &Size)}), "PciRoot(0x0)/Vlan(5)");
  EXPECT_EQ(Size, Paths->GetDevicePathSize(Longer.Get()));
  EXPECT_EQ(TextOf(Block{Paths->GetNextDevicePathInstance(&Rest, &Size)}), "PciRoot(0x0)");
  EXPECT_EQ(Paths->GetNextDevicePathInstance(&Rest, &Size), nullptr);
  // A node's header alone takes four bytes, so a length of 3 is refused.
  EXPECT_EQ(Paths->CreateDeviceNode(1, 1, 3), nullptr);
  EXPECT_EQ(Paths->DuplicateDevicePath(nullptr), nullptr);
}

}  // namespace

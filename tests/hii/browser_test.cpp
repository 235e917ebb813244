// The form browser, worked by keys on the sample form set.
#include <gmock/gmock.h>

#include "firmware/host/console/console.h"
#include "firmware/host/text.h"
#include "platform/base/device_path_text.h"
#include "platform/base/variable.h"
#include "platform/uefi/form_browser_extension.h"
#include "tests/fixture/forms.h"
#include "tests/hii/sample_form.h"

using testing::ElementsAre;
using testing::Pair;

namespace {

// A test opens a form, which leaves the browser waiting for keys, then presses them through User
// and compares the screen with what Owner has saved. Edits stay in the browser until a save, so
// Owner.Saved lags behind the rows. Owner's callbacks can answer a change with a status and a
// request to the browser. Going back from the form that was opened first ends the browser, after
// which Finish gives the status and Request holds what Show returned.
class Browser : public SampleFormTest {
 protected:
  // Request is assigned when Show returns, so a test reads it after Finish.
  void Open(EFI_FORM_ID Form = 0) {
    Start([this, Form] {
      Request = TRY(Owner.Show(Form));
      return EFI_SUCCESS;
    });
  }

  void AnswerChangesWith(EFI_BROWSER_ACTION_REQUEST Wanted, EFI_STATUS Status = EFI_SUCCESS) {
    Owner.OnChanged = [=](auto, auto&, auto& Asked) {
      Asked = Wanted;
      return Status;
    };
  }

  // A test that ends inside the browser would pull the form set from under it.
  void TearDown() override {
    // Answering n drops the unsaved changes, and other screens are left by going back. Ten steps
    // bound the loop should the browser refuse to end.
    for (int Step = 0; Step < 10 && IsWaiting(); ++Step) User.Sees("(Y/N)") ? Type("n") : User.Back();
  }

  FormUser User{*this};
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
};

TEST_F(Browser, ShowsTitleBannerRowsHelpAndHints) {
  Open();
  EXPECT_EQ(ScreenText().substr(0, ScreenText().find("   Mood")),
            "                                     Sample\n"
            "  Left banner                                                     Right banner\n"
            "\n"
            " Settings                                            │ What this row is good\n"
            "   Enabled                  [ ]                      │ for, in more words than\n"
            "   Speed                    <Slow>                   │ one line holds.\n"
            "   Name                     []                       │\n"
            "   Secret                   (not set)                │\n"
            "   Order                    <First>                  │\n"
            "                            <Second>                 │\n"
            "                            <Third>                  │\n");
  EXPECT_EQ(ScreenRow(24), " ↑↓ Move   Enter Toggle   F9 Defaults   F10 Save   Esc Exit");
  EXPECT_EQ(User.Value("Mood"), "<Fast>");

  User.Back();
  EXPECT_OK(Finish());
  EXPECT_EQ(ScreenText(), "");
  EXPECT_EQ(Console().Output.Mode().Attribute, EFI_LIGHTGRAY);
}

TEST_F(Browser, SavesEveryKindOfValue) {
  Open();
  EXPECT_THAT(User.Rows(), ElementsAre("Enabled", "Speed", "Name", "Secret", "Order", "Mood", "More"));
  // Port has no row until Enabled is on, as the list above shows, so the toggle must come first.
  User.Select("Enabled");
  User.Set("Port", "4094");
  User.Set("Name", "12345678");
  User.Set("Secret", "hunter2");
  // Two steps up take Third from the end to the front, so the stored numbers 1, 2, 3 become 3, 1,
  // 2; the fourth slot stays 0.
  User.Raise("Order", "Third", 2);
  EXPECT_EQ(User.Value("Order"), "<Third> <First> <Second>");
  EXPECT_EQ(Owner.Saved.Enabled, 0);

  User.Save();
  EXPECT_EQ(Owner.Saved.Enabled, 1);
  EXPECT_EQ(Owner.Saved.Port, 4094);
  EXPECT_TRUE(TextInField(Owner.Saved.Name) == u"12345678");
  EXPECT_TRUE(TextInField(Owner.Saved.Secret) == u"hunter2");
  EXPECT_THAT(Owner.Saved.Order, ElementsAre(3, 1, 2, 0));
  User.Back();
  EXPECT_OK(Finish());
  EXPECT_EQ(Request, EFI_BROWSER_ACTION_REQUEST_NONE);
}

TEST_F(Browser, InputIsEditedAndHeldToItsLimits) {
  Open();
  User.Select("Enabled");
  // The first two lie just outside the range, the third does not fit in 64 bits and must not wrap
  // into it, and the last has no digits.
  for (const char* Number : {"0", "4095", "99999999999999999999", ""}) {
    User.Set("Port", Number);
    EXPECT_TRUE(User.Sees("From 1 to 4094")) << Number;
    User.Back();
  }
  EXPECT_EQ(User.Value("Port"), "[80]");

  User.Set("Name", "x");
  Type("yz0123456789\n");
  EXPECT_EQ(User.Value("Name"), "[xyz01234]");
  User.Select("Name");
  // Home and Delete turn xyz01234 into yz01234, Right steps past the y, and the dash goes in
  // there, which makes eight characters again.
  Type({SCAN_HOME, SCAN_DELETE, SCAN_RIGHT});
  Type("-\n");
  EXPECT_EQ(User.Value("Name"), "[y-z01234]");
}

TEST_F(Browser, APasswordReachesOnlyItsOwner) {
  std::string Heard;
  EFI_STRING_ID Carrier = 0;
  // The owner gets the password as the id of a string, which is readable during the callback; the
  // id is kept to show that it yields an empty text afterwards.
  Owner.OnChanged = [&](auto, auto& Value, auto&) {
    Carrier = Value.string;
    Heard = ToUtf8(*Owner.LookupString(Carrier));
    return EFI_SUCCESS;
  };
  Open();
  User.Select("Secret");
  Type("hunter2");
  EXPECT_TRUE(User.Sees("*******") && !User.Sees("hunt"));
  Type("\n");
  EXPECT_EQ(Heard, "hunter2");
  EXPECT_EQ(User.Value("Secret"), "(set)");
  User.Select("Secret");
  EXPECT_FALSE(User.Sees("*") || User.Sees("hunt"));
  EXPECT_TRUE(Owner.LookupString(Carrier)->empty());
}

TEST_F(Browser, AsksBeforeChangesAreDropped) {
  Open();
  User.Select("Enabled");
  User.Select("More");
  User.Set("Count", "4294967295");
  User.Select("Home");
  User.Back();
  EXPECT_EQ(User.Title(), "More");
  User.Back();
  // This n drops the Count set on More but not the Enabled set on the first form, which the y
  // below saves.
  Type("n");
  EXPECT_EQ(User.Chosen(), "More");
  EXPECT_EQ(User.Value("Enabled"), "[X]");

  User.Back();
  Type("y");
  EXPECT_OK(Finish());
  EXPECT_EQ(Owner.Saved.Enabled, 1);
  EXPECT_EQ(Owner.Saved.Count, 0u);
}

TEST_F(Browser, NeitherAnUndoneChangeNorTheOwnersOwnIsUnsaved) {
  Owner.OnChanged = [](auto, auto&, auto&) {
    // Setting Count does not bring this callback about, but Act does; it edits the browser's copy
    // of the data and not Owner.Saved.
    SAMPLE_DATA Data;
    TRY(GetBrowserBuffer(SampleStore, WritableBytesOf(Data)));
    Data.Count += 42;
    return SetBrowserBuffer(SampleStore, BytesOf(Data)).Status();
  };
  Open(MoreForm);
  User.Set("Count", "1");
  User.Set("Count", "0");
  User.Back();
  EXPECT_OK(Finish());

  Open(MoreForm);
  User.Select("Act");
  EXPECT_EQ(User.Value("Count"), "[42]");
  User.Back();
  EXPECT_OK(Finish());
}

TEST_F(Browser, AFailedSaveIsShownAndKeepsTheValues) {
  Owner.SaveStatus = EFI_WRITE_PROTECTED;
  AnswerChangesWith(EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT);
  Open(MoreForm);
  User.Set("Count", "3");
  User.Select("Act");
  EXPECT_TRUE(User.Sees("The changes could not be saved: Write Protected."));
  Type(" ");
  Owner.SaveStatus = EFI_SUCCESS;
  // The failed attempt kept both the form and its 3. Now the same request saves it and, as More
  // was opened first, ends the browser.
  User.Select("Act");
  EXPECT_OK(Finish());
  EXPECT_EQ(Owner.Saved.Count, 3u);
}

TEST_F(Browser, ARefusedValueGoesBackAndAFailedOneStays) {
  Open();
  // The exit request goes ungranted when the callback fails. An invalid parameter puts the old
  // value back, while a device error is shown and the new value stays.
  AnswerChangesWith(EFI_BROWSER_ACTION_REQUEST_EXIT, EFI_INVALID_PARAMETER);
  User.Set("Name", "bad");
  EXPECT_EQ(User.Value("Name"), "[]");
  AnswerChangesWith(EFI_BROWSER_ACTION_REQUEST_EXIT, EFI_DEVICE_ERROR);
  User.Pick("Mood", "Slow");
  EXPECT_TRUE(User.Sees("Device Error"));
  Type(" ");
  EXPECT_EQ(User.Value("Mood"), "<Slow>");
}

TEST_F(Browser, GrantsEachRequest) {
  struct CASE {
    EFI_BROWSER_ACTION_REQUEST Request;
    uint32_t Saved;
    const char* TitleAfter;
  };
  // The number is the saved Count after 5 was entered, and an empty title means that the browser
  // has ended. The FORM requests that exit go back just one form, which is why the test enters
  // More from the first form.
  for (auto [Asked, Saved, TitleAfter] : {CASE{EFI_BROWSER_ACTION_REQUEST_FORM_APPLY, 5, "More"},
                                          {EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD, 0, "More"},
                                          {EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT, 5, "Sample"},
                                          {EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT, 0, "Sample"},
                                          {EFI_BROWSER_ACTION_REQUEST_SUBMIT, 5, ""},
                                          {EFI_BROWSER_ACTION_REQUEST_EXIT, 0, ""}}) {
    Owner.Saved = {};
    AnswerChangesWith(Asked);
    Open();
    User.Select("More");
    User.Set("Count", "5");
    User.Select("Act");
    EXPECT_EQ(Owner.Saved.Count, Saved) << Asked;
    EXPECT_EQ(User.Title(), TitleAfter) << Asked;
    EXPECT_FALSE(User.Sees("Unsaved")) << Asked;
    TearDown();
    EXPECT_OK(Finish());
  }
}

TEST_F(Browser, CallsTheOwnerInOrder) {
  Open();
  Owner.Calls.clear();
  User.Select("More");
  User.Select("Act");
  // The jump asks with CHANGING before the old form closes, and gets no CHANGED. On the new form
  // the opens come for both questions before the first retrieve.
  EXPECT_THAT(Owner.Calls,
              ElementsAre(Pair(EFI_BROWSER_ACTION_CHANGING, MoreId), Pair(EFI_BROWSER_ACTION_FORM_CLOSE, NameId),
                          Pair(EFI_BROWSER_ACTION_FORM_CLOSE, SecretId), Pair(EFI_BROWSER_ACTION_FORM_CLOSE, MoodId),
                          Pair(EFI_BROWSER_ACTION_FORM_CLOSE, MoreId), Pair(EFI_BROWSER_ACTION_FORM_OPEN, HiddenId),
                          Pair(EFI_BROWSER_ACTION_FORM_OPEN, ActId), Pair(EFI_BROWSER_ACTION_RETRIEVE, HiddenId),
                          Pair(EFI_BROWSER_ACTION_RETRIEVE, ActId), Pair(EFI_BROWSER_ACTION_CHANGING, ActId),
                          Pair(EFI_BROWSER_ACTION_CHANGED, ActId)));
}

TEST_F(Browser, ASavedDefaultThatTakesAResetIsReported) {
  auto* Extension = *LocateProtocol<FORM_BROWSER_EXTENSION_PROTOCOL>();
  Open();
  // Defaults change the rows at once, but the reset becomes due when the new Speed is saved.
  User.LoadDefaults();
  EXPECT_EQ(User.Value("Speed"), "<Fast>");
  EXPECT_FALSE(Extension->IsResetRequired());
  User.Save();
  EXPECT_EQ(Owner.Saved.Speed, 7);
  EXPECT_TRUE(Extension->IsResetRequired());
  User.Back();
  EXPECT_OK(Finish());
  EXPECT_EQ(Request, EFI_BROWSER_ACTION_REQUEST_RESET);
}

TEST_F(Browser, FollowsThePlatformsLanguageAtOnce) {
  Owner.OnChanged = [](auto, auto&, auto&) {
    return WriteVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, LastingVariable, BytesOf("fr")).Status();
  };
  Open();
  User.Pick("Mood", "Slow");
  EXPECT_EQ(User.Title(), "Exemple");
}

TEST_F(Browser, ScrollsALongFormAndSendsOnlyWhatChanged) {
  OPCODE_BUFFER Rows;
  for (uint16_t Index = 0; Index < 60; ++Index) {
    EFI_STRING_ID Prompt = *Owner.AddString(ToUcs2("Row " + std::to_string(Index)));
    ASSERT_OK(AppendOpcode(Rows, Ifr::Action({static_cast<uint16_t>(0x100 + Index), Prompt, 0})));
  }
  // A subtitle cannot be chosen, so this one lies past the last row that the cursor reaches;
  // moving to Row 59 must still bring it into view.
  ASSERT_OK(AppendOpcode(Rows, Ifr::Subtitle(SampleText::Section)));
  ASSERT_OK(Owner.Splice(ListForm, ListLabel, Rows));
  Open(ListForm);
  EXPECT_TRUE(User.Sees("▼") && !User.Sees("▲"));

  // What is written behind the browser's back stays, unless the browser sends that row again.
  SystemTable->ConOut->SetCursorPosition(SystemTable->ConOut, 20, 10);
  SystemTable->ConOut->OutputString(SystemTable->ConOut, u"stray");
  Type({SCAN_DOWN});
  EXPECT_TRUE(User.Sees("stray"));
  Type("\n");
  EXPECT_FALSE(User.Sees("stray"));

  Type({SCAN_PAGE_DOWN});
  // Down had reached Row 1, and a page is 21 rows: 1 + 21 = 22.
  EXPECT_EQ(User.Chosen(), "Row 22");
  Type({SCAN_HOME, SCAN_UP});
  EXPECT_EQ(User.Chosen(), "Row 59");
  EXPECT_TRUE(User.Sees("Settings") && User.Sees("▲") && !User.Sees("▼"));
}

TEST_F(Browser, AReferenceFindsItsFormSetByTheDriversPath) {
  SampleOwner Other;
  // Both owners publish the same form set, so a Speed of 7, shown as Fast, tells this one from
  // Owner, whose Speed is Slow.
  Other.Saved.Speed = 7;
  ASSERT_OK(Other.Publish(*DevicePathOf(Owner.Handle())));
  EFI_STRING_ID Path = *Owner.AddString(*DevicePathToText(*DevicePathOf(Other.Handle())));
  OPCODE_BUFFER Rows;
  ASSERT_OK(AppendRefToFormSetOpcode(Rows, {0x100, SampleText::First, 0}, SampleGuid, Path));
  ASSERT_OK(AppendRefToFormSetOpcode(Rows, {0x101, SampleText::Second, 0}, EFI_GUID{9, 0, 0, {}}, 0));
  ASSERT_OK(Owner.Splice(ListForm, ListLabel, Rows));

  Open(ListForm);
  User.Select("Second");
  EXPECT_TRUE(User.Sees("The form cannot be shown: Not Found."));
  Type(" ");
  User.Select("First");
  EXPECT_EQ(User.Value("Speed"), "<Fast>");

  // Its driver may go while it is shown.
  Other.OnChanged = [&](auto, auto&, auto&) { return Other.Withdraw().Status(); };
  // The callback withdraws the form set in use; after the message the browser falls back to the
  // list that led there.
  User.Pick("Mood", "Slow");
  Type(" ");
  EXPECT_EQ(User.Chosen(), "First");
}

TEST_F(Browser, AnOwnerMayShowFormsFromItsCallback) {
  SampleOwner Inner;
  ASSERT_OK(Inner.Publish(*DevicePathOf(Owner.Handle())));
  // The callback runs a second browser inside the first, and Inner's exit request ends just that
  // one.
  Owner.OnChanged = [&](auto, auto&, auto&) { return Inner.Show().Status(); };
  Inner.OnChanged = [](auto, auto&, auto& Asked) {
    Asked = EFI_BROWSER_ACTION_REQUEST_EXIT;
    return EFI_SUCCESS;
  };
  Open(MoreForm);
  User.Set("Count", "5");
  User.Select("Act");
  User.Pick("Mood", "Slow");
  EXPECT_EQ(User.Value("Count"), "[5]");
  // The first form of Inner has a banner and More has none, so a leftover would show here.
  EXPECT_FALSE(User.Sees("banner"));
}

TEST_F(Browser, AFormThatIsNotThereLeavesTheScreenAlone) {
  SystemTable->ConOut->OutputString(SystemTable->ConOut, u"before");
  EXPECT_EQ(Owner.Show(0x99).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(ScreenText(), "before");
}

}  // namespace

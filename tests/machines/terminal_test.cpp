// The terminal at which the tests of whole machines sit, with a shell script in the machine's place.
#include <gmock/gmock.h>

#include "tests/fixture/process/fixture.h"

namespace {

// A page whose chosen row is "option". The first key draws over its top row only, and the second draws it again.
constexpr char Pages[] = R"(printf 'menu\n\033[30;47moption\033[0m'; read Key;)"
                         R"(printf '\033[1;1Hpage'; read Key;)"
                         R"(printf '\033[1;1Hmenu\033[2;1H\033[30;47moption\033[0m'; read Key)";

TEST(Terminal, CountsAfterAKeyOnlyWhatIsDrawnSince) {
  TerminalSession User{{"sh", "-c", Pages}};
  ASSERT_TRUE(User.ExpectOnScreen("option"));
  User.Type("\r");
  ASSERT_TRUE(User.ExpectOnScreen("page"));
  EXPECT_EQ(User.Screen().Text(), "page\noption");

  User.Type("\r");
  EXPECT_FALSE(User.Shows("option"));
  EXPECT_EQ(User.HighlightedRow(), std::nullopt);
  ASSERT_TRUE(User.ExpectOnScreen("option"));
  EXPECT_EQ(User.Screen().Row(0), "menu");
  EXPECT_EQ(User.HighlightedRow(), 1U);

  User.Type("\r");
  EXPECT_EQ(User.Finish(), 0);
}

}  // namespace

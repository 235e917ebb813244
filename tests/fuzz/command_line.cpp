// The road from a line of text to an argument vector: comment, expansion, pipes, redirection tokens and splitting.
// Whatever comes out must come out again when it is escaped and split anew.
#include <algorithm>
#include <cstdlib>

#include "shell/lib/environment.h"
#include "shell/lib/script.h"
#include "shell/line/arguments.h"
#include "shell/line/expansion.h"
#include "shell/line/pipes.h"
#include "shell/line/redirection_syntax.h"
#include "tests/fixture/test_machine.h"

namespace {

void Require(bool Holds) {
  if (!Holds) std::abort();
}

// The machine and the script are built once and shared by all inputs. The stored values hold
// percent signs, quotes, a caret, a pipe and a redirection sign, so expansion can bring in syntax
// that the input itself lacks.
RUNNING_SCRIPT& PrepareShell() {
  static TestMachine Machine{{.Volumes = 0}};
  static RUNNING_SCRIPT Script;
  Require(StoreShellVariable(u"a", u"%b%%b% \"", true) && StoreShellVariable(u"b", u"^ > -?", true) &&
          StoreAliasVariable(u"echo \"x y\" |", u"e", true) && SetScriptVariable(u"%i", u"%i%", Script.Variables));
  return Script;
}

// Escapes each character and quotes each argument, so that an empty one survives as a bare pair of
// quotes. With E for the escape character, the argument a| is written as "EaE|" after a space.
void CheckRoundTrip(const Vector<String>& Arguments) {
  std::u16string Escaped;
  for (const String& Argument : Arguments) {
    Escaped += u" \"";
    for (char16_t Character : Argument) Escaped += {EscapeCharacter, Character};
    Escaped += u'"';
  }
  Require(std::ranges::equal(SplitCommandLine(Escaped, true).value(), Arguments));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static ActiveScriptScope Script{PrepareShell()};
  // Each input byte becomes one UTF-16 unit, so before expansion the text stays within 0 to 0xFF.
  auto Line = ExpandCommandLine(CutComment(std::u16string{Data, Data + Size}));
  if (!Line) return 0;
  Require(!HasUnquotedPipe(*Line) || Line->View().contains(u'|'));
  auto Redirected = ParseRedirections(*Line);
  if (!Redirected) return 0;
  Require(Line->View().starts_with(Redirected->Command));

  auto Stripped = SplitCommandLine(Redirected->Command, true);
  auto Quoted = SplitCommandLine(Redirected->Command, false);
  // Stripping may change the text of an argument, but neither the outcome of the split nor the
  // number of arguments.
  Require(Stripped.Status() == Quoted.Status());
  if (!Stripped) return 0;
  Require(Stripped->size() == Quoted->size());
  CheckRoundTrip(*Stripped);
  return 0;
}

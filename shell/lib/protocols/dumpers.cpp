// Builds a dumper's text.
#include "shell/lib/protocols/dumpers.h"

#include "shell/lib/hii_package.h"
#include "shell/lib/text/hex_dump.h"

Description& Description::AddHexDump(ByteView Data) {
  if (Outcome) Outcome = AppendHexDumpText(Text, Data);
  return *this;
}

Result<String> Description::Finish() {
  TRY(Outcome);
  return std::move(Text);
}

Description& Description::AddList(MESSAGE Message, FormatArguments Arguments) {
  auto Pattern = TextOf(Message);
  if (Pattern) return AddList(*Pattern, Arguments);
  Outcome = Pattern.error();
  return *this;
}

Description& Description::AddList(StringView Pattern, FormatArguments Arguments) {
  if (Outcome) Outcome = AppendFormatList(Text, Pattern, Arguments);
  return *this;
}

// type: prints files as ASCII or UCS-2 text.
#include "shell/commands/interactive/named_files.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-a"}, {u"-u"}};

constexpr size_t ChunkSize = 4096;

enum class ENCODING { Undecided, Ascii, Ucs2 };

// Turns a file's bytes, chunk by chunk, into text that is safe to print.
class TextDecoder {
 public:
  explicit TextDecoder(ENCODING Encoding) : Encoding(Encoding) {}

  Result<String> Decode(ByteView Chunk) {
    if (std::exchange(AtStart, false)) Chunk = SettleEncoding(Chunk);
    String Shown;
    TRY(Shown.Reserve(Chunk.size()));
    if (Encoding == ENCODING::Ascii) {
      for (uint8_t Byte : Chunk) TRY(Show(Byte <= u'~' ? Byte : Unprintable, Shown));
    } else {
      for (ByteReader Reader{Chunk}; auto Character = Reader.Read<char16_t>();) TRY(Show(*Character, Shown));
    }
    return Shown;
  }

 private:
  static constexpr char16_t Unprintable = u'.';

  // Gives the first chunk without its byte-order mark.
  ByteView SettleEncoding(ByteView Chunk) {
    bool Marked = OrEmpty(ReadAt<char16_t>(Chunk)) == ByteOrderMark;
    if (Encoding == ENCODING::Undecided) Encoding = Marked ? ENCODING::Ucs2 : ENCODING::Ascii;
    return Marked && Encoding == ENCODING::Ucs2 ? Chunk.subspan(sizeof ByteOrderMark) : Chunk;
  }

  Result<> Show(char16_t Character, String& Shown) {
    char16_t Before = std::exchange(Previous, Character);
    if (Character == u'\n' && Before != u'\r') return Shown.Append(u"\r\n");
    return Shown.Append(Character >= u' ' || Character == u'\r' || Character == u'\n' ? Character : Unprintable);
  }

  ENCODING Encoding;
  bool AtStart = true;
  char16_t Previous = 0;
};

// Ends where the file ended when it was opened, so that "type a >> a" ends too.
Result<> PrintFile(const LISTED_FILE& Entry, ENCODING Encoding) {
  TextDecoder Decoder{Encoding};
  auto Buffer = TRY(Bytes::OfSize(ChunkSize));
  for (uint64_t Left = Entry.Info->FileSize; Left > 0 && !IsExecutionBreakRequested();) {
    size_t Size = TRY(Entry.Handle.Read(ByteSpan{Buffer}.first(Left < ChunkSize ? Left : ChunkSize)));
    auto Shown = TRY(Decoder.Decode(ByteView{Buffer}.first(Size)));
    if (Failed(WriteToStandardOutput(Shown)) || Size < ChunkSize) break;
    Left -= Size;
  }
  return {};
}

Result<> TypeNamedFile(const LISTED_FILE& Entry, ENCODING Encoding) {
  if (Failed(Entry.Status)) return Fail(SHELL_NOT_FOUND, Text::CannotOpenFile, Entry.FileName());
  if (Entry.IsDirectory()) return Fail(SHELL_NOT_FOUND, Text::TypeIsDirectory, Entry.FileName());
  auto Printed = PrintFile(Entry, Encoding);
  WriteToStandardOutput(u"\r\n");
  if (!Printed) return Refuse(Text::TypeReadFailed, Entry.FileName());
  return {};
}

Result<ENCODING> ChooseEncoding(const ParameterPackage& Arguments) {
  bool Ascii = Arguments.IsOptionPresent(u"-a");
  bool Ucs2 = Arguments.IsOptionPresent(u"-u");
  if (Ascii && Ucs2) return Refuse(Text::InvalidArgument, u"-a & -u");
  if (Ascii) return ENCODING::Ascii;
  return Ucs2 ? ENCODING::Ucs2 : ENCODING::Undecided;
}

Result<SHELL_STATUS> CommandType(const ParameterPackage& Arguments) {
  ENCODING Encoding = TRY(ChooseEncoding(Arguments));
  if (Arguments.Operands().empty()) return Refuse(Text::TooFewArguments);
  auto Type = [Encoding](const LISTED_FILE& Entry, StringView) { return TypeNamedFile(Entry, Encoding); };
  return VisitNamedFiles(Arguments.Operands(), OpenToRead, Text::CannotOpenFile, Type);
}

}  // namespace

extern const COMMAND TypeCommand{
    .Name = u"type",
    .Handler = CommandType,
    .Manual = Text::TypeManual,
    .Options = Options,
};

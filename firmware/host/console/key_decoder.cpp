// Reads keys from the bytes that a terminal sends (ECMA-48, 5.4, and the function keys of the common terminals).
#include "firmware/host/console/key_decoder.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "firmware/host/text.h"

namespace {

// Turns bytes into keys. Feed appends to Held, and Decode calls DecodeOne on the rest until a step
// reports length 0, an incomplete key whose bytes stay in Held for the next call. Finish runs the
// same loop with Final set, which settles those bytes instead of waiting.
constexpr char Escape = '\x1B';
constexpr char Rubout = '\x7F';
// Past this many bytes an unended sequence is not waited for, and its escape character becomes the
// Escape key.
constexpr size_t LongestSequence = 16;

struct KEY_SEQUENCE {
  std::string_view Text;  // after the escape character, without a modifier
  EFI_SCAN_CODE ScanCode;
};

constexpr KEY_SEQUENCE KeySequences[] = {
    {"[A", SCAN_UP},    {"[B", SCAN_DOWN},    {"[C", SCAN_RIGHT},   {"[D", SCAN_LEFT},     {"[H", SCAN_HOME},
    {"[F", SCAN_END},   {"OA", SCAN_UP},      {"OB", SCAN_DOWN},    {"OC", SCAN_RIGHT},    {"OD", SCAN_LEFT},
    {"OH", SCAN_HOME},  {"OF", SCAN_END},     {"[1~", SCAN_HOME},   {"[7~", SCAN_HOME},    {"[4~", SCAN_END},
    {"[8~", SCAN_END},  {"[2~", SCAN_INSERT}, {"[3~", SCAN_DELETE}, {"[5~", SCAN_PAGE_UP}, {"[6~", SCAN_PAGE_DOWN},
    {"OP", SCAN_F1},    {"OQ", SCAN_F2},      {"OR", SCAN_F3},      {"OS", SCAN_F4},       {"[[A", SCAN_F1},
    {"[[B", SCAN_F2},   {"[[C", SCAN_F3},     {"[[D", SCAN_F4},     {"[[E", SCAN_F5},      {"[11~", SCAN_F1},
    {"[12~", SCAN_F2},  {"[13~", SCAN_F3},    {"[14~", SCAN_F4},    {"[15~", SCAN_F5},     {"[17~", SCAN_F6},
    {"[18~", SCAN_F7},  {"[19~", SCAN_F8},    {"[20~", SCAN_F9},    {"[21~", SCAN_F10},    {"[23~", SCAN_F11},
    {"[24~", SCAN_F12},
};

// So many bytes make a key, or something that is none. No bytes: more must come first.
struct DECODED {
  size_t Length = 0;
  std::optional<EFI_KEY_DATA> Key{};
};

// "[1;5A" is Up with the control key; it counts as Up.
std::string WithoutModifier(std::string_view Sequence) {
  size_t Separator = Sequence.find(';');
  if (Separator == Sequence.npos) return std::string{Sequence};
  // With a tilde the number stays: "[3;5~" gives "[3~". With a letter it goes: "[1;5A" gives "[A".
  return std::string{Sequence.substr(0, Sequence.back() == '~' ? Separator : 1)} + Sequence.back();
}

DECODED DecodeEscape(std::string_view Input, bool Final) {
  constexpr DECODED EscapeKey{1, ScanKey(SCAN_ESC)};
  if (Input.size() > 1 && Input[1] != '[' && Input[1] != 'O') return EscapeKey;
  // Last is the index of the ending byte. In "\x1B[[A" that is 3, where the search would stop at
  // the second bracket.
  size_t Last = Input.starts_with("\x1B[[") ? 3 : Input.find_first_not_of("0123456789;", 2);
  if (Last >= Input.size()) return Final || Input.size() > LongestSequence ? EscapeKey : DECODED{};

  std::string Sequence = WithoutModifier(Input.substr(1, Last));
  auto Known = std::ranges::find(KeySequences, Sequence, &KEY_SEQUENCE::Text);
  if (Known != std::end(KeySequences)) return {Last + 1, ScanKey(Known->ScanCode)};
  // An unknown sequence of this form is swallowed whole, so that its bytes are not read as typed
  // text.
  bool IsSequence = Input[1] == '[' && Input[Last] >= '@' && Input[Last] <= '~';
  return IsSequence ? DECODED{Last + 1} : EscapeKey;
}

DECODED DecodeMultiByte(std::string_view Input, bool Final) {
  // The leading one bits give the length: 0xE2 is 11100010, so three bytes.
  size_t Length = std::countl_one(static_cast<uint8_t>(Input[0]));
  if (Length > 4) return {1};
  if (Input.size() < Length) return {Final ? 1U : 0U};
  std::u16string Text = ToUcs2(Input.substr(0, Length));
  // Anything but one valid UCS-2 unit gives no key. One byte is dropped, and decoding goes on at
  // the next.
  if (Text.size() != 1 || Text[0] == ReplacementCharacter) return {1};
  return {Length, CharacterKey(Text[0])};
}

DECODED DecodeOne(std::string_view Input, bool Final) {
  uint8_t Byte = Input[0];
  switch (Byte) {
    case Escape: return DecodeEscape(Input, Final);
    case '\r':
    case '\n': return {1, CharacterKey(CHAR_CARRIAGE_RETURN)};
    case '\b':
    case Rubout: return {1, CharacterKey(CHAR_BACKSPACE)};
    case '\t': return {1, CharacterKey(CHAR_TAB)};
    default: break;
  }
  if (Byte > Rubout) return DecodeMultiByte(Input, Final);
  if (Byte >= ' ') return {1, CharacterKey(Byte)};
  // Byte 3 gives 'c', for Ctrl-C. Bytes 0 and 28 to 31 land outside the letters and give no key.
  char16_t Letter = u'a' + Byte - 1;
  return Letter >= u'a' && Letter <= u'z' ? DECODED{1, ControlKey(Letter)} : DECODED{1};
}

}  // namespace

std::vector<EFI_KEY_DATA> KeyDecoder::Feed(std::string_view Input) {
  Held += Input;
  return Decode(false);
}

std::vector<EFI_KEY_DATA> KeyDecoder::Finish() { return Decode(true); }

std::vector<EFI_KEY_DATA> KeyDecoder::Decode(bool Final) {
  std::vector<EFI_KEY_DATA> Keys;
  std::string_view Rest = Held;
  while (!Rest.empty()) {
    auto [Length, Key] = DecodeOne(Rest, Final);
    if (Length == 0) break;
    // AfterReturn outlives the call, so a CR LF split between two feeds is still one Enter: the CR
    // gives the key and the LF is dropped.
    bool EndsReturn = std::exchange(AfterReturn, Rest[0] == '\r') && Rest[0] == '\n';
    if (Key && !EndsReturn) Keys.push_back(*Key);
    Rest.remove_prefix(Length);
  }
  // Rest is a view into Held, so nothing is erased until the loop is over.
  Held.erase(0, Held.size() - Rest.size());
  return Keys;
}

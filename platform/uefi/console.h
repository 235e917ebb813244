// The text console and the pointer (UEFI 2.10, 12.2 to 12.5).
#pragma once

#include "platform/uefi/types.h"

// A key with a character has ScanCode zero; one without, such as an arrow, has UnicodeChar zero.
// Equality compares both.
struct EFI_INPUT_KEY {
  uint16_t ScanCode;
  char16_t UnicodeChar;

  bool operator==(const EFI_INPUT_KEY&) const = default;
};
static_assert(sizeof(EFI_INPUT_KEY) == 4);

inline constexpr char16_t CHAR_NULL = 0x00;
inline constexpr char16_t CHAR_BACKSPACE = 0x08;
inline constexpr char16_t CHAR_TAB = 0x09;
inline constexpr char16_t CHAR_LINEFEED = 0x0A;
// What the Enter key gives; PromptWatch takes it as the end of a line.
inline constexpr char16_t CHAR_CARRIAGE_RETURN = 0x0D;

// These overlap the control characters: 0x08 is SCAN_DELETE here but CHAR_BACKSPACE as a
// character. So a value means something only together with the field it came from.
enum EFI_SCAN_CODE : uint16_t {
  SCAN_NULL = 0x00,
  SCAN_UP = 0x01,
  SCAN_DOWN = 0x02,
  SCAN_RIGHT = 0x03,
  SCAN_LEFT = 0x04,
  SCAN_HOME = 0x05,
  SCAN_END = 0x06,
  SCAN_INSERT = 0x07,
  SCAN_DELETE = 0x08,
  SCAN_PAGE_UP = 0x09,
  SCAN_PAGE_DOWN = 0x0A,
  SCAN_F1 = 0x0B,
  SCAN_F2 = 0x0C,
  SCAN_F3 = 0x0D,
  SCAN_F4 = 0x0E,
  SCAN_F5 = 0x0F,
  SCAN_F6 = 0x10,
  SCAN_F7 = 0x11,
  SCAN_F8 = 0x12,
  SCAN_F9 = 0x13,
  SCAN_F10 = 0x14,
  SCAN_F11 = 0x15,
  SCAN_F12 = 0x16,
  SCAN_ESC = 0x17,
};

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
  static constexpr EFI_GUID Guid = "387477C1-69C7-11D2-8E39-00A0C969723B"_guid;

  EFI_STATUS (*Reset)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, bool ExtendedVerification);
  // Does not wait: without a key it returns EFI_NOT_READY. To wait, pass WaitForKey to
  // WaitForEvent first.
  EFI_STATUS (*ReadKeyStroke)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key);
  EFI_EVENT WaitForKey;
};
static_assert(sizeof(EFI_SIMPLE_TEXT_INPUT_PROTOCOL) == 24);

// Unless this bit is set, the other shift bits say nothing. A held left Shift reads as 0x80000002.
inline constexpr uint32_t EFI_SHIFT_STATE_VALID = 0x80000000;
inline constexpr uint32_t EFI_RIGHT_SHIFT_PRESSED = 0x001;
inline constexpr uint32_t EFI_LEFT_SHIFT_PRESSED = 0x002;
inline constexpr uint32_t EFI_RIGHT_CONTROL_PRESSED = 0x004;
inline constexpr uint32_t EFI_LEFT_CONTROL_PRESSED = 0x008;
inline constexpr uint32_t EFI_RIGHT_ALT_PRESSED = 0x010;
inline constexpr uint32_t EFI_LEFT_ALT_PRESSED = 0x020;
inline constexpr uint32_t EFI_RIGHT_LOGO_PRESSED = 0x040;
inline constexpr uint32_t EFI_LEFT_LOGO_PRESSED = 0x080;
inline constexpr uint32_t EFI_MENU_KEY_PRESSED = 0x100;
inline constexpr uint32_t EFI_SYS_REQ_PRESSED = 0x200;

using EFI_KEY_TOGGLE_STATE = uint8_t;
inline constexpr EFI_KEY_TOGGLE_STATE EFI_TOGGLE_STATE_VALID = 0x80;
// Given to SetState, asks that keys such as Shift be reported on their own as well. With
// EFI_TOGGLE_STATE_VALID and Caps Lock the state is 0xC4.
inline constexpr EFI_KEY_TOGGLE_STATE EFI_KEY_STATE_EXPOSED = 0x40;
inline constexpr EFI_KEY_TOGGLE_STATE EFI_SCROLL_LOCK_ACTIVE = 0x01;
inline constexpr EFI_KEY_TOGGLE_STATE EFI_NUM_LOCK_ACTIVE = 0x02;
inline constexpr EFI_KEY_TOGGLE_STATE EFI_CAPS_LOCK_ACTIVE = 0x04;

struct EFI_KEY_STATE {
  uint32_t KeyShiftState;
  EFI_KEY_TOGGLE_STATE KeyToggleState;
};

struct EFI_KEY_DATA {
  EFI_INPUT_KEY Key;
  EFI_KEY_STATE KeyState;
};
// The key takes 4 bytes and the state 8: four of shift bits, one of toggles and three of padding.
static_assert(sizeof(EFI_KEY_DATA) == 12);

using EFI_KEY_NOTIFY_FUNCTION = EFI_STATUS (*)(EFI_KEY_DATA* KeyData);

struct EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL {
  static constexpr EFI_GUID Guid = "DD9E7534-7762-4698-8C14-F58517A625AA"_guid;

  EFI_STATUS (*Reset)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, bool ExtendedVerification);
  EFI_STATUS (*ReadKeyStrokeEx)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, EFI_KEY_DATA* KeyData);
  EFI_EVENT WaitForKeyEx;
  EFI_STATUS (*SetState)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, const EFI_KEY_TOGGLE_STATE* KeyToggleState);
  // A shift or toggle state of zero in KeyData matches whatever the state is. The handle returned
  // is what UnregisterKeyNotify takes.
  EFI_STATUS (*RegisterKeyNotify)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, const EFI_KEY_DATA* KeyData,
                                  EFI_KEY_NOTIFY_FUNCTION KeyNotificationFunction, void** NotifyHandle);
  EFI_STATUS (*UnregisterKeyNotify)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, void* NotificationHandle);
};
static_assert(sizeof(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL) == 48);

// An attribute is a foreground colour and a background colour, or-ed together.
inline constexpr size_t EFI_BLACK = 0x00;
inline constexpr size_t EFI_BLUE = 0x01;
inline constexpr size_t EFI_GREEN = 0x02;
inline constexpr size_t EFI_CYAN = 0x03;
inline constexpr size_t EFI_RED = 0x04;
inline constexpr size_t EFI_MAGENTA = 0x05;
inline constexpr size_t EFI_BROWN = 0x06;
inline constexpr size_t EFI_LIGHTGRAY = 0x07;
// The bit that lightens a colour: EFI_BLUE with it is EFI_LIGHTBLUE, EFI_BROWN is EFI_YELLOW, and
// black becomes the dark grey of the same value.
inline constexpr size_t EFI_BRIGHT = 0x08;
inline constexpr size_t EFI_DARKGRAY = 0x08;
inline constexpr size_t EFI_LIGHTBLUE = 0x09;
inline constexpr size_t EFI_LIGHTGREEN = 0x0A;
inline constexpr size_t EFI_LIGHTCYAN = 0x0B;
inline constexpr size_t EFI_LIGHTRED = 0x0C;
inline constexpr size_t EFI_LIGHTMAGENTA = 0x0D;
inline constexpr size_t EFI_YELLOW = 0x0E;
inline constexpr size_t EFI_WHITE = 0x0F;
// Backgrounds are the first eight foreground colours shifted left by four; none of them has the
// bright bit.
inline constexpr size_t EFI_BACKGROUND_BLACK = 0x00;
inline constexpr size_t EFI_BACKGROUND_BLUE = 0x10;
inline constexpr size_t EFI_BACKGROUND_GREEN = 0x20;
inline constexpr size_t EFI_BACKGROUND_CYAN = 0x30;
inline constexpr size_t EFI_BACKGROUND_RED = 0x40;
inline constexpr size_t EFI_BACKGROUND_MAGENTA = 0x50;
inline constexpr size_t EFI_BACKGROUND_BROWN = 0x60;
inline constexpr size_t EFI_BACKGROUND_LIGHTGRAY = 0x70;

// The attribute of two colours, both given as foreground colours.
constexpr size_t TextAttribute(size_t Foreground, size_t Background) { return Foreground | Background << 4; }
// 0x1E, yellow on blue, gives 0x0E.
constexpr size_t ForegroundOf(size_t Attribute) { return Attribute & 0x0F; }
// The shift binds tighter than the mask, so 0x1E gives 1. Three bits are kept: a bright background
// such as 0xE0 comes back as 6, its darker twin.
constexpr size_t BackgroundOf(size_t Attribute) { return Attribute >> 4 & 0x07; }

inline constexpr char16_t BOXDRAW_HORIZONTAL = 0x2500;
inline constexpr char16_t BOXDRAW_VERTICAL = 0x2502;
// The names tell where the arms point, so this is the top left corner of a box.
inline constexpr char16_t BOXDRAW_DOWN_RIGHT = 0x250C;
inline constexpr char16_t BOXDRAW_DOWN_LEFT = 0x2510;
inline constexpr char16_t BOXDRAW_UP_RIGHT = 0x2514;
inline constexpr char16_t BOXDRAW_UP_LEFT = 0x2518;
inline constexpr char16_t BOXDRAW_VERTICAL_RIGHT = 0x251C;
inline constexpr char16_t BOXDRAW_VERTICAL_LEFT = 0x2524;
inline constexpr char16_t BLOCKELEMENT_FULL_BLOCK = 0x2588;
inline constexpr char16_t BLOCKELEMENT_LIGHT_SHADE = 0x2591;
inline constexpr char16_t GEOMETRICSHAPE_UP_TRIANGLE = 0x25B2;
inline constexpr char16_t GEOMETRICSHAPE_RIGHT_TRIANGLE = 0x25BA;
inline constexpr char16_t GEOMETRICSHAPE_DOWN_TRIANGLE = 0x25BC;
inline constexpr char16_t GEOMETRICSHAPE_LEFT_TRIANGLE = 0x25C4;
inline constexpr char16_t ARROW_UP = 0x2191;
inline constexpr char16_t ARROW_DOWN = 0x2193;

struct EFI_SIMPLE_TEXT_OUTPUT_MODE {
  // The number of modes; the last one is MaxMode - 1.
  int32_t MaxMode;
  int32_t Mode;
  int32_t Attribute;
  // Column and row count from zero.
  int32_t CursorColumn;
  int32_t CursorRow;
  bool CursorVisible;
};
// Five numbers and a flag make 21 bytes, padded to 24.
static_assert(sizeof(EFI_SIMPLE_TEXT_OUTPUT_MODE) == 24);

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  static constexpr EFI_GUID Guid = "387477C2-69C7-11D2-8E39-00A0C969723B"_guid;

  EFI_STATUS (*Reset)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, bool ExtendedVerification);
  // A line feed only moves down and a carriage return only goes to column 0, so a new line takes
  // both.
  EFI_STATUS (*OutputString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, const char16_t* String);
  // Prints nothing; EFI_UNSUPPORTED means that some character cannot be shown.
  EFI_STATUS (*TestString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, const char16_t* String);
  // Mode 1 may be unsupported while later modes exist, so a search must go on past an error, up to
  // MaxMode.
  EFI_STATUS (*QueryMode)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, size_t ModeNumber, size_t* Columns, size_t* Rows);
  // Also clears the screen and puts the cursor at the top left.
  EFI_STATUS (*SetMode)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, size_t ModeNumber);
  EFI_STATUS (*SetAttribute)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, size_t Attribute);
  // Fills the screen with the background of the current attribute.
  EFI_STATUS (*ClearScreen)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This);
  EFI_STATUS (*SetCursorPosition)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, size_t Column, size_t Row);
  EFI_STATUS (*EnableCursor)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, bool Visible);
  // Kept up to date by the driver; callers only read it.
  EFI_SIMPLE_TEXT_OUTPUT_MODE* Mode;
};
static_assert(sizeof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL) == 80);

struct EFI_SIMPLE_POINTER_STATE {
  // Movement is in counts since the last GetState, not a position; dividing by the mode's
  // resolution gives millimetres.
  int32_t RelativeMovementX;
  int32_t RelativeMovementY;
  int32_t RelativeMovementZ;
  bool LeftButton;
  bool RightButton;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_STATE) == 16);

struct EFI_SIMPLE_POINTER_MODE {
  // Counts per millimetre; zero means that the device lacks this axis.
  uint64_t ResolutionX;
  uint64_t ResolutionY;
  uint64_t ResolutionZ;
  bool LeftButton;
  bool RightButton;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_MODE) == 32);

struct EFI_SIMPLE_POINTER_PROTOCOL {
  static constexpr EFI_GUID Guid = "31878C87-0B75-11D5-9A4F-0090273FC14D"_guid;

  EFI_STATUS (*Reset)(EFI_SIMPLE_POINTER_PROTOCOL* This, bool ExtendedVerification);
  // Returns EFI_NOT_READY if nothing has changed since the last call.
  EFI_STATUS (*GetState)(EFI_SIMPLE_POINTER_PROTOCOL* This, EFI_SIMPLE_POINTER_STATE* State);
  EFI_EVENT WaitForInput;
  EFI_SIMPLE_POINTER_MODE* Mode;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_PROTOCOL) == 32);

// The wrappers around U-Boot's events, clock, languages, reset and serial console.
#include "firmware/services/launcher/u_boot.h"

#include <algorithm>
#include <utility>

#include "firmware/services/launcher/foyer_setup.h"
#include "firmware/services/launcher/u_boot_drivers.h"
#include "firmware/services/launcher/u_boot_files.h"
#include "firmware/services/launcher/u_boot_network.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/image/input_end.h"
#include "platform/uefi/console.h"

namespace {

// U-Boot's own members.
constinit EFI_BOOT_SERVICES Boot{};
constinit EFI_RUNTIME_SERVICES Runtime{};
constinit EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Output{};
constinit EFI_SIMPLE_TEXT_INPUT_PROTOCOL Input{};
constinit EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL ExtendedInput{};

// WaitForEvent refuses an event of no type. A timer that is never set is the same thing.

EFI_STATUS CreateEvent(uint32_t Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify, void* Context, EFI_EVENT* Created) {
  return Boot.CreateEvent(Type == 0 ? EVT_TIMER : Type, Tpl, Notify, Context, Created);
}

// The clock drops the time zone.

constinit int16_t TimeZone = EFI_UNSPECIFIED_TIMEZONE;
constinit uint8_t Daylight = 0;

EFI_STATUS GetTime(EFI_TIME* Time, EFI_TIME_CAPABILITIES* Capabilities) {
  TRY(Runtime.GetTime(Time, Capabilities));
  Time->TimeZone = TimeZone;
  Time->Daylight = Daylight;
  return EFI_SUCCESS;
}

EFI_STATUS SetTime(const EFI_TIME* Time) {
  TRY(Runtime.SetTime(Time));
  TimeZone = Time->TimeZone;
  Daylight = Time->Daylight;
  return EFI_SUCCESS;
}

// The list of languages holds only English, and cannot be written.

EFI_STATUS GetVariable(const char16_t* Name, const EFI_GUID* Vendor, uint32_t* Attributes, size_t* Size, void* Data) {
  if (ViewOf(Name) != u"PlatformLangCodes" || !Vendor || *Vendor != EFI_GLOBAL_VARIABLE || !Size)
    return Runtime.GetVariable(Name, Vendor, Attributes, Size, Data);
  if (Attributes) *Attributes = VolatileVariable;
  return CopyToCaller(BytesOf(PlatformLanguages), Size, Data);
}

// Where input ends, a wait at the Shell's prompt powers off, and any other ends the run as on the hosted machine. The
// watch hears of the colours set and the sizes asked, as well as of the text and the keys.
constinit PromptWatch Prompt;

EFI_STATUS QueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, size_t Number, size_t* Columns, size_t* Rows) {
  TRY(Output.QueryMode(This, Number, Columns, Rows));
  Prompt.SizeAsked();
  return EFI_SUCCESS;
}

EFI_STATUS SetAttribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, size_t Attribute) {
  TRY(Output.SetAttribute(This, Attribute));
  Prompt.ColorSet(Attribute);
  return EFI_SUCCESS;
}

// When a row is full, U-Boot's cursor is on the next row, but a terminal's stays until more text comes.

EFI_STATUS OutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, const char16_t* Text) {
  constexpr size_t LongestPiece = 127;
  constexpr char16_t NextLine[] = u"\u001BE";  // unlike CR LF, it is left out of plain output
  size_t Columns = 0, Rows = 0;
  if (!This || !Text) return EFI_INVALID_PARAMETER;
  Prompt.Shown(Text, This->Mode->Attribute);
  TRY(Output.QueryMode(This, This->Mode->Mode, &Columns, &Rows));
  for (StringView Rest = Text; !Rest.empty();) {
    size_t Room = Columns - This->Mode->CursorColumn;
    StringView Piece = Rest.substr(0, Room < LongestPiece ? Room : LongestPiece);
    char16_t Terminated[LongestPiece + 1];
    CopyToField(Terminated, Piece);
    TRY(Output.OutputString(This, Terminated));
    Rest.remove_prefix(Piece.size());
    if (Piece.back() < u' ' || This->Mode->CursorColumn != 0) continue;
    EFI_SIMPLE_TEXT_OUTPUT_MODE Cursor = *This->Mode;
    TRY(Output.OutputString(This, NextLine));
    *This->Mode = Cursor;
  }
  return EFI_SUCCESS;
}

// A serial line has no end, so tools/qemu sends a mark when its input has ended. A line typed at the prompt takes the
// mark for its Enter. Otherwise a wait for a key then ends the run: one that the mark ended, or any after it.

constexpr char16_t EndOfInput = u'\u2404';
constinit bool InputEnded = false;
constinit bool KeyAwaited = false;  // the last wait ended for a key, which has not been read yet

EFI_STATUS NoticeEnd(EFI_INPUT_KEY& Key, bool Awaited) {
  if (Key.UnicodeChar == EndOfInput) {
    InputEnded = true;
    if (!Prompt.LineUnfinished()) {
      if (Awaited) Prompt.EndRun();
      return EFI_NOT_READY;
    }
    Key = {SCAN_NULL, CHAR_CARRIAGE_RETURN};
  }
  Prompt.Read(Key.UnicodeChar);
  return EFI_SUCCESS;
}

EFI_STATUS ReadKeyStroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key) {
  bool Awaited = std::exchange(KeyAwaited, false);
  TRY(Input.ReadKeyStroke(This, Key));
  return NoticeEnd(*Key, Awaited);
}

EFI_STATUS ReadKeyStrokeEx(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, EFI_KEY_DATA* Key) {
  bool Awaited = std::exchange(KeyAwaited, false);
  TRY(ExtendedInput.ReadKeyStrokeEx(This, Key));
  return NoticeEnd(Key->Key, Awaited);
}

bool IsKeyEvent(EFI_EVENT Event) { return Event == Input.WaitForKey || Event == ExtendedInput.WaitForKeyEx; }

EFI_STATUS WaitForEvent(size_t Count, const EFI_EVENT* Events, size_t* Index) {
  for (size_t Each = 0; InputEnded && Events && Each < Count; ++Each)
    if (IsKeyEvent(Events[Each])) Prompt.EndRun();
  TRY(Boot.WaitForEvent(Count, Events, Index));
  KeyAwaited = IsKeyEvent(Events[*Index]);
  return EFI_SUCCESS;
}

// The status of a reset is lost, and its text. They go to tools/qemu in a control string, which a terminal would
// ignore.

// The text that may begin the data (UEFI 2.10, 8.5.1), as far as it is plain.
StringView ResetText(size_t DataSize, const void* Data) {
  constexpr size_t LongestText = 100;
  if (!Data) return {};
  StringView Text{static_cast<const char16_t*>(Data), std::min(DataSize / sizeof(char16_t), LongestText)};
  return Text.substr(
      0, std::ranges::find_if(Text, [](char16_t Unit) { return Unit < u' ' || Unit == 0x7F; }) - Text.begin());
}

void ResetSystem(EFI_RESET_TYPE Type, EFI_STATUS Status, size_t DataSize, const void* Data) {
  char16_t Farewell[140];
  FormatInto(Farewell, "\x1B]corvane;%x;%s\a", Status, ResetText(DataSize, Data));
  Output.OutputString(&Output, Farewell);
  Runtime.ResetSystem(Type, Status, DataSize, Data);
}

}  // namespace

bool IsUBoot() { return ViewOf(SystemTable->FirmwareVendor) == u"Das U-Boot"; }

Result<> RepairUBootServices() {
  if (!IsUBoot()) return {};
  auto* Extended = TRY(HandleProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(SystemTable->ConsoleInHandle));
  Boot = *BootServices;
  Runtime = *RuntimeServices;
  Output = *SystemTable->ConOut;
  Input = *SystemTable->ConIn;
  ExtendedInput = *Extended;

  RepairUBootDriverModel();
  RepairUBootNetworkCard();
  RepairUBootVolumes();
  BootServices->CreateEvent = CreateEvent;
  BootServices->WaitForEvent = WaitForEvent;
  RuntimeServices->GetTime = GetTime;
  RuntimeServices->SetTime = SetTime;
  RuntimeServices->GetVariable = GetVariable;
  RuntimeServices->ResetSystem = ResetSystem;
  SystemTable->ConOut->OutputString = OutputString;
  SystemTable->ConOut->QueryMode = QueryMode;
  SystemTable->ConOut->SetAttribute = SetAttribute;
  SystemTable->ConIn->ReadKeyStroke = ReadKeyStroke;
  Extended->ReadKeyStrokeEx = ReadKeyStrokeEx;
  // The console starts out grey on black, but reports black on black, which has no inverse.
  if (Output.Mode->Attribute == 0) Output.Mode->Attribute = EFI_LIGHTGRAY;
  UpdateTableHeaderCrc(BootServices->Hdr);
  UpdateTableHeaderCrc(RuntimeServices->Hdr);
  return {};
}

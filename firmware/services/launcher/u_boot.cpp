// The wrappers around U-Boot's events, clock, languages, reset and serial console.
#include "firmware/services/launcher/u_boot.h"

#include "firmware/services/launcher/foyer_setup.h"
#include "firmware/services/launcher/u_boot_drivers.h"
#include "firmware/services/launcher/u_boot_files.h"
#include "firmware/services/launcher/u_boot_network.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/base/variable.h"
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

// When a row is full, U-Boot's cursor is on the next row, but a terminal's stays until more text comes.

EFI_STATUS OutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, const char16_t* Text) {
  constexpr size_t LongestPiece = 127;
  constexpr char16_t NextLine[] = u"\u001BE";  // unlike CR LF, it is left out of plain output
  size_t Columns = 0, Rows = 0;
  if (!This || !Text) return EFI_INVALID_PARAMETER;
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

// A serial line has no end, so tools/qemu sends a mark when its input has ended. As on the hosted machine, a wait for
// a key then powers off.

constexpr char16_t EndOfInput = u'\u2404';
constinit bool InputEnded = false;

EFI_STATUS NoticeEnd(const EFI_INPUT_KEY& Key) {
  if (Key.UnicodeChar != EndOfInput) return EFI_SUCCESS;
  InputEnded = true;
  return EFI_NOT_READY;
}

EFI_STATUS ReadKeyStroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key) {
  TRY(Input.ReadKeyStroke(This, Key));
  return NoticeEnd(*Key);
}

EFI_STATUS ReadKeyStrokeEx(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, EFI_KEY_DATA* Key) {
  TRY(ExtendedInput.ReadKeyStrokeEx(This, Key));
  return NoticeEnd(Key->Key);
}

EFI_STATUS WaitForEvent(size_t Count, const EFI_EVENT* Events, size_t* Index) {
  for (size_t Each = 0; InputEnded && Events && Each < Count; ++Each)
    if (Events[Each] == Input.WaitForKey || Events[Each] == ExtendedInput.WaitForKeyEx)
      RuntimeServices->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return Boot.WaitForEvent(Count, Events, Index);
}

// The status of a reset is lost. It goes to tools/qemu in a control string, which a terminal would ignore.

void ResetSystem(EFI_RESET_TYPE Type, EFI_STATUS Status, size_t DataSize, const void* Data) {
  char16_t Farewell[40];
  FormatInto(Farewell, "\x1B]corvane;%x\a", Status);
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
  SystemTable->ConIn->ReadKeyStroke = ReadKeyStroke;
  Extended->ReadKeyStrokeEx = ReadKeyStrokeEx;
  // The console starts out grey on black, but reports black on black, which has no inverse.
  if (Output.Mode->Attribute == 0) Output.Mode->Attribute = EFI_LIGHTGRAY;
  UpdateTableHeaderCrc(BootServices->Hdr);
  UpdateTableHeaderCrc(RuntimeServices->Hdr);
  return {};
}

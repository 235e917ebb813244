// Finding and setting the graphics mode and the text mode of a geometry, and keeping the setup text size.
#include "frontpage/console_geometry.h"

#include "frontpage/bootoption/connect.h"
#include "platform/base/protocol.h"
#include "platform/image/launch_options.h"
#include "platform/uefi/console.h"
#include "platform/uefi/graphics_output.h"
#include "platform/uefi/pcd.h"

namespace {

// With the build's text size, or the one that was chosen in this run where no database keeps it.
constinit SCREEN_GEOMETRY SetupGeometry{800, 600, 80, 25};

// The database, if it has both tokens of the setup text size.
EFI_PCD_PROTOCOL* DatabaseOfTextSize() {
  auto* Database = OrEmpty(LocateProtocol<EFI_PCD_PROTOCOL>());
  if (!Database) return nullptr;
  for (size_t Token : {SetupTextColumnsToken, SetupTextRowsToken})
    if (Database->GetSize(&LauncherVendorGuid, Token) != sizeof(uint32_t)) return nullptr;
  return Database;
}

bool HasResolution(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& Mode, const SCREEN_GEOMETRY& Wanted) {
  return Mode.HorizontalResolution == Wanted.Width && Mode.VerticalResolution == Wanted.Height;
}

bool ModeFits(EFI_GRAPHICS_OUTPUT_PROTOCOL& Graphics, uint32_t Mode, const SCREEN_GEOMETRY& Wanted) {
  size_t Size = 0;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* Information = nullptr;
  return !Failed(Graphics.QueryMode(&Graphics, Mode, &Size, &Information)) &&
         HasResolution(*Owned{Information}, Wanted);
}

bool ModeFits(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& Text, int32_t Mode, const SCREEN_GEOMETRY& Wanted) {
  size_t Columns = 0, Rows = 0;
  return !Failed(Text.QueryMode(&Text, Mode, &Columns, &Rows)) && Columns == Wanted.Columns && Rows == Wanted.Rows;
}

Result<> SwitchTextMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& Text, const SCREEN_GEOMETRY& Wanted) {
  if (ModeFits(Text, Text.Mode->Mode, Wanted)) return {};
  for (int32_t Mode = 0; Mode < Text.Mode->MaxMode; ++Mode)
    if (ModeFits(Text, Mode, Wanted)) return Text.SetMode(&Text, Mode);
  return EFI_UNSUPPORTED;
}

// A text console learns of a new resolution only when it starts.
Result<> RestartTextConsoles() {
  auto Consoles = TRY(HandlesWith(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL::Guid));
  for (EFI_HANDLE Console : Consoles) BootServices->DisconnectController(Console, nullptr, nullptr);
  for (EFI_HANDLE Console : Consoles) ConnectRecursively(Console);
  return {};
}

}  // namespace

SCREEN_GEOMETRY ReadSetupGeometry() {
  SCREEN_GEOMETRY Geometry = SetupGeometry;
  if (auto* Database = DatabaseOfTextSize()) {
    Geometry.Columns = Database->Get32(&LauncherVendorGuid, SetupTextColumnsToken);
    Geometry.Rows = Database->Get32(&LauncherVendorGuid, SetupTextRowsToken);
  }
  return Geometry;
}

// A half-written size would match no mode, so the columns are put back when the rows cannot be written.
Result<> WriteSetupTextSize(size_t Columns, size_t Rows) {
  auto* Database = DatabaseOfTextSize();
  if (!Database) {
    SetupGeometry.Columns = Columns;
    SetupGeometry.Rows = Rows;
    return {};
  }
  uint32_t OldColumns = Database->Get32(&LauncherVendorGuid, SetupTextColumnsToken);
  TRY(Database->Set32(&LauncherVendorGuid, SetupTextColumnsToken, static_cast<uint32_t>(Columns)));
  if (EFI_STATUS Status = Database->Set32(&LauncherVendorGuid, SetupTextRowsToken, static_cast<uint32_t>(Rows));
      Failed(Status)) {
    Database->Set32(&LauncherVendorGuid, SetupTextColumnsToken, OldColumns);
    return Status;
  }
  return {};
}

SCREEN_GEOMETRY ReadConsoleGeometry() {
  SCREEN_GEOMETRY Geometry{};
  if (auto* Graphics = OrEmpty(HandleProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>(SystemTable->ConsoleOutHandle))) {
    Geometry.Width = Graphics->Mode->Info->HorizontalResolution;
    Geometry.Height = Graphics->Mode->Info->VerticalResolution;
  }
  if (auto* Text = OrEmpty(HandleProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(SystemTable->ConsoleOutHandle)))
    Text->QueryMode(Text, Text->Mode->Mode, &Geometry.Columns, &Geometry.Rows);
  return Geometry;
}

Result<> SwitchConsoleResolution(const SCREEN_GEOMETRY& Wanted) {
  auto* Graphics = OrEmpty(HandleProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>(SystemTable->ConsoleOutHandle));
  auto* Text = OrEmpty(HandleProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(SystemTable->ConsoleOutHandle));
  if (!Graphics || !Text) return EFI_UNSUPPORTED;
  for (uint32_t Mode = 0; Mode < Graphics->Mode->MaxMode; ++Mode) {
    if (!ModeFits(*Graphics, Mode, Wanted)) continue;
    if (HasResolution(*Graphics->Mode->Info, Wanted)) return SwitchTextMode(*Text, Wanted);
    if (!Failed(Graphics->SetMode(Graphics, Mode))) return RestartTextConsoles();
  }
  return EFI_UNSUPPORTED;
}

// Describes text consoles and graphical displays.
#include "platform/base/protocol.h"
#include "platform/uefi/console.h"
#include "platform/uefi/edid.h"
#include "platform/uefi/graphics_output.h"
#include "shell/lib/protocols/dumpers.h"
#include "shell/protocol_messages.h"

namespace {

namespace Text = ProtocolText;

constexpr const char* PixelFormatNames[] = {"PixelRedGreenBlueReserved8BitPerColor",
                                            "PixelBlueGreenRedReserved8BitPerColor", "PixelBitMask", "PixelBltOnly",
                                            "PixelFormatMax"};

void AddGraphicsMode(Description& Record, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE& Mode) {
  auto Info = Mode.Info ? *Mode.Info : EFI_GRAPHICS_OUTPUT_MODE_INFORMATION{};
  auto Masks = Info.PixelFormat == PixelBitMask ? Info.PixelInformation : EFI_PIXEL_BITMASK{};
  const char* PixelFormat = Info.PixelFormat <= PixelFormatMax ? PixelFormatNames[Info.PixelFormat] : "";
  Record.Add(Text::GraphicsMode, Mode.MaxMode, Mode.Mode, Mode.FrameBufferBase, Mode.FrameBufferSize, Mode.SizeOfInfo,
             Info.Version, Info.HorizontalResolution, Info.VerticalResolution, PixelFormat, Info.PixelsPerScanLine,
             Masks.RedMask, Masks.GreenMask, Masks.BlueMask);
}

Result<String> DescribeEdid(const EFI_EDID_DISCOVERED_PROTOCOL& Display, MESSAGE Size, MESSAGE Data) {
  Description Record;
  Record.Add(Size, Display.SizeOfEdid);
  if (Display.SizeOfEdid > 0 && Display.Edid) Record.Add(Data).AddHexDump({Display.Edid, Display.SizeOfEdid});
  return Record.Finish();
}

}  // namespace

Result<String> DumpTextOutput(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String{};
  auto* Console = TRY(HandleProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(Handle));
  Description Record;
  Record.Add(Text::TextOutAddress, Console, Console->Mode->Attribute);
  for (int32_t Mode = 0; Mode < Console->Mode->MaxMode; ++Mode) {
    size_t Columns = 0, Rows = 0;
    bool Known = !Failed(Console->QueryMode(Console, Mode, &Columns, &Rows));
    Record.Add(Text::TextOutMode, Mode == Console->Mode->Mode ? u'*' : u' ', Mode,
               Known ? static_cast<int64_t>(Columns) : -1, Known ? static_cast<int64_t>(Rows) : -1);
  }
  return Record.Finish();
}

Result<String> DumpGraphicsOutput(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String::From(u"GraphicsOutput");
  auto* Display = TRY(HandleProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>(Handle));
  Description Record;
  AddGraphicsMode(Record, *Display->Mode);
  Record.Add(Text::GraphicsResolutions);
  for (uint32_t Mode = 0; Mode < Display->Mode->MaxMode; ++Mode) {
    size_t Size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* Block = nullptr;
    if (Failed(Display->QueryMode(Display, Mode, &Size, &Block))) continue;
    Owned Info{Block};
    Record.Add(Text::GraphicsResolution, Mode, Info->HorizontalResolution, Info->VerticalResolution);
  }
  return Record.Finish();
}

Result<String> DumpActiveEdid(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String::From(u"EDIDActive");
  auto* Display = TRY(HandleProtocol<EFI_EDID_ACTIVE_PROTOCOL>(Handle));
  return DescribeEdid(*Display, Text::EdidActiveSize, Text::EdidActiveData);
}

Result<String> DumpDiscoveredEdid(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String::From(u"EDIDDiscovered");
  auto* Display = TRY(HandleProtocol<EFI_EDID_DISCOVERED_PROTOCOL>(Handle));
  return DescribeEdid(*Display, Text::EdidDiscoveredSize, Text::EdidDiscoveredData);
}

// The structures of ports, slots and built-in devices (DSP0134 3.1.1, chapter 7).
#include "shell/debug/smbios/fields.h"

namespace Smbios {
namespace {

// Type 8

constexpr VALUE_TEXT ConnectorTypes[] = {
    {0x00, "None"},
    {0x01, "Centronics"},
    {0x02, "Mini Centronics"},
    {0x03, "Proprietary"},
    {0x04, "DB-25 pin male"},
    {0x05, "DB-25 pin female"},
    {0x06, "DB-15 pin male"},
    {0x07, "DB-15 pin female"},
    {0x08, "DB-9 pin male"},
    {0x09, "DB-9 pin female"},
    {0x0A, "RJ-11"},
    {0x0B, "RJ-45"},
    {0x0C, "50-pin MiniSCSI"},
    {0x0D, "Mini-DIN"},
    {0x0E, "Micro-DIN"},
    {0x0F, "PS/2"},
    {0x10, "Infrared"},
    {0x11, "HP-HIL"},
    {0x12, "Access Bus (USB)"},
    {0x13, "SSA SCSI"},
    {0x14, "Circular DIN-8 male"},
    {0x15, "Circular DIN-8 female"},
    {0x16, "On Board IDE"},
    {0x17, "On Board Floppy"},
    {0x18, "9-pin Dual Inline (pin 10 cut)"},
    {0x19, "25-pin Dual Inline (pin 26 cut)"},
    {0x1A, "50-pin Dual Inline"},
    {0x1B, "68-pin Dual Inline"},
    {0x1C, "On Board Sound Input from CD-ROM"},
    {0x1D, "Mini-Centronics Type-14"},
    {0x1E, "Mini-Centronics Type-26"},
    {0x1F, "Mini-jack (headphones)"},
    {0x20, "BNC"},
    {0x21, "1394"},
    {0x22, "SAS/SATA Plug Receptacle"},
    {0xA0, "PC-98"},
    {0xA1, "PC-98Hireso"},
    {0xA2, "PC-H98"},
    {0xA3, "PC-98Note"},
    {0xA4, "PC-98Full"},
    {0xFF, "Other"},
};

constexpr VALUE_TEXT PortTypes[] = {
    {0x00, "None"},
    {0x01, "Parallel Port XT/AT Compatible"},
    {0x02, "Parallel Port PS/2"},
    {0x03, "Parallel Port ECP"},
    {0x04, "Parallel Port EPP"},
    {0x05, "Parallel Port ECP/EPP"},
    {0x06, "Serial Port XT/AT Compatible"},
    {0x07, "Serial Port 16450 Compatible"},
    {0x08, "Serial Port 16550 Compatible"},
    {0x09, "Serial Port 16550A Compatible"},
    {0x0A, "SCSI Port"},
    {0x0B, "MIDI Port"},
    {0x0C, "Joy Stick Port"},
    {0x0D, "Keyboard Port"},
    {0x0E, "Mouse Port"},
    {0x0F, "SSA SCSI"},
    {0x10, "USB"},
    {0x11, "FireWire (IEEE P1394)"},
    {0x12, "PCMCIA Type I"},
    {0x13, "PCMCIA Type II"},
    {0x14, "PCMCIA Type III"},
    {0x15, "Cardbus"},
    {0x16, "Access Bus Port"},
    {0x17, "SCSI II"},
    {0x18, "SCSI Wide"},
    {0x19, "PC-98"},
    {0x1A, "PC-98-Hireso"},
    {0x1B, "PC-H98"},
    {0x1C, "Video Port"},
    {0x1D, "Audio Port"},
    {0x1E, "Modem Port"},
    {0x1F, "Network Port"},
    {0x20, "SATA"},
    {0x21, "SAS"},
    {0xA0, "8251 Compatible"},
    {0xA1, "8251 FIFO Compatible"},
    {0xFF, "Other"},
};

void DecodePortConnectorType(const FIELD& Field) { DecodeName(Field, "Port Connector Type: ", ConnectorTypes); }

constexpr FIELD_ROW PortFields[] = {
    {"InternalReferenceDesignator", AsString, Byte(0x04)}, {"Internal ", DecodePortConnectorType, Byte(0x05)},
    {"ExternalReferenceDesignator", AsString, Byte(0x06)}, {"External ", DecodePortConnectorType, Byte(0x07)},
    {"Port Type: ", AsName<PortTypes>, Byte(0x08)},
};

// Type 9

constexpr VALUE_TEXT SlotTypes[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "ISA"},
    {0x04, "MCA"},
    {0x05, "EISA"},
    {0x06, "PCI"},
    {0x07, "PC Card (PCMCIA)"},
    {0x08, "VL-VESA"},
    {0x09, "Proprietary"},
    {0x0A, "Processor Card Slot"},
    {0x0B, "Proprietary Memory Card Slot"},
    {0x0C, "I/O Riser Card Slot"},
    {0x0D, "NuBus"},
    {0x0E, "PCI - 66MHz Capable"},
    {0x0F, "AGP"},
    {0x10, "AGP 2X"},
    {0x11, "AGP 4X"},
    {0x12, "PCI-X"},
    {0x13, "AGP 8X"},
    {0x14, "M.2 Socket 1-DP (Mechanical Key A)"},
    {0x15, "M.2 Socket 1-SD (Mechanical Key E)"},
    {0x16, "M.2 Socket 2 (Mechanical Key B)"},
    {0x17, "M.2 Socket 3 (Mechanical Key M)"},
    {0x18, "MXM Type I"},
    {0x19, "MXM Type II"},
    {0x1A, "MXM Type III (standard connector)"},
    {0x1B, "MXM Type III (HE connector)"},
    {0x1C, "MXM Type IV"},
    {0x1D, "MXM 3.0 Type A"},
    {0x1E, "MXM 3.0 Type B"},
    {0x1F, "PCI Express Gen 2 SFF-8639"},
    {0x20, "PCI Express Gen 3 SFF-8639"},
    {0x21, "PCI Express Mini 52-pin with bottom-side keep-outs"},
    {0x22, "PCI Express Mini 52-pin without bottom-side keep-outs"},
    {0x23, "PCI Express Mini 76-pin"},
    {0xA0, "PC-98/C20"},
    {0xA1, "PC-98/C24"},
    {0xA2, "PC-98/E"},
    {0xA3, "PC-98/Local Bus"},
    {0xA4, "PC-98/Card"},
    {0xA5, "PCI Express"},
    {0xA6, "PCI Express x1"},
    {0xA7, "PCI Express x2"},
    {0xA8, "PCI Express x4"},
    {0xA9, "PCI Express x8"},
    {0xAA, "PCI Express x16"},
    {0xAB, "PCI Express Gen 2"},
    {0xAC, "PCI Express Gen 2 x1"},
    {0xAD, "PCI Express Gen 2 x2"},
    {0xAE, "PCI Express Gen 2 x4"},
    {0xAF, "PCI Express Gen 2 x8"},
    {0xB0, "PCI Express Gen 2 x16"},
    {0xB1, "PCI Express Gen 3"},
    {0xB2, "PCI Express Gen 3 x1"},
    {0xB3, "PCI Express Gen 3 x2"},
    {0xB4, "PCI Express Gen 3 x4"},
    {0xB5, "PCI Express Gen 3 x8"},
    {0xB6, "PCI Express Gen 3 x16"},
};

constexpr VALUE_TEXT SlotWidths[] = {
    {0x01, "Other"},    {0x02, "Unknown"},    {0x03, "8 bit"},      {0x04, "16 bit"},     {0x05, "32 bit"},
    {0x06, "64 bit"},   {0x07, "128 bit"},    {0x08, "1x or x1"},   {0x09, "2x or x2"},   {0x0A, "4x or x4"},
    {0x0B, "8x or x8"}, {0x0C, "12x or x12"}, {0x0D, "16x or x16"}, {0x0E, "32x or x32"},
};

constexpr VALUE_TEXT SlotUsages[] = {{0x01, "Other"}, {0x02, "Unknown"}, {0x03, "Available"}, {0x04, "In use"}};

constexpr VALUE_TEXT SlotLengths[] = {
    {0x01, "Other"}, {0x02, "Unknown"}, {0x03, "Short Length"}, {0x04, "Long Length"}};

constexpr VALUE_TEXT SlotCharacteristics1[] = {{0, "Characteristics unknown"},
                                               {1, "Provides 5.0 volts"},
                                               {2, "Provides 3.3 volts"},
                                               {3, "Slot's opening is shared with another slot"},
                                               {4, "PC Card slot supports PC Card-16"},
                                               {5, "PC Card slot supports CardBus"},
                                               {6, "PC Card slot supports Zoom Video"},
                                               {7, "PC Card slot supports Modem Ring Resume"}};

constexpr VALUE_TEXT SlotCharacteristics2[] = {{0, "PCI slot supports Power Management Event (PME#) signal"},
                                               {1, "Slot supports hot-plug devices"},
                                               {2, "PCI slot supports SMBus signal"}};

constexpr PLACE SlotType = Byte(0x05);

constexpr char RoutedSlotId[] =
    " the value present in the Slot Number field of the PCI Interrupt Routing table entry that is associated with "
    "this slot is: %d\r\n";

// By slot type: ids that must lie between 1 and 15, and the others.
constexpr VALUE_TEXT LogicalSlotIds[] = {
    {0x04, " the logical Micro Channel slot number is:"},
    {0x05, " the logical EISA slot number is:"},
};
constexpr VALUE_TEXT OtherSlotIds[] = {
    {0x06, RoutedSlotId},
    {0x07, " Identifies the Adapter Number is: %d\r\n"},
    {0x0E, 0x12, RoutedSlotId},
    {0xA5, 0xB6, RoutedSlotId},
    {0x00, 0xFF, " undefined Slot Id\r\n"},
};

void DecodeSystemSlotType(const FIELD& Field) { DecodeName(Field, "System Slot Type: ", SlotTypes); }

void AsSlotId(const FIELD& Field) {
  constexpr size_t LastLogicalSlot = 15;
  if (!StartDecoding(Field)) return;
  uint8_t Type = *SlotType.In(Field.Structure.Record.Fields);
  if (const char* Meaning = FindValueRangeText(LogicalSlotIds, Type)) {
    PrintFormatted(Meaning);
    PrintFormatted(Field.Value >= 1 && Field.Value <= LastLogicalSlot ? " %d\r\n" : " error, not 1-15.\r\n",
                   Field.Value);
  } else {
    PrintFormatted(FindValueRangeText(OtherSlotIds, Type), Field.Value);
  }
}

constexpr FIELD_ROW SlotFields[] = {
    {"SlotDesignation", AsString, Byte(0x04)},
    {"", DecodeSystemSlotType, SlotType},
    {"System Slot Data Bus Width: ", AsName<SlotWidths>, Byte(0x06)},
    {"System Slot Current Usage: ", AsName<SlotUsages>, Byte(0x07)},
    {"System Slot Length: ", AsName<SlotLengths>, Byte(0x08)},
    {"", DecodeSystemSlotType, SlotType},
    {" Slot Id:", AsSlotId, Word(0x09)},
    {"Slot characteristics 1: ", AsBits<SlotCharacteristics1>, Byte(0x0B)},
    {"Slot characteristics 2: ", AsBits<SlotCharacteristics2>, Byte(0x0C)},
    {"SegmentGroupNum", AsHex, Word(0x0D), Since(2, 6)},
    {"BusNum", AsHex, Byte(0x0F), Since(2, 6)},
    {"DevFuncNum", AsHex, Byte(0x10), Since(2, 6)},
};

// Types 10 and 41

constexpr VALUE_TEXT OnboardDeviceTypes[] = {
    {0x01, "Other"},           {0x02, "Unknown"},        {0x03, "Video"}, {0x04, "SCSI Controller"},
    {0x05, "Ethernet"},        {0x06, "Token Ring"},     {0x07, "Sound"}, {0x08, "PATA Controller"},
    {0x09, "SATA Controller"}, {0x0A, "SAS Controller"},
};

void AsDeviceState(const FIELD& Field) { PrintFormatted(Field.Value ? "Device Enabled\r\n" : "Device Disabled\r\n"); }

void DecodeOnboardDeviceType(const FIELD& Field) { DecodeName(Field, "Onboard Device Type: ", OnboardDeviceTypes); }

void AsOnboardDevices(const FIELD& Field) {
  static constexpr FIELD_ROW Device[] = {
      {"", AsDeviceState, Byte(0).Bits(7, 7)},
      {"", DecodeOnboardDeviceType, Byte(0).Bits(6, 0)},
      {"Description String", AsString, Byte(1)},
  };
  PrintEntries(Field, Device, 2);
}

constexpr FIELD_ROW OnboardDeviceListFields[] = {{"", AsOnboardDevices, Block(0x04, 0)}};

constexpr FIELD_ROW OnboardDeviceFields[] = {
    {"ReferenceDesignation", AsString, Byte(0x04)},
    {"", AsDeviceState, Byte(0x05).Bits(7, 7)},
    {"", DecodeOnboardDeviceType, Byte(0x05).Bits(6, 0)},
    {"DeviceTypeInstance", AsHex, Byte(0x06)},
    {"SegmentGroupNum", AsHex, Word(0x07)},
    {"BusNum", AsHex, Byte(0x09)},
    {"DevFuncNum", AsHex, Byte(0x0A)},
};

// Type 21

constexpr VALUE_TEXT PointingDeviceTypes[] = {{0x01, "Other"},      {0x02, "Unknown"},     {0x03, "Mouse"},
                                              {0x04, "Track Ball"}, {0x05, "Track Point"}, {0x06, "Glide Point"},
                                              {0x07, "Touch Pad"}};

constexpr VALUE_TEXT PointingDeviceInterfaces[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Serial"},
    {0x04, "PS/2"},
    {0x05, "Infrared"},
    {0x06, "HP-HIL"},
    {0x07, "Bus mouse"},
    {0x08, "ADB (Apple Desktop Bus)"},
    {0xA0, "Bus mouse DB-9"},
    {0xA1, "Bus mouse micro-DIN"},
    {0xA2, "USB"},
};

constexpr FIELD_ROW PointingDeviceFields[] = {
    {"Pointing Device - Type: ", AsName<PointingDeviceTypes>, Byte(0x04)},
    {"Pointing Device - Interface:", AsName<PointingDeviceInterfaces>, Byte(0x05)},
    {"NumberOfButtons", AsDecimal, Byte(0x06)},
};

}  // namespace

constexpr Layouts ConnectorLayouts = {
    {8, PortFields},           {9, SlotFields}, {10, OnboardDeviceListFields}, {21, PointingDeviceFields},
    {41, OnboardDeviceFields},
};

}  // namespace Smbios

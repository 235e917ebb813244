// The SMBIOS records of the built-in machine: one processor and one memory module (DSP0134 2.8, chapter 7).
#include "firmware/host/machine.h"
#include "firmware/host/smbios_table.h"
#include "platform/base/smbios.h"

namespace {

using Byte = uint8_t;
using Word = uint16_t;
using DWord = uint32_t;
using QWord = uint64_t;

// A field's size is that of its type; a text becomes the number of a new string. A record's handle is its type.
class RecordWriter {
 public:
  // The fields must come in the order and with the exact types of the record's layout, since
  // nothing checks them against it. As the type doubles as the handle, a type can be added only
  // once if handles are to stay unique.
  void Add(uint8_t Type, const auto&... Fields) {
    size_t Start = Table.size();
    Strings.clear();
    Put(EFI_SMBIOS_TABLE_HEADER{Type, 0, Type});
    (Put(Fields), ...);
    // The length covers the header and the fields but not the strings, so it is filled in before
    // they are appended.
    Table[Start + offsetof(EFI_SMBIOS_TABLE_HEADER, Length)] = Table.size() - Start;
    // A record ends with two zero bytes even if it has no strings. The end-of-table record is thus
    // 7F 04 7F 00 and then 00 00.
    if (Strings.empty()) Strings.push_back("");
    for (AsciiView Text : Strings) Table.insert(Table.end(), Text.data(), Text.data() + Text.size() + 1);
    Table.push_back(0);
  }

  std::vector<uint8_t> Table;

 private:
  template <class T>
  void Put(const T& Field) {
    if constexpr (std::is_array_v<T>) {
      // String numbers start at 1, which leaves 0 for NoText. In the processor record "CPU 0" gets
      // 1, Maker 2 and "Hosted Processor" 3. Only a view is kept, so the text must live until Add
      // has copied it.
      Strings.push_back(Field);
      Table.push_back(Strings.size());
    } else {
      Table.insert(Table.end(), BytesOf(Field).begin(), BytesOf(Field).end());
    }
  }

  std::vector<AsciiView> Strings;
};

constexpr char Maker[] = "Corvane";
constexpr Byte NoText = 0, Other = 1, Unknown = 2;
constexpr Word NoHandle = 0xFFFF, NoErrorRecord = 0xFFFE;

void AddSystem(RecordWriter& Records) {
  constexpr QWord HasPci = 1 << 7, SelectsBootDevice = 1 << 16;
  constexpr Byte IsUefi = 1 << 3, IsVirtual = 1 << 4, NoController = 0xFF;
  // The two flag bytes are wrapped in Byte again because the | of two bytes is an int, which Put
  // would write as four bytes. The QWord flags keep their eight bytes.
  Records.Add(SMBIOS_TYPE_BIOS_INFORMATION, Maker, "1.0", Word{}, "01/01/2026", Byte{}, HasPci | SelectsBootDevice,
              Byte{}, Byte{IsUefi | IsVirtual}, Byte{1}, Byte{0}, NoController, NoController);

  constexpr Byte PowerSwitch = 6;
  Records.Add(SMBIOS_TYPE_SYSTEM_INFORMATION, Maker, "Corvane Hosted Machine", "1.0", NoText, EFI_GUID{}, PowerSwitch,
              NoText, NoText);

  constexpr Byte Enclosure = 3, Safe = 3;
  Records.Add(Enclosure, Maker, Other, "1.0", NoText, NoText, Safe, Safe, Safe, Unknown);

  constexpr Byte CentralProcessor = 3, PopulatedAndEnabled = 0x41, OneCore = 1;
  constexpr Word Megahertz = 2000, Is64Bit = 1 << 2;
  Records.Add(SMBIOS_TYPE_PROCESSOR_INFORMATION, "CPU 0", CentralProcessor, Other, Maker, QWord{}, "Hosted Processor",
              Byte{}, Word{}, Megahertz, Megahertz, PopulatedAndEnabled, Other, NoHandle, NoHandle, NoHandle, NoText,
              NoText, NoText, OneCore, OneCore, OneCore, Is64Bit, Word{Other});
}

void AddMemory(RecordWriter& Records) {
  constexpr DWord FirstKiB = Host::PhysicalMemoryStart >> 10, SizeInKiB = Host::PhysicalMemorySize >> 10;
  constexpr Byte MemoryArray = 16, OnSystemBoard = 3, SystemMemory = 3, NoCorrection = 3;
  Records.Add(MemoryArray, OnSystemBoard, SystemMemory, NoCorrection, SizeInKiB, NoErrorRecord, Word{1}, QWord{});

  constexpr Byte MemoryDevice = 17, Dimm = 9, Ram = 7;
  constexpr Word Width = 64, OtherDetail = 1 << 1;
  // Word{MemoryArray} is the handle of the array record above, which equals its type. The size is
  // in MiB, and the braces stop the build if it does not fit into a Word.
  Records.Add(MemoryDevice, Word{MemoryArray}, NoErrorRecord, Width, Width, Word{SizeInKiB >> 10}, Dimm, Byte{},
              "DIMM 0", "Bank 0", Ram, OtherDetail);

  // The end address is inclusive: 2048 KiB from 1024 KiB on would end at 3071.
  Records.Add(SMBIOS_TYPE_MEMORY_ARRAY_MAPPED_ADDRESS, FirstKiB, FirstKiB + SizeInKiB - 1, Word{MemoryArray}, Byte{1},
              QWord{}, QWord{});
}

}  // namespace

SMBIOS_DUMP BuiltInSmbios() {
  RecordWriter Records;
  AddSystem(Records);
  AddMemory(Records);
  Records.Add(SMBIOS_TYPE_END_OF_TABLE);
  return DumpOfRecords(std::move(Records.Table));
}

/*
 * Publishes an ACPI root pointer with an RSDT and an XSDT, and a protocol through which callers
 * add and remove tables. The roots and the copies of installed tables lie below 4 GiB, in memory
 * of the ACPI reclaim type. AcpiTables keeps the list of copies and holds the roots by reference.
 * Whatever changes that list must then call UpdateRoots, which writes both root tables anew with
 * their checksums, so that the two always list the same tables.
 */
#include "firmware/services/acpi_tables.h"

#include "platform/base/byte_sum.h"
#include "platform/base/protocol.h"
#include "platform/uefi/acpi.h"

namespace {

constexpr size_t MaxTables = 32;
constexpr AsciiView OemId = "CORVAN";
// The blank at the end fills the eight bytes of the field.
constexpr AsciiView OemTableId = "CORVANE ";

using ROOT_POINTER = EFI_ACPI_ROOT_SYSTEM_DESCRIPTION_POINTER;

// Packed because the header has 36 bytes: 64-bit addresses must follow it directly, not at the
// next multiple of eight.
template <class Address>
struct [[gnu::packed]] ROOT_TABLE {
  // Writes the whole table anew; there must be no more than MaxTables tables. The length counts
  // only the entries in use: an XSDT with two tables has 36 + 2 * 8 = 52 bytes.
  void List(AsciiView Signature, std::span<const ByteSpan> Tables) {
    *this = {{.Length = static_cast<uint32_t>(sizeof Header + Tables.size() * sizeof(Address)), .Revision = 1}};
    CopyBytes(WritableBytesOf(Header.Signature), BytesOf(Signature));
    CopyBytes(WritableBytesOf(Header.OemId), BytesOf(OemId));
    CopyBytes(WritableBytesOf(Header.OemTableId), BytesOf(OemTableId));
    for (size_t Index = 0; ByteSpan Table : Tables)
      Entries[Index++] = static_cast<Address>(reinterpret_cast<uintptr_t>(Table.data()));
    // Comes last, when all other bytes are in place. Unused entries were cleared by the assignment
    // above, so the sum over the whole array equals the sum over Length.
    Header.Checksum = BalancingByte(BytesOf(*this));
  }

  EFI_ACPI_DESCRIPTION_HEADER Header;
  Address Entries[MaxTables];
};

struct ROOTS {
  ROOT_POINTER Pointer;
  ROOT_TABLE<uint32_t> Rsdt;
  ROOT_TABLE<uint64_t> Xsdt;
};

size_t PagesFor(size_t Size) { return AlignUp(Size, EFI_PAGE_SIZE) / EFI_PAGE_SIZE; }

// Below 4 GiB, where the RSDT can point.
Result<ByteSpan> AllocateTable(size_t Size) {
  // On the way in the highest address allowed, on the way out the address of the pages.
  EFI_PHYSICAL_ADDRESS Address = UINT32_MAX;
  TRY(BootServices->AllocatePages(AllocateMaxAddress, EfiACPIReclaimMemory, PagesFor(Size), &Address));
  return WritableBytesAt(reinterpret_cast<void*>(Address), Size);
}

class AcpiTables : public EFI_ACPI_TABLE_PROTOCOL {
 public:
  explicit AcpiTables(ROOTS& Roots)
      : EFI_ACPI_TABLE_PROTOCOL{Thunk<&AcpiTables::Install>, Thunk<&AcpiTables::Uninstall>}, Roots(Roots) {
    ROOT_POINTER& Pointer = Roots.Pointer;
    Pointer = {.Signature = {'R', 'S', 'D', ' ', 'P', 'T', 'R', ' '},
               .Revision = 2,
               .RsdtAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&Roots.Rsdt)),
               .Length = sizeof Pointer,
               .XsdtAddress = reinterpret_cast<uintptr_t>(&Roots.Xsdt)};
    CopyBytes(WritableBytesOf(Pointer.OemId), BytesOf(OemId));
    // The first checksum covers the 20 bytes before Length, which are all that ACPI 1.0 knew. The
    // extended one covers the whole structure, the first checksum included, and so must come
    // second.
    Pointer.Checksum = BalancingByte(BytesOf(Pointer).first(offsetof(ROOT_POINTER, Length)));
    Pointer.ExtendedChecksum = BalancingByte(BytesOf(Pointer));
    UpdateRoots();
  }

 private:
  // A table's key is its address.
  static size_t KeyOf(ByteSpan Table) { return reinterpret_cast<uintptr_t>(Table.data()); }

  Result<> Install(const void* Given, size_t Size, size_t* Key) {
    // A null table counts as having no bytes, so that no header is read from it.
    auto Header = ReadAt<EFI_ACPI_DESCRIPTION_HEADER>(BytesAt(Given, Given ? Size : 0));
    if (!Header || Header->Length != Size || !Key) return EFI_INVALID_PARAMETER;
    if (Tables.size() == MaxTables) return EFI_OUT_OF_RESOURCES;
    // Room in the list is made before the pages are taken, so that the Append below has no need to
    // allocate with the pages already in hand.
    TRY(Tables.Reserve(Tables.size() + 1));
    ByteSpan Table = TRY(AllocateTable(Size));
    CopyBytes(Table, BytesAt(Given, Size));
    // Added to the checksum that came with the table, not put in its place, so it need not be
    // cleared first: if the bytes sum to 0x30, adding 0xD0 brings them to zero.
    Table[offsetof(EFI_ACPI_DESCRIPTION_HEADER, Checksum)] += BalancingByte(Table);
    TRY(Tables.Append(Table));
    UpdateRoots();
    *Key = KeyOf(Table);
    return {};
  }

  Result<> Uninstall(size_t Key) {
    ByteSpan* Found = Tables.FindIf([Key](ByteSpan Table) { return KeyOf(Table) == Key; });
    if (!Found) return EFI_NOT_FOUND;
    ByteSpan Table = Tables.Take(Found - Tables.data());
    // The roots must stop pointing at the table before it is wiped and its pages are freed.
    UpdateRoots();
    Wipe(Table);  // the iBFT holds secrets
    // The key is the address of the first page, which is just what FreePages takes.
    return BootServices->FreePages(Key, PagesFor(Table.size()));
  }

  void UpdateRoots() {
    Roots.Rsdt.List("RSDT", Tables);
    Roots.Xsdt.List("XSDT", Tables);
  }

  ROOTS& Roots;
  Vector<ByteSpan> Tables;
};

}  // namespace

Result<> InstallAcpiTables() {
  if (FindConfigurationTable(EFI_ACPI_20_TABLE_GUID) || FindConfigurationTable(ACPI_TABLE_GUID)) return {};
  auto* Roots = new (TRY(AllocateTable(sizeof(ROOTS))).data()) ROOTS;
  auto Service = TRY(Make<AcpiTables>(*Roots));
  TRY(BootServices->InstallConfigurationTable(&EFI_ACPI_20_TABLE_GUID, &Roots->Pointer));
  TRY(InstalledProtocol::Install<EFI_ACPI_TABLE_PROTOCOL>(nullptr, Service.Get())).Keep();
  // The firmware now calls into the object, so it must outlive this function.
  Service.Release();
  return {};
}

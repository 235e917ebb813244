// Ledgerly, as a client sees it through its protocols.
#include "firmware/services/platform/database_builder.h"
#include "firmware/services/platform/firmware_volume.h"
#include "firmware/services/platform/hob_list.h"
#include "platform/base/variable.h"
#include "platform/uefi/hob.h"
#include "platform/uefi/image.h"
#include "platform/uefi/pcd.h"
#include "platform/uefi/variable_lock.h"
#include "tests/fixture/fixture.h"

namespace {

using enum PCD_STORAGE;

constexpr EFI_GUID Board = "11111111-0000-0000-0000-000000000000"_guid;
constexpr EFI_GUID Audio = "22222222-0000-0000-0000-000000000000"_guid;
constexpr EFI_GUID Vendor = "33333333-0000-0000-0000-000000000000"_guid;
// A Vpd token's Number is the address of its data, so Board.Product reads straight from the start
// of physical memory.
constexpr uintptr_t ProductData = Host::PhysicalMemoryStart;

// Local token numbers, counted from 1 through both tables: three from PeiTokens, then nine from
// DxeTokens. The order here must follow the declarations.
enum : size_t { Flag = 1, Speed, EarlyExtended, Serial, Title, Blob, Product, Volume16, Label, Distant, Rate, Lanes };

// Board.Early belongs to a space: clients reach it as number 70 of Board, though it also occupies
// local number 3.
constexpr TOKEN_DECLARATION PeiTokens[] = {
    {.Name = "Board.Flag", .DatumSize = 1, .IsBoolean = true, .Number = 1},
    {.Name = "Board.Speed", .DatumSize = 4, .Number = 100},
    {.Name = "Board.Early", .DatumSize = 2, .Number = 0xE, .Space = &Board, .ExtendedToken = 70},
};
// Covers values in the part, strings, buffers, outside memory and variables. The number after
// Vendor is the byte offset in the variable, so Volume (2 bytes at 1) and Label (up to 8 bytes at
// 4) share Setup, with byte 3 belonging to neither.
constexpr TOKEN_DECLARATION DxeTokens[] = {
    {.Name = "Board.Serial", .DatumSize = 8, .Number = 0x1122334455667788},
    {.Name = "Board.Title", .Storage = String, .Data = "abc", .MaximumSize = 6},
    {.Name = "Board.Blob", .Data = "xy", .MaximumSize = 4},
    {.Name = "Board.Product", .Storage = Vpd, .Number = ProductData, .MaximumSize = 5},
    {.Name = "Setup.Volume", .Storage = Hii, .DatumSize = 2, .Number = 0x3231, .Variable = {u"Setup", Vendor, 1}},
    {.Name = "Setup.Label", .Storage = HiiString, .Data = "hi", .MaximumSize = 8, .Variable = {u"Setup", Vendor, 4}},
    {.Name = "Keys.Distant", .Storage = Hii, .DatumSize = 1, .Variable = {u"Keys", Vendor, 3, VolatileVariable, true}},
    {.Name = "Audio.Rate", .DatumSize = 4, .Number = 48000, .Space = &Audio, .ExtendedToken = 5},
    {.Name = "Board.Lanes", .DatumSize = 1, .Number = 4, .Space = &Board, .ExtendedToken = 9},
};
// SKU 5 changes two tokens of different sizes in each part.
constexpr SKU_DECLARATION PeiSkus[] = {{5, 1, 500}, {7, 1, 700}, {5, 2, 0x5E}};
// Each entry is a SKU, the token's index in its own table from 0, and the value: {5, 7, 32000}
// gives Audio.Rate, local number 11, another value under SKU 5. SKU 8 occurs in this part alone.
constexpr SKU_DECLARATION DxeSkus[] = {{5, 0, 0x55}, {0x10007, 0, 0x77}, {8, 0, 0x88}, {5, 7, 32000}};

using Image = std::vector<uint8_t>;

// A plain vector, so that the tests can alter or shorten the bytes.
Image Built(const PART_DECLARATION& Part) {
  Bytes Data = *BuildDatabasePart(Part);
  return {Data.begin(), Data.end()};
}

// The reference points into the vector and dies when the vector is resized.
template <class T>
T& At(Image& Part, size_t Offset = 0) {
  return *reinterpret_cast<T*>(Part.data() + Offset);
}

// Starts the service from a database in a firmware volume and one in a HOB list, then talks to it
// through four protocols, two of which also know local numbers by a plain call. StartWith must
// succeed before the helpers below may be used.
class Ledgerly : public MachineTest {
 protected:
  EFI_STATUS StartWith(const Image& Dxe, const Image& Hobs) {
    // The configuration table keeps a pointer and not the bytes, so the list is held in a member
    // that outlives this call.
    HobList = Hobs;
    if (!Hobs.empty()) BootServices->InstallConfigurationTable(&EFI_HOB_LIST_GUID, HobList.data());
    auto* Flash = Make<FirmwareVolume>()->Release();
    TRY(Flash->Install());
    // With an empty part no section is added, and the driver must cope with its absence.
    if (!Dxe.empty()) TRY(Flash->AddSection(PCD_DRIVER_FILE_GUID, EFI_SECTION_RAW, TRY(Bytes::From(Dxe))));
    EFI_HANDLE Driver = LoadImage("Ledgerly");
    // Makes the image look as if it had been loaded from the volume, which must happen before
    // StartImage. A start that fails returns its status from here, and the protocol pointers are
    // not set anew.
    TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Driver))->DeviceHandle = Flash->Handle();
    TRY(BootServices->StartImage(Driver, nullptr, nullptr));
    Pcd = TRY(LocateProtocol<EFI_PCD_PROTOCOL>());
    Tokens = TRY(LocateProtocol<PCD_TOKEN_ACCESS_PROTOCOL>());
    PcdInfo = TRY(LocateProtocol<EFI_GET_PCD_INFO_PROTOCOL>());
    TokenInfo = TRY(LocateProtocol<PCD_TOKEN_INFO_PROTOCOL>());
    return EFI_SUCCESS;
  }

  // The third argument is the number of tokens before this part, 3, so its first token becomes
  // number 4.
  static Image DxePart() { return Built({DxeTokens, DxeSkus, std::size(PeiTokens)}); }

  // The list gets the same part twice, yet its tokens must count once, or the DXE part would not
  // begin at 4. Sku is the one that the earlier phase had already selected.
  static Image PeiHobs(uint64_t Sku = 0) {
    Image Part = Built({PeiTokens, PeiSkus, 0, Sku});
    Bytes List = *BuildHobList(PCD_PEI_DATABASE_HOB_GUID, {Part, Part});
    return {List.begin(), List.end()};
  }

  void StartSample() { ASSERT_OK(StartWith(DxePart(), PeiHobs())); }

  // Takes the current size, not the maximum, so the text also shows whether the size was kept up
  // to date.
  std::string Pointed(size_t Token) {
    return {static_cast<char*>(Tokens->ReadPointer(Token)), Tokens->ReadSize(Token)};
  }

  // Size goes in and comes out: a refused write puts the largest allowed size there. Seven bytes
  // for Title give EFI_INVALID_PARAMETER and 6.
  std::pair<EFI_STATUS, size_t> Point(size_t Token, std::string Data) {
    size_t Size = Data.size();
    EFI_STATUS Status = Tokens->WritePointer(Token, &Size, Data.data());
    return {Status, Size};
  }

  // A variable that cannot be read gives an empty text and attributes 0.
  static std::pair<std::string, uint32_t> Stored(StringView Name) {
    uint32_t Attributes = 0;
    Bytes Data = OrEmpty(ReadVariable(Name, Vendor, &Attributes));
    return {{Data.begin(), Data.end()}, Attributes};
  }

  // Starts at 0, which asks for the first token. The end must set Number back to 0, and the limit
  // of 20 stops a walk that never ends.
  std::vector<size_t> Walk(const EFI_GUID* Space) {
    std::vector<size_t> Numbers;
    size_t Number = 0;
    while (Pcd->GetNextToken(Space, &Number) == EFI_SUCCESS && Numbers.size() < 20) Numbers.push_back(Number);
    EXPECT_EQ(Number, 0u);
    return Numbers;
  }

  Image HobList;
  EFI_PCD_PROTOCOL* Pcd = nullptr;
  PCD_TOKEN_ACCESS_PROTOCOL* Tokens = nullptr;
  EFI_GET_PCD_INFO_PROTOCOL* PcdInfo = nullptr;
  PCD_TOKEN_INFO_PROTOCOL* TokenInfo = nullptr;
};

using namespace std::string_literals;
using namespace std::string_view_literals;

TEST_F(Ledgerly, ServesEveryKindOfStorage) {
  StartSample();
  // Written after the service has started, so Product has to be read from the memory itself and
  // not from an earlier copy.
  CopyBytes(WritableBytesAt(reinterpret_cast<void*>(ProductData), 5), BytesOf(AsciiView{"vital"}));
  EXPECT_TRUE(Tokens->ReadBoolean(Flag));
  EXPECT_EQ(Tokens->ReadUint64(Serial), 0x1122334455667788u);
  EXPECT_EQ(Tokens->ReadUint16(Volume16), 0x3231);
  // Title and Blob show their initial lengths, 3 and 2, although 6 and 4 bytes are reserved.
  EXPECT_EQ(Pointed(Title) + Pointed(Blob) + Pointed(Product) + Pointed(Label), "abcxyvitalhi");
  EXPECT_EQ(Pcd->Get16(&Board, 70), 0xE);
  EXPECT_EQ(Tokens->ReadUint8InSpace(&Board, 9), 4);

  EXPECT_OK(Tokens->WriteUint32(Speed, 7));
  EXPECT_OK(Pcd->Set32(&Audio, 5, 44100));
  // Title grows to its maximum and Blob shrinks to one byte; joined as "abcdefz" they show that
  // the sizes moved with the data.
  EXPECT_OK(Point(Title, "abcdef").first);
  EXPECT_OK(Point(Blob, "z").first);
  EXPECT_EQ(Tokens->ReadUint32(Speed) + Tokens->ReadUint32(Rate), 44107u);
  EXPECT_EQ(Pointed(Title) + Pointed(Blob), "abcdefz");
}

TEST_F(Ledgerly, RefusesWhatDoesNotFitAndTouchesNothing) {
  StartSample();
  EXPECT_EQ(Point(Title, "1234567"), std::pair(EFI_INVALID_PARAMETER, size_t{6}));
  // A pointer write does not reach a scalar token, but it still reports the token's size, 8.
  EXPECT_EQ(Point(Serial, "1"), std::pair(EFI_INVALID_PARAMETER, size_t{8}));
  // One byte would fit into the five, so this refusal is due to the storage, which cannot be
  // written.
  EXPECT_EQ(Point(Product, "1").first, EFI_INVALID_PARAMETER);
  EXPECT_EQ(Tokens->WriteUint16(Speed, 1), EFI_INVALID_PARAMETER);
  // One below the first number, one above the last, and one that would overflow if a count were
  // added to it. Reads cannot report an error, so they give 0 or null.
  for (size_t Unknown : {size_t{0}, size_t{Lanes + 1}, SIZE_MAX}) {
    EXPECT_EQ(Tokens->WriteUint8(Unknown, 1), EFI_NOT_FOUND);
    EXPECT_EQ(Tokens->ReadUint64(Unknown) + Tokens->ReadSize(Unknown), 0u);
    EXPECT_EQ(Tokens->ReadPointer(Unknown), nullptr);
  }
  EXPECT_EQ(Pcd->Set8(&Audio, 9, 1), EFI_NOT_FOUND);
  EXPECT_EQ(Pcd->GetPtr(&Vendor, 5), nullptr);
  EXPECT_EQ(Pointed(Title), "abc");
  // Reads, unlike writes, accept another width: a 4-byte token read as 8 bytes gives its value
  // with nothing from its neighbour.
  EXPECT_EQ(Tokens->ReadUint64(Speed), 100u);
}

TEST_F(Ledgerly, KeepsTokensInTheirVariables) {
  StartSample();
  EXPECT_OK(Tokens->WriteUint16(Volume16, 0x3837));
  // The literal is a zero, "78", a zero, "hi": the octal escape ends after three digits. 0x3837 is
  // stored low byte first at offset 1, and Label's default fills the bytes from 4.
  EXPECT_EQ(Stored(u"Setup"), std::pair("\00078\0hi"s, LastingVariable));

  ASSERT_OK(DeleteVariable(u"Setup", Vendor));
  // Three bytes with fewer attributes, as another owner might leave them. Volume is now 'A' and
  // 'B' at 1 and 2, so 0x4241.
  ASSERT_OK(WriteVariable(u"Setup", Vendor, EFI_VARIABLE_BOOTSERVICE_ACCESS, BytesOf(AsciiView{"-AB"})));
  EXPECT_EQ(Tokens->ReadUint16(Volume16), 0x4241);
  EXPECT_OK(Point(Label, "new").first);
  // Writing at offset 4 lengthens the variable from 3 bytes to 7, fills byte 3 with zero and keeps
  // the attributes it found.
  EXPECT_EQ(Stored(u"Setup"), std::pair("-AB\0new"s, uint32_t{EFI_VARIABLE_BOOTSERVICE_ACCESS}));
  EXPECT_EQ(Pointed(Label), "new");

  EXPECT_OK(Tokens->WriteUint8(Distant, '!'));
  // Distant lies at offset 3, so three zeros stand before it.
  EXPECT_EQ(Stored(u"Keys"), std::pair("\0\0\0!"s, VolatileVariable));
}

TEST_F(Ledgerly, AWriteThatFailsLeavesTheValueAndItsSize) {
  for (FAULT Kind : {FAULT::VariableWrite, FAULT::Allocation}) {
    EFI_STATUS Status{};
    EXPECT_GT(SweepFaults({.Kind = Kind,
                           .Prepare = [&] { StartSample(); },
                           .Work = [&] { Status = Point(Label, "longer").first; },
                           .Verify =
                               [&](bool Struck) {
                                 // A fault that struck must be reported, and one that did not must
                                 // leave a successful write.
                                 EXPECT_EQ(Failed(Status), Struck);
                                 // Pointed uses the size as well, so a new size with the old data,
                                 // or the reverse, would show.
                                 EXPECT_EQ(Pointed(Label), Struck ? "hi" : "longer");
                               }}),
              0u);
  }
}

TEST_F(Ledgerly, CallbacksSeeAWriteFirstAndMayChangeIt) {
  // Static, because the callbacks are plain function pointers and cannot capture.
  static std::vector<std::pair<bool, size_t>> Calls;
  static EFI_PCD_PROTOCOL* Service;
  // Doubles the lowest byte of the new value in place, before it is stored: 21 becomes 42.
  static constexpr EFI_PCD_PROTOCOL_CALLBACK Doubler = [](const EFI_GUID* Space, size_t Number, void* Data, size_t) {
    Calls.emplace_back(Space != nullptr, Number);
    *static_cast<uint8_t*>(Data) *= 2;
  };
  // Cancels itself while the service is calling it, so the walk over the callbacks must survive a
  // removal.
  static const EFI_PCD_PROTOCOL_CALLBACK Once = [](const EFI_GUID*, size_t Number, void*, size_t) {
    EXPECT_OK(Service->CancelCallback(nullptr, Number, Once));
  };
  StartSample();
  Service = Pcd;
  // Once stands first, so that its removal would expose a skipped successor. Doubler is registered
  // twice but must run once: the result is 42 and not 84.
  for (auto Function : {Once, Doubler, Doubler}) EXPECT_OK(Pcd->CallbackOnSet(nullptr, Speed, Function));
  EXPECT_OK(Pcd->CallbackOnSet(&Board, 9, Doubler));
  EXPECT_EQ(Pcd->CallbackOnSet(&Board, 10, Doubler), EFI_NOT_FOUND);

  EXPECT_OK(Tokens->WriteUint32(Speed, 21));
  EXPECT_EQ(Tokens->ReadUint32(Speed), 42u);
  EXPECT_EQ(Tokens->WriteUint8(Speed, 1), EFI_INVALID_PARAMETER);  // no call
  // Lanes is number 9 of Board, but this write uses its local number, for which no callback is
  // registered.
  EXPECT_OK(Tokens->WriteUint8(Lanes, 1));                         // no call
  EXPECT_EQ(Pcd->Set16(&Board, 9, 1), EFI_INVALID_PARAMETER);
  // The second entry comes from the refused Set16: a write through a space calls back before the
  // size is checked, whereas the refused WriteUint8 on Speed does not.
  EXPECT_EQ(Calls, (decltype(Calls){{false, Speed}, {true, 9}}));

  EXPECT_OK(Pcd->CancelCallback(nullptr, Speed, Doubler));
  // The double registration left one entry, so a second cancellation finds nothing.
  EXPECT_EQ(Pcd->CancelCallback(nullptr, Speed, Doubler), EFI_INVALID_PARAMETER);
}

TEST_F(Ledgerly, OneSkuIsSelectedOnce) {
  struct CASE {
    uint64_t AtStart;
    std::vector<size_t> Asked;
    uint64_t Sku;
    std::array<uint64_t, 4> Values;  // of Speed, EarlyExtended, Serial and Rate
  };
  constexpr uint64_t Serial0 = 0x1122334455667788;
  // In the first case 6 is unknown and 0 selects nothing, so 5 takes effect, and 0x10007 then
  // comes too late. SKU 0x10007 also brings the earlier part's 700, declared for 7, which equals
  // its low 16 bits. The DXE part's 8 is unknown to the earlier part and is refused. A SKU set at
  // the start changes the DXE values only, and an unknown 9 is kept without effect.
  for (auto& Case : {CASE{0, {6, 0, 5, 0x10007}, 5, {500, 0x5E, 0x55, 32000}},
                     {0, {0x10007}, 0x10007, {700, 0xE, 0x77, 48000}},
                     {0, {8}, 0, {100, 0xE, Serial0, 48000}},
                     {5, {8}, 5, {100, 0xE, 0x55, 32000}},
                     {9, {}, 9, {100, 0xE, Serial0, 48000}}}) {
    StartAfresh();
    ASSERT_OK(StartWith(DxePart(), PeiHobs(Case.AtStart)));
    for (size_t Sku : Case.Asked) Pcd->SetSku(Sku);
    EXPECT_EQ(PcdInfo->GetSku(), Case.Sku);
    EXPECT_EQ((std::array<uint64_t, 4>{Tokens->ReadUint32(Speed), Tokens->ReadUint16(EarlyExtended),
                                       Tokens->ReadUint64(Serial), Tokens->ReadUint32(Rate)}),
              Case.Values)
        << Case.Sku;
  }
}

TEST_F(Ledgerly, EnumeratesAndDescribesBothParts) {
  StartSample();
  // Number 3 is missing because Board.Early belongs to a space; 11 and 12 are missing for the same
  // reason.
  EXPECT_EQ(Walk(nullptr), (std::vector<size_t>{1, 2, 4, 5, 6, 7, 8, 9, 10}));
  // One space is spread over both parts: 70 comes from the earlier one, 9 from the other.
  EXPECT_EQ(Walk(&Board), (std::vector<size_t>{70, 9}));
  std::vector<EFI_GUID> Spaces;
  // The call itself moves Space on, from null to the first space and then to the next, so the loop
  // needs no step of its own.
  for (const EFI_GUID* Space = nullptr; Pcd->GetNextTokenSpace(&Space) == EFI_SUCCESS;) Spaces.push_back(*Space);
  EXPECT_EQ(Spaces, (std::vector{Board, Audio}));

  struct CASE {
    const EFI_GUID* Space;
    size_t Number;
    EFI_PCD_TYPE Type;
    size_t Size;
    AsciiView Name;
  };
  // Number 0 stands for the space itself: it has size 0 and, if the space is named, that name
  // without a token's.
  for (auto& Case : {CASE{nullptr, Flag, EFI_PCD_TYPE_BOOL, 1, "Board.Flag"},
                     {nullptr, Title, EFI_PCD_TYPE_PTR, 3, "Board.Title"},
                     {nullptr, 0, EFI_PCD_TYPE_8, 0, ""},
                     {&Board, 9, EFI_PCD_TYPE_8, 1, "Board.Lanes"},
                     {&Audio, 0, EFI_PCD_TYPE_8, 0, "Audio"}}) {
    EFI_PCD_INFO Info{};
    ASSERT_OK(TokenInfo->DescribeTokenInSpace(Case.Space, Case.Number, &Info));
    // Adopt takes over the name that the service allocated, so it is released after the
    // comparison.
    EXPECT_EQ(std::tuple(Info.PcdType, Info.PcdSize, AsciiString::Adopt(Info.PcdName).View()),
              std::tuple(Case.Type, Case.Size, Case.Name));
  }
  EFI_PCD_INFO Info{};
  // A token in a space cannot be described by its local number, although its value can be read by
  // it.
  EXPECT_EQ(TokenInfo->DescribeToken(EarlyExtended, &Info), EFI_NOT_FOUND);
  EXPECT_EQ(PcdInfo->GetInfo(&Audio, 9, &Info), EFI_NOT_FOUND);
}

TEST_F(Ledgerly, AsksForLocksWheneverTheLockArrives) {
  static std::u16string Requests;
  static constexpr VARIABLE_LOCK_REQUEST_PROTOCOL Lock{[](auto*, const char16_t* Name, const EFI_GUID* Guid) {
    // Counts requests for the sample's variables and passes over those of other vendors.
    if (*Guid == Vendor) Requests += Name;
    return EFI_SUCCESS;
  }};
  auto Installed = InstalledProtocol::Install<VARIABLE_LOCK_REQUEST_PROTOCOL>(nullptr, &Lock);
  StartSample();
  // The first lock is there before the service starts, the second arrives afterwards, and each
  // must get the request. Setup is absent since, of the variable tokens, only Keys.Distant is
  // declared with the final true.
  Installed = InstalledProtocol::Install<VARIABLE_LOCK_REQUEST_PROTOCOL>(nullptr, &Lock);
  EXPECT_EQ(Requests, u"KeysKeys");
}

TEST_F(Ledgerly, ADamagedDatabaseInstallsNothing) {
  using Header = PCD_DATABASE_IMAGE;
  // SKU records start at the first multiple of 8 behind the part: a length of 322 gives 328.
  auto Record = [](Image& Part) { return AlignUp<size_t>(At<Header>(Part).DatabaseLength, 8); };
  // Each entry breaks one thing. Several miss by one: a section one byte short, 10 extended tokens
  // where the part has 9, local token 13 where the last is 12, a delta at the first offset behind
  // the part. Others would cause an overflow, as a SKU count of UINT64_MAX, or an endless walk, as
  // a record or HOB of length 0. Record + 20 is the first delta, behind two 8-byte fields and a
  // 4-byte length.
  const std::function<void(Image & Dxe, Image & Hobs)> Damages[] = {
      [](Image& Dxe, Image&) { Dxe.clear(); },
      [](Image& Dxe, Image&) { Dxe.resize(At<Header>(Dxe).DatabaseLength - 1); },
      [](Image& Dxe, Image&) { At<Header>(Dxe).TokenTableStart = 0xFFFFFFFC; },
      [](Image& Dxe, Image&) { At<Header>(Dxe).ExtendedTokenCount = 10; },
      [](Image& Dxe, Image&) { At<Header>(Dxe).GuidCount = 1; },
      [](Image& Dxe, Image&) { At<uint32_t>(Dxe, At<Header>(Dxe).TokenTableStart) |= 0xF0000; },
      [](Image& Dxe, Image&) { At<PCD_SIZE_SLOT>(Dxe, At<Header>(Dxe).SizeTableStart).MaximumSize = 0x8000; },
      [](Image& Dxe, Image&) { At<PCD_EXTENDED_MAP_ENTRY>(Dxe, At<Header>(Dxe).ExtendedMapStart).LocalToken = 13; },
      [](Image& Dxe, Image&) { At<uint64_t>(Dxe, At<Header>(Dxe).SkuTableStart) = UINT64_MAX; },
      [&](Image& Dxe, Image&) { At<PCD_SKU_DELTA_RECORD>(Dxe, Record(Dxe)).RecordLength = 0; },
      [&](Image& Dxe, Image&) { At<PCD_SKU_DELTA>(Dxe, Record(Dxe) + 20).Offset = At<Header>(Dxe).DatabaseLength; },
      [](Image&, Image& Hobs) { At<EFI_HOB_GENERIC_HEADER>(Hobs).HobLength = 0; },
      [](Image&, Image& Hobs) { At<Header>(Hobs, sizeof(EFI_HOB_GUID_TYPE)).DatabaseLength = 0x8000; },
  };
  for (auto& Damage : Damages) {
    // Names the failing entry by its index in Damages.
    SCOPED_TRACE(&Damage - Damages);
    StartAfresh();
    Image Dxe = DxePart(), Hobs = PeiHobs();
    Damage(Dxe, Hobs);
    // A missing part is told apart from a damaged one.
    EXPECT_EQ(StartWith(Dxe, Hobs), Dxe.empty() ? EFI_NOT_FOUND : EFI_VOLUME_CORRUPTED);
    EXPECT_FALSE(LocateProtocol<EFI_PCD_PROTOCOL>());
    // A start that gives up midway must release what it had allocated.
    CheckLeaks();
  }
}

// The section's bytes behind the part are SKU records; the room behind the part in memory holds zeros.
TEST_F(Ledgerly, AValueBehindThePartStartsAsZero) {
  Image Dxe = DxePart();
  auto& Header = At<PCD_DATABASE_IMAGE>(Dxe);
  // Declares 8 bytes of room behind the part, just enough for Serial.
  Header.UninitializedSize = sizeof(uint64_t);
  auto& Word = At<PCD_TOKEN_WORD>(Dxe, Header.TokenTableStart);
  // Moves the first token, Serial, to the first byte behind the part and keeps the bits that
  // describe its type. The same place in the section holds SKU records, so reading 0 proves that
  // the room was cleared and not filled from there.
  Word.Bits = (Word.Bits & ~PCD_TOKEN_WORD::OffsetMask) | Header.DatabaseLength;
  ASSERT_OK(StartWith(Dxe, PeiHobs()));
  EXPECT_EQ(Tokens->ReadUint64(Serial), 0u);
  EXPECT_OK(Tokens->WriteUint64(Serial, 0x0102030405060708));
  EXPECT_EQ(Tokens->ReadUint64(Serial), 0x0102030405060708u);
  // The token needs 8 bytes but the room is now 4, so it would reach past the end.
  Header.UninitializedSize = 4;
  StartAfresh();
  EXPECT_EQ(StartWith(Dxe, PeiHobs()), EFI_VOLUME_CORRUPTED);
}

// A part whose every byte is written here at the offset that the layout gives it, so that nothing that the service
// shares with the builder decides where a field lies. Six tokens: five plain ones, then Rate in the space Sound.
TEST_F(Ledgerly, ServesAPartWrittenByteByByte) {
  constexpr EFI_GUID Sound = "00112233-4455-6677-8899-AABBCCDDEEFF"_guid;
  struct FIELD {
    size_t Offset, Width;
    uint64_t Value;
  };
  // Offset, width and value, to be written low byte first. The ranges join up: 6 token words fill
  // 120 to 144, the map of 8 bytes ends at 152, and two GUIDs end at 184. The fifth token word has
  // offset 0x142, which is 322, the DatabaseLength, so Spare lies in the 4 bytes of room behind
  // the part.
  constexpr FIELD Fields[] = {
      {20, 4, 322},  // DatabaseLength
      {24, 8, 0},    // CurrentSkuId
      {36, 4, 4},    // UninitializedSize
      {40, 4, 120},  // TokenTableStart
      {44, 4, 144},  // ExtendedMapStart
      {48, 4, 152},  // GuidTableStart
      {52, 4, 252},  // StringTableStart
      {56, 4, 184},  // SizeTableStart
      {60, 4, 188},  // SkuTableStart
      {64, 4, 204},  // NameTableStart
      {68, 2, 6},    // TokenCount
      {70, 2, 1},    // ExtendedTokenCount
      {72, 2, 2},    // GuidCount
      // Values: Flag, Speed, where Title lies in the string table, Level's variable and default, Rate.
      {80, 1, 1},
      {84, 4, 0x11223344},
      {88, 4, 64},
      {92, 4, 52},  // the variable's name, in the string table
      {96, 4, 112},
      {100, 2, 0},  // its vendor's index in the GUID table
      {102, 2, 1},  // the offset in the variable
      {104, 4, 0},
      {108, 2, 0},
      {112, 2, 0x0102},
      {116, 2, 0xABCD},
      // Token words: a boolean at 80, 4 bytes at 84, a string at 88, a variable's 2 bytes at 92, 4 bytes behind the
      // part, 2 bytes at 116.
      {120, 4, 0x01100050},
      {124, 4, 0x04000054},
      {128, 4, 0x10000058},
      {132, 4, 0x8200005C},
      {136, 4, 0x04000142},
      {140, 4, 0x02000074},
      // The extended map: Rate is number 0x30 of the space at GUID index 1, and local token 6.
      {144, 4, 0x30},
      {148, 2, 6},
      {150, 2, 1},
      // Title's size slot: maximum and current size. The SKU table: one SKU, 6.
      {184, 2, 6},
      {186, 2, 3},
      {188, 8, 1},
      {196, 8, 6},
      // Names: for each token, the string-table offsets of its space's name and its own.
      {204, 4, 0},
      {208, 4, 6},
      {212, 4, 0},
      {216, 4, 11},
      {220, 4, 0},
      {224, 4, 17},
      {228, 4, 23},
      {232, 4, 29},
      {236, 4, 0},
      {240, 4, 35},
      {244, 4, 41},
      {248, 4, 47},
      // Behind the part, at the next multiple of 8: SKU 6's record of 28 bytes, with two deltas.
      {328, 8, 6},
      {336, 8, 0},
      {344, 4, 28},
      {348, 4, 0x99000054},  // 0x99 at 84
      {352, 4, 0x77000074},  // 0x77 at 116
  };
  // The SKU record starts at 328 and is 28 bytes long, which gives 356. Bytes that no entry names
  // stay 0.
  Image Part(356);
  auto Put = [&](size_t Offset, std::string_view Bytes) { std::ranges::copy(Bytes, Part.begin() + Offset); };
  Put(0, "\x3C\x19\x7D\x3C\x2C\x68\x14\x4C\xA6\x8F\x55\x2D\xEA\x4F\x43\x7E"sv);
  Put(152, "\x33\x33\x33\x33"s + std::string(12, '\0'));  // Vendor
  // The GUID Sound as it lies in memory: its first three groups are stored low byte first, the
  // last eight bytes in the order they are written.
  Put(168, "\x33\x22\x11\x00\x55\x44\x77\x66\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF"sv);
  // Each name takes its length and a zero, so Flag is at 6, Speed at 11 and Rate at 47. The
  // table's text ends at 52.
  Put(252, "Board\0Flag\0Speed\0Title\0Setup\0Level\0Spare\0Audio\0Rate\0"sv);
  // The variable's name in 16-bit characters, at 252 + 52. Its 12 bytes, with the final zero,
  // reach to 316.
  Put(304, "S\0e\0t\0u\0p\0\0\0"sv);
  // Title's value, at 252 + 64. Its maximum of 6 bytes ends at 322, exactly where the part does.
  Put(316, "abc");
  for (auto [Offset, Width, Value] : Fields)
    for (size_t Byte = 0; Byte < Width; ++Byte) Part[Offset + Byte] = Value >> 8 * Byte & 0xFF;
  ASSERT_OK(StartWith(Part, {}));

  struct TOKEN_CASE {
    size_t Number;
    EFI_PCD_TYPE Type;
    size_t Size;
    AsciiView Name;
    uint64_t Value;
  };
  for (auto& Case : {TOKEN_CASE{1, EFI_PCD_TYPE_BOOL, 1, "Board.Flag", 1},
                     {2, EFI_PCD_TYPE_32, 4, "Board.Speed", 0x11223344},
                     {3, EFI_PCD_TYPE_PTR, 3, "Board.Title", 0},
                     {4, EFI_PCD_TYPE_16, 2, "Setup.Level", 0x0102},
                     {5, EFI_PCD_TYPE_32, 4, "Board.Spare", 0}}) {
    EFI_PCD_INFO Info{};
    ASSERT_OK(TokenInfo->DescribeToken(Case.Number, &Info));
    EXPECT_EQ(std::tuple(Info.PcdType, Info.PcdSize, AsciiString::Adopt(Info.PcdName).View()),
              std::tuple(Case.Type, Case.Size, Case.Name));
    EXPECT_EQ(Tokens->ReadSize(Case.Number), Case.Size);
    // Reads with the token's own width. Title, with 3 bytes, falls to the last branch, and its
    // result is not compared.
    uint64_t Value = Case.Size == 1   ? Tokens->ReadUint8(Case.Number)
                     : Case.Size == 2 ? Tokens->ReadUint16(Case.Number)
                                      : Tokens->ReadUint32(Case.Number);
    if (Case.Type != EFI_PCD_TYPE_PTR) EXPECT_EQ(Value, Case.Value) << Case.Number;
  }
  EXPECT_TRUE(Tokens->ReadBoolean(1));
  EXPECT_EQ(Pointed(3), "abc");
  EXPECT_EQ(Tokens->ReadUint16InSpace(&Sound, 0x30), 0xABCDu);
  EXPECT_EQ(Pcd->GetSize(&Sound, 0x30), 2u);
  EFI_PCD_INFO Info{};
  ASSERT_OK(PcdInfo->GetInfo(&Sound, 0x30, &Info));
  // The space's name comes from the string table, so it is Audio although the constant here is
  // called Sound.
  EXPECT_EQ(std::tuple(Info.PcdType, Info.PcdSize, AsciiString::Adopt(Info.PcdName).View()),
            std::tuple(EFI_PCD_TYPE_16, size_t{2}, AsciiView{"Audio.Rate"}));
  EXPECT_EQ(Walk(nullptr), (std::vector<size_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Walk(&Sound), std::vector<size_t>{0x30});
  const EFI_GUID* Space = nullptr;
  EXPECT_OK(Pcd->GetNextTokenSpace(&Space));
  EXPECT_EQ(*Space, Sound);

  EXPECT_EQ(Point(3, "abcdefg"), std::pair(EFI_INVALID_PARAMETER, size_t{6}));
  EXPECT_OK(Tokens->WriteUint16(4, 0xBEEF));
  // The value goes to offset 1, low byte first, behind one zero byte.
  EXPECT_EQ(Stored(u"Setup"), std::pair("\0\xEF\xBE"s, LastingVariable));

  EXPECT_EQ(PcdInfo->GetSku(), 0u);
  Pcd->SetSku(6);
  EXPECT_EQ(TokenInfo->ReadSku(), 6u);
  // The deltas replace single bytes: 0x77 at 116 turns 0xABCD into 0xAB77, and 0x99 at 84 turns
  // 0x11223344 into 0x11223399.
  EXPECT_EQ(Pcd->Get16(&Sound, 0x30), 0xAB77u);
  EXPECT_EQ(Tokens->ReadUint32(2), 0x11223399u);

  StartAfresh();
  // The lowest byte of CurrentSkuId. Without an earlier part the service takes the SKU from here,
  // even one that its table lacks.
  Part[24] = 9;
  ASSERT_OK(StartWith(Part, {}));
  EXPECT_EQ(PcdInfo->GetSku(), 9u);
}

TEST_F(Ledgerly, WithoutAnEarlierPhaseTheDxePartCountsFromOne) {
  ASSERT_OK(StartWith(Built({DxeTokens}), {}));
  EXPECT_EQ(Tokens->ReadUint64(1), 0x1122334455667788u);
  // Nine tokens, of which Rate and Lanes belong to spaces.
  EXPECT_EQ(Walk(nullptr).size(), 7u);
}

}  // namespace

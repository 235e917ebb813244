// Splicing opcodes into a form, and reading form sets, on a copy of a package list from the HII database.
#include "hii/forms.h"

#include "platform/base/hii_reader.h"
#include "platform/base/protocol.h"

namespace {

bool IsLabel(const IFR_OPCODE& Opcode, uint16_t Number) { return EqualBytes(Opcode.Whole, Ifr::Label(Number)); }

bool OpensFormSet(const IFR_OPCODE& Opcode) { return Opcode.Header.OpCode == EFI_IFR_FORM_SET_OP; }

// The two opcodes begin alike, with the form's id.
bool OpensForm(const IFR_OPCODE& Opcode) {
  return Opcode.Header.OpCode == EFI_IFR_FORM_OP || Opcode.Header.OpCode == EFI_IFR_FORM_MAP_OP;
}

// Whether this value stands right behind the opcode's header.
bool Names(const IFR_OPCODE& Opcode, const auto& Wanted) {
  return EqualBytes(OrEmpty(SliceAt(Opcode.Whole, sizeof Opcode.Header, sizeof Wanted)), BytesOf(Wanted));
}

// Takes the opcodes up to the start label, and the label, off the front of Rest.
bool SkipPastStartLabel(ByteView& Rest, const SPLICE_PLACE& Place) {
  bool InFormSet = !Place.FormSet;
  bool InForm = false;
  while (auto Opcode = TakeOpcode(Rest)) {
    if (OpensFormSet(*Opcode) && Place.FormSet) InFormSet = Names(*Opcode, *Place.FormSet);
    if (OpensForm(*Opcode)) InForm = Names(*Opcode, Place.Form);
    if (InFormSet && InForm && IsLabel(*Opcode, Place.Start)) return true;
  }
  return false;
}

// The opcodes that a splice replaces. The end label of a later form does not count: all forms use the same number.
std::optional<ByteView> FindSpliceRegion(ByteView Rest, const SPLICE_PLACE& Place) {
  if (!SkipPastStartLabel(Rest, Place)) return std::nullopt;
  if (!Place.End) return Rest.first(0);
  for (const uint8_t* Start = Rest.data(); auto Opcode = TakeOpcode(Rest);) {
    if (OpensForm(*Opcode)) break;
    if (IsLabel(*Opcode, *Place.End)) return ByteView{Start, Opcode->Whole.data()};
  }
  return std::nullopt;
}

Result<> AppendSplicedPackage(Bytes& List, const HII_PACKAGE& Package, ByteView Region, ByteView Opcodes) {
  size_t Size = Package.Whole.size() - Region.size() + Opcodes.size();
  if (Size > MaxHiiPackageSize) return EFI_OUT_OF_RESOURCES;
  size_t Start = Region.data() - Package.Body().data();
  TRY(AppendValue(List, EFI_HII_PACKAGE_HEADER{static_cast<uint32_t>(Size), EFI_HII_PACKAGE_FORMS}));
  TRY(List.AppendAll(Package.Body().first(Start)));
  TRY(List.AppendAll(Opcodes));
  return List.AppendAll(Package.Body().subspan(Start + Region.size()));
}

std::optional<FORM_SET_SUMMARY> SummarizeFirstFormSet(ByteView Rest) {
  while (auto Opcode = TakeOpcode(Rest)) {
    if (!OpensFormSet(*Opcode)) continue;
    auto Record = Opcode->As<EFI_IFR_FORM_SET>();
    if (!Record) break;
    FORM_SET_SUMMARY Summary{Record->Guid, Record->FormSetTitle, Record->Help, 0, {}};
    auto Stated = std::span{Summary.Classes}.first(Record->Flags & EFI_IFR_FORM_SET::ClassCountMask);
    Summary.ClassCount = CopyBytes(WritableBytesOf(Stated), Opcode->Whole.subspan(sizeof *Record)) / sizeof(EFI_GUID);
    return Summary;
  }
  return std::nullopt;
}

}  // namespace

Result<> AppendScope(OPCODE_BUFFER& Buffer, ByteView Head, ByteView Contents) {
  constexpr auto End = Ifr::End();
  size_t Start = Buffer.size();
  TRY(Buffer.Reserve(Start + Head.size() + Contents.size() + End.size()));
  for (ByteView Part : {Head, Contents, ByteView{End}}) TRY(Buffer.AppendAll(Part));
  Buffer[Start + offsetof(EFI_IFR_OP_HEADER, LengthAndScope)] |= EFI_IFR_OP_HEADER::ScopeBit;
  return {};
}

Result<> AppendRefToFormSetOpcode(OPCODE_BUFFER& Buffer, const QUESTION& Question, const EFI_GUID& FormSet,
                                  EFI_STRING_ID DevicePath) {
  uint8_t Length = DevicePath ? sizeof(EFI_IFR_REF4) : offsetof(EFI_IFR_REF4, DevicePath);
  EFI_IFR_REF4 Ref{{EFI_IFR_REF_OP, Length}, Question, 0, 0, FormSet, DevicePath};
  return AppendOpcode(Buffer, BytesOf(Ref).first(Length));
}

Result<Bytes> SplicePackageList(ByteView List, const SPLICE_PLACE& Place, ByteView Opcodes) {
  auto Header = TRY(ReadAt<EFI_HII_PACKAGE_LIST_HEADER>(List));
  Bytes Spliced;
  TRY(Spliced.Reserve(List.size() + Opcodes.size()));
  TRY(AppendValue(Spliced, Header));

  bool Found = false;
  ByteView Rest = PackagesOf(List);
  while (auto Package = TakePackage(Rest)) {
    auto Region = Package->Type == EFI_HII_PACKAGE_FORMS ? FindSpliceRegion(Package->Body(), Place) : std::nullopt;
    TRY(Region ? AppendSplicedPackage(Spliced, *Package, *Region, Opcodes) : Spliced.AppendAll(Package->Whole));
    Found |= Region.has_value();
  }
  if (!Found) return EFI_NOT_FOUND;
  TRY(Spliced.AppendAll(Rest));  // what could not be walked is not lost

  Header.PackageLength = Spliced.size();
  CopyBytes(Spliced, BytesOf(Header));
  return Spliced;
}

Result<> SpliceFormOpcodes(EFI_HII_HANDLE Handle, const SPLICE_PLACE& Place, ByteView Opcodes) {
  auto* Database = TRY(LocateProtocol<EFI_HII_DATABASE_PROTOCOL>());
  auto List = TRY(SplicePackageList(TRY(ExportPackageList(*Database, Handle)), Place, Opcodes));
  return Database->UpdatePackageList(Database, Handle, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(List.data()));
}

Result<Vector<EFI_HII_HANDLE>> CollectHiiHandles() {
  return ListPackageLists(*TRY(LocateProtocol<EFI_HII_DATABASE_PROTOCOL>()), EFI_HII_PACKAGE_TYPE_ALL);
}

bool FORM_SET_SUMMARY::HasClass(const EFI_GUID& Class) const {
  for (const EFI_GUID& Listed : std::span{Classes}.first(ClassCount))
    if (Listed == Class) return true;
  return false;
}

Result<Vector<FORM_SET_SUMMARY>> CollectFormSetOpcodes(EFI_HII_HANDLE Handle) {
  auto List = TRY(ExportPackageList(*TRY(LocateProtocol<EFI_HII_DATABASE_PROTOCOL>()), Handle));
  Vector<FORM_SET_SUMMARY> FormSets;
  for (ByteView Rest = PackagesOf(List); auto Package = TakePackage(Rest);) {
    if (Package->Type != EFI_HII_PACKAGE_FORMS) continue;
    if (auto Summary = SummarizeFirstFormSet(Package->Body())) TRY(FormSets.Append(*Summary));
  }
  return FormSets;
}

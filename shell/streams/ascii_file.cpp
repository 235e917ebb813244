// Narrows what is written, widens what is read, and forwards the rest.
#include "shell/streams/ascii_file.h"

#include "shell/streams/pseudo_file.h"

namespace {

class AsciiFileWrapper final : public PseudoFile {
 public:
  explicit AsciiFileWrapper(ShellFile Taken) : Wrapped(std::move(Taken)) { Revision = Inner->Revision; }

 private:
  EFI_STATUS OnRead(ByteSpan Buffer, size_t& Size) override {
    auto Ascii = TRY(Vector<char>::OfSize(Buffer.size() / sizeof(char16_t)));
    size_t Count = Ascii.size();
    if (Count) TRY(Inner->Read(Inner, &Count, Ascii.data()));
    AsciiView Text{Ascii.data(), Count};
    if (Text.contains('\0')) return EFI_UNSUPPORTED;
    Size = CopyBytes(Buffer, BytesOf(TRY(Widen(Text))));
    return EFI_SUCCESS;
  }

  EFI_STATUS OnWrite(ByteView Data) override {
    auto Text = TRY(Narrow(TRY(TextFromBytes(Data))));
    size_t Size = Text.size();
    return Inner->Write(Inner, &Size, Text.CStr());
  }

  EFI_STATUS OnClose() override { return EndWith(Wrapped.Close().Status()); }
  EFI_STATUS OnDelete() override { return EndWith(Wrapped.Delete() ? EFI_SUCCESS : EFI_WARN_DELETE_FAILURE); }
  EFI_STATUS OnFlush() override { return Inner->Flush(Inner); }
  EFI_STATUS OnGetPosition(uint64_t& Position) override { return Inner->GetPosition(Inner, &Position); }
  EFI_STATUS OnSetPosition(uint64_t Position) override { return Inner->SetPosition(Inner, Position); }

  EFI_STATUS OnOpen(EFI_FILE_PROTOCOL** Opened, const char16_t* Name, uint64_t Mode, uint64_t Attributes) override {
    return Inner->Open(Inner, Opened, Name, Mode, Attributes);
  }
  EFI_STATUS OnGetInfo(const EFI_GUID* Kind, size_t* Size, void* Buffer) override {
    return Inner->GetInfo(Inner, Kind, Size, Buffer);
  }
  EFI_STATUS OnSetInfo(const EFI_GUID* Kind, size_t Size, const void* Buffer) override {
    return Inner->SetInfo(Inner, Kind, Size, Buffer);
  }

  EFI_STATUS EndWith(EFI_STATUS Status) {
    Destroy();
    return Status;
  }

  ShellFile Wrapped;
  EFI_FILE_PROTOCOL* Inner = Wrapped.Get();
};

}  // namespace

Result<ShellFile> CreateAsciiFileWrapper(ShellFile Wrapped) {
  return ShellFile{TRY(Make<AsciiFileWrapper>(std::move(Wrapped))).Release()};
}

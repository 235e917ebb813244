// Configuration strings for the owner of a buffer varstore, converted by the firmware's routing protocol.
#include "hii/varstore.h"

#include "platform/base/config_string.h"
#include "platform/base/device_path.h"
#include "platform/base/protocol.h"

namespace {

// From the start marker up to the end marker; no text if either is missing.
StringView SectionOf(StringView Configuration, StringView StartMarker, StringView EndMarker) {
  size_t Start = Configuration.find(StartMarker);
  size_t End = Configuration.find(EndMarker, Start);
  return End == NotFound ? StringView{} : Configuration.substr(Start, End - Start);
}

bool CompareConfigSection(StringView First, StringView Second, StringView StartMarker, StringView EndMarker) {
  StringView Section = SectionOf(First, StartMarker, EndMarker);
  return !Section.empty() && Section == SectionOf(Second, StartMarker, EndMarker);
}

bool NameOneStore(StringView First, StringView Second) {
  return CompareConfigSection(First, Second, u"GUID=", u"&NAME=") &&
         CompareConfigSection(First, Second, u"&NAME=", u"&PATH=");
}

EFI_STATUS BufferToConfig(const char16_t* Request, ByteView Buffer, const char16_t*& Progress, char16_t*& Results) {
  auto* Routing = TRY(LocateProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL>());
  return Routing->BlockToConfig(Routing, Request, Buffer.data(), Buffer.size(), &Results, &Progress);
}

EFI_STATUS WholeBufferToConfig(StringView Header, ByteView Buffer, char16_t*& Results) {
  auto Request = TRY(FormatBlockRequest(Header, Buffer.size()));
  const char16_t* Progress = nullptr;
  return BufferToConfig(Request.CStr(), Buffer, Progress, Results);
}

EFI_STATUS ExchangeBrowserData(const VARSTORE& Store, size_t* Size, char16_t* Values, bool Retrieve) {
  auto* Browser = TRY(LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>());
  return Browser->BrowserCallback(Browser, Size, Values, Retrieve, &Store.Guid, Store.Name.data());
}

}  // namespace

Result<String> BuildConfigHeader(const VARSTORE& Store, EFI_HANDLE Driver) {
  return FormatConfigHeader(Store.Guid, Store.Name, Driver ? TRY(DevicePathOf(Driver)).Whole() : ByteView{});
}

bool CheckConfigHeader(const VARSTORE& Store, StringView Configuration) {
  auto Header = BuildConfigHeader(Store, nullptr);
  return Header && NameOneStore(*Header, Configuration);
}

Result<> GetBrowserBuffer(const VARSTORE& Store, ByteSpan Buffer) {
  auto Values =
      TRY(FetchSizedText([&](size_t* Size, char16_t* Text) { return ExchangeBrowserData(Store, Size, Text, true); }));
  Finally WipeValues{[&] { Wipe(WritableBytesOf(Values)); }};  // a form may hold a password
  auto Configuration = TRY(Concatenate({TemplateConfigHeader, u"&", Values}));
  Finally WipeConfiguration{[&] { Wipe(WritableBytesOf(Configuration)); }};
  const char16_t* Progress = nullptr;
  return ConfigToBuffer(Configuration.CStr(), Buffer, Progress);
}

Result<> SetBrowserBuffer(const VARSTORE& Store, ByteView Buffer) {
  char16_t* Results = nullptr;
  TRY(WholeBufferToConfig(TemplateConfigHeader, Buffer, Results));
  auto Configuration = String::Adopt(Results);
  Finally WipeConfiguration{[&] { Wipe(WritableBytesOf(Configuration)); }};
  size_t Size = 0;
  return ExchangeBrowserData(Store, &Size, Results + TemplateConfigHeader.size() + 1, false);
}

EFI_STATUS ExtractBufferConfig(const VARSTORE& Store, EFI_HANDLE Driver, ByteView Buffer, const char16_t* Request,
                               const char16_t*& Progress, char16_t*& Results) {
  Progress = Request;
  StringView Text = ViewOf(Request);
  if (Request && !NameOneStore(TRY(BuildConfigHeader(Store, nullptr)), Text)) return EFI_NOT_FOUND;
  if (Text.contains(u"OFFSET")) return BufferToConfig(Request, Buffer, Progress, Results);

  Progress = Request + Text.size();
  return WholeBufferToConfig(TRY(BuildConfigHeader(Store, Driver)), Buffer, Results);
}

Result<> ConfigToBuffer(const char16_t* Configuration, ByteSpan Buffer, const char16_t*& Progress) {
  auto* Routing = TRY(LocateProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL>());
  size_t Size = Buffer.size();
  return Routing->ConfigToBlock(Routing, Configuration, Buffer.data(), &Size, &Progress);
}

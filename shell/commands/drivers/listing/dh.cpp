// dh: shows handles with their protocols, and translates between the names and the GUIDs of protocols.
#include "platform/base/protocol.h"
#include "shell/commands/drivers/arguments.h"
#include "shell/commands/drivers/listing/driver_model.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/protocols/protocol_names.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/tolerate.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-p", OPTION_VALUE}, {u"-d"},   {u"-v"},
                                      {u"-verbose"},         {u"-sfo"}, {u"-l", OPTION_VALUE}};

struct DUMP_STYLE {
  bool Verbose;
  bool StandardFormat;
  bool DriverModel;
  AsciiView Language;
};

Result<> AppendProtocolName(String& List, const EFI_GUID& Protocol, AsciiView Language) {
  auto Name = TRY(Tolerate(GetProtocolDisplayName(Protocol, Language)));
  return Name.empty() ? AppendFormat(List, "%%H%g%%N", Protocol) : AppendFormat(List, "%%H%s%%N", Name);
}

Result<> AppendInstance(String& List, EFI_HANDLE Handle, const EFI_GUID& Protocol, StringView Separator, bool Verbose) {
  if (auto Interface = HandleProtocol(Handle, Protocol); Verbose && Interface)
    TRY(AppendFormat(List, "(%%H%x%%N)", *Interface));
  auto Dump = TRY(DumpProtocolInfo(Handle, Protocol, Verbose));
  if (Dump.empty()) return {};
  return Verbose ? AppendFormat(List, "%s%s", Separator, Dump) : AppendFormat(List, "(%s)", Dump);
}

// The separator follows each protocol.
Result<String> BuildProtocolListText(EFI_HANDLE Handle, StringView Separator, const DUMP_STYLE& Style) {
  String List;
  for (const EFI_GUID* Protocol : TRY(Tolerate(ProtocolsOn(Handle)))) {
    TRY(AppendProtocolName(List, *Protocol, Style.Language));
    if (!Style.StandardFormat) TRY(AppendInstance(List, Handle, *Protocol, Separator, Style.Verbose));
    TRY(List.Append(Separator));
  }
  return List;
}

// Line by line, as a verbose dump can be longer than one print may be.
Result<> PrintLongMessage(MESSAGE Message, const auto&... Values) {
  auto Whole = TRY(Format(TRY(TextOf(Message)), Values...));
  for (StringView Rest = Whole; !Rest.empty();) PrintFormatted(u"%s%c", TakeField(Rest, u'\n'), u'\n');
  return {};
}

Result<> DumpOneHandle(EFI_HANDLE Handle, const DUMP_STYLE& Style, bool InList) {
  size_t Index = TRY(GetIndexOfHandle(Handle));
  if (Style.StandardFormat) {
    PrintHiiMessage(Text::DhRecord, InList ? "HandlesInfo" : "HandleInfo", "DriverName", "ControllerName", Index,
                    "DevPath", TRY(BuildProtocolListText(Handle, u";", Style)));
    return {};
  }

  if (Style.Verbose && !InList) {
    TRY(PrintLongMessage(Text::DhHandleVerbose, Index, Handle, TRY(BuildProtocolListText(Handle, u"\r\n", Style))));
  } else {
    TRY(PrintLongMessage(Text::DhHandle, Index, TRY(BuildProtocolListText(Handle, u" ", Style))));
  }
  return Style.DriverModel ? PrintDriverModelDetail(Handle, Style.Language) : EFI_SUCCESS;
}

Result<> PrintListHeading(const EFI_GUID* Protocol, AsciiView Language) {
  if (!Protocol) {
    PrintHiiMessage(Text::DhAllHandles);
  } else if (auto Name = TRY(Tolerate(GetProtocolDisplayName(*Protocol, Language))); !Name.empty()) {
    PrintHiiMessage(Text::DhHandlesByName, Name);
  } else {
    PrintHiiMessage(Text::DhHandlesByGuid, *Protocol);
  }
  return {};
}

// For null, all handles.
Result<> DumpHandlesOfProtocol(const EFI_GUID* Protocol, const DUMP_STYLE& Style) {
  if (!Style.StandardFormat) TRY(PrintListHeading(Protocol, Style.Language));
  for (EFI_HANDLE Handle : TRY(CollectHandlesForProtocol(Protocol))) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    TRY(DumpOneHandle(Handle, Style, /*InList=*/true));
  }
  return {};
}

// Says so where the name is unknown.
Result<EFI_GUID> LookUpName(StringView Name, AsciiView Language) {
  auto Protocol = FindProtocolGuidByName(Name, Language);
  if (Protocol.Status() == EFI_NOT_FOUND) PrintHiiMessage(Text::DhUnknownName, Name);
  return Protocol;
}

Result<> DecodeGuid(const EFI_GUID& Protocol, AsciiView Language) {
  if (auto Name = TRY(Tolerate(GetProtocolDisplayName(Protocol, Language))); !Name.empty()) {
    PrintHiiMessage(Text::DhDecoded, Name, Protocol);
  } else {
    PrintHiiMessage(Text::DhUnknownGuid, Protocol);
  }
  return {};
}

Result<> DecodeText(StringView Typed, AsciiView Language) {
  if (auto Protocol = ParseGuid(Typed)) return DecodeGuid(*Protocol, Language);
  auto Protocol = LookUpName(Typed, Language);
  if (Protocol) PrintHiiMessage(Text::DhDecoded, Typed, *Protocol);
  return Protocol.Status() == EFI_NOT_FOUND ? EFI_SUCCESS : Protocol.Status();
}

Result<> DecodeAll(AsciiView Language) {
  for (const EFI_GUID& Protocol : TRY(ListKnownProtocolGuids())) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    TRY(DecodeGuid(Protocol, Language));
  }
  return {};
}

Result<> Show(const ParameterPackage& Arguments, const DUMP_STYLE& Style) {
  auto Word = Arguments.GetPositionalParameter(1);
  bool Decode = Word && IsSameTextIgnoringCase(*Word, u"decode");
  if (Word && !Decode) {
    if (Arguments.IsOptionPresent(u"-p")) return Refuse(Text::TooManyArguments);
    return DumpOneHandle(TRY(RequireHandle(*Word)), Style, /*InList=*/false);
  }

  auto Typed = TRY(ReadOptionValue(Arguments, u"-p"));
  if (Decode) return Typed ? DecodeText(*Typed, Style.Language) : DecodeAll(Style.Language);
  if (!Typed) return DumpHandlesOfProtocol(nullptr, Style);
  auto Protocol = ParseGuid(*Typed);
  if (!Protocol) Protocol = TRY(LookUpName(*Typed, Style.Language));
  return DumpHandlesOfProtocol(&*Protocol, Style);
}

Result<SHELL_STATUS> CommandDh(const ParameterPackage& Arguments) {
  auto Language = TRY(ReadLanguage(Arguments, "en-us"));
  TRY(Show(Arguments, {.Verbose = Arguments.IsOptionPresent(u"-v") || Arguments.IsOptionPresent(u"-verbose"),
                       .StandardFormat = Arguments.IsOptionPresent(u"-sfo"),
                       .DriverModel = Arguments.IsOptionPresent(u"-d"),
                       .Language = Language}));
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND DhCommand{
    .Name = u"dh",
    .Handler = CommandDh,
    .Manual = Text::DhManual,
    .Options = Options,
    .MaxOperands = 1,
};

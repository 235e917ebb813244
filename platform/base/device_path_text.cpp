// Matches nodes and texts with the table of forms, and joins and splits the nodes of a path.
#include "platform/base/device_path_text.h"

#include "platform/base/format.h"
#include "platform/base/node_text/forms.h"

using NodeText::FIELD;
using NodeText::FORM;
using NodeText::USE;

namespace {

constexpr char16_t NodeSeparator = u'/';
constexpr char16_t InstanceSeparator = u',';

bool HasTail(const FORM& Form) {
  for (const FIELD& Field : Form.Fields)
    if (Field.Size == NodeText::Tail) return true;
  return false;
}

bool IsFormOf(const FORM& Form, DeviceNode Node) {
  auto [Header, GuidOffset, Guid] = Form.Node;
  size_t Length = Node.Whole().size();
  if (Header.Type != NodeText::Any && Header.Type != Node.Type()) return false;
  if (Header.SubType != NodeText::Any && Header.SubType != Node.SubType()) return false;
  if (Length < Header.Length || (Length > Header.Length && !HasTail(Form))) return false;
  return !Guid || EqualBytes(Node.Whole().subspan(GuidOffset, sizeof *Guid), BytesOf(*Guid));
}

Result<> AppendInForm(String& Text, const FORM& Form, DeviceNode Node) {
  TRY(AppendFormat(Text, "%s(", Form.Name));
  for (const FIELD& Field : Form.Fields) TRY(Field.Kind.Print(Field, Node.Whole(), Text));
  if (Text.back() == u',') Text.Truncate(Text.size() - 1);
  return Text.Append(u')');
}

Result<> AppendNodeText(String& Text, DeviceNode Node, bool DisplayOnly, bool AllowShortcuts) {
  if (Node.Is<FILEPATH_DEVICE_PATH>()) return Text.Append(TRY(TextFromBytes(Node.Data())));
  size_t Start = Text.size();
  for (const FORM& Form : NodeText::AllForms()) {
    if ((Form.Use == USE::Display && !DisplayOnly) || (Form.Use == USE::Shortcut && !AllowShortcuts)) continue;
    if (!IsFormOf(Form, Node)) continue;
    auto Printed = AppendInForm(Text, Form, Node);
    if (Printed.Status() != EFI_UNSUPPORTED) return Printed;
    Text.Truncate(Start);
  }
  return EFI_UNSUPPORTED;
}

Result<Bytes> WithLengthSet(Bytes Node) {
  if (Node.size() > UINT16_MAX) return EFI_INVALID_PARAMETER;
  auto Length = static_cast<uint16_t>(Node.size());
  CopyBytes(ByteSpan{Node}.subspan(offsetof(EFI_DEVICE_PATH_PROTOCOL, Length)), BytesOf(Length));
  return Node;
}

Result<Bytes> ParseInForm(const FORM& Form, StringView Arguments) {
  auto [Header, GuidOffset, Guid] = Form.Node;
  auto Node = TRY(Bytes::OfSize(Header.Length));
  CopyBytes(Node, BytesOf(Header));
  if (Guid) CopyBytes(ByteSpan{Node}.subspan(GuidOffset), BytesOf(*Guid));
  for (const FIELD& Field : Form.Fields) TRY(Field.Kind.Parse(Field, Arguments, Node));
  if (!Trim(Arguments).empty()) return EFI_INVALID_PARAMETER;
  return WithLengthSet(std::move(Node));
}

Result<Bytes> FileNode(StringView Name) {
  Bytes Node;
  TRY(AppendValue(Node, FILEPATH_DEVICE_PATH{}));
  TRY(AppendText(Node, Name));
  return WithLengthSet(std::move(Node));
}

// How far it is to the first separator that stands outside parentheses.
size_t LengthOfFirstNode(StringView Text) {
  size_t Depth = 0;
  for (size_t Index = 0; Index < Text.size(); ++Index) {
    if (Text[Index] == u'(') ++Depth;
    if (Text[Index] == u')' && Depth > 0) --Depth;
    if (Depth == 0 && (Text[Index] == NodeSeparator || Text[Index] == InstanceSeparator)) return Index;
  }
  return Text.size();
}

Result<> AppendNodeFromText(DevicePath& Path, StringView Text) {
  auto Data = TRY(DeviceNodeFromText(Text));
  DeviceNode Node{reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Data.data())};
  return Node.Type() == END_DEVICE_PATH_TYPE ? EFI_INVALID_PARAMETER : Path.AppendNode(Node);
}

}  // namespace

Result<String> DeviceNodeToText(DeviceNode Node, bool DisplayOnly, bool AllowShortcuts) {
  if (Node.Whole().size() < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return EFI_INVALID_PARAMETER;
  String Text;
  TRY(AppendNodeText(Text, Node, DisplayOnly, AllowShortcuts));
  return Text;
}

Result<String> DevicePathToText(DevicePathView Path, bool DisplayOnly, bool AllowShortcuts) {
  String Text;
  bool StartsInstance = true;
  for (DeviceNode Node : Path) {
    if (Node.EndsInstance()) {
      TRY(Text.Append(InstanceSeparator));
    } else {
      if (!StartsInstance) TRY(Text.Append(NodeSeparator));
      TRY(AppendNodeText(Text, Node, DisplayOnly, AllowShortcuts));
    }
    StartsInstance = Node.EndsInstance();
  }
  return Text;
}

Result<Bytes> DeviceNodeFromText(StringView Text) {
  size_t Open = Text.find(u'(');
  if (Open == NotFound) return FileNode(Text);
  bool NameIsKnown = false;
  for (const FORM& Form : NodeText::AllForms()) {
    if (Form.Use == USE::Display || Form.Name != Text.substr(0, Open)) continue;
    if (!Text.ends_with(u')')) return EFI_INVALID_PARAMETER;
    NameIsKnown = true;
    auto Node = ParseInForm(Form, Text.substr(Open + 1, Text.size() - Open - 2));
    if (Node.Status() != EFI_INVALID_PARAMETER) return Node;
  }
  return NameIsKnown ? EFI_INVALID_PARAMETER : FileNode(Text);
}

Result<DevicePath> DevicePathFromText(StringView Text) {
  DevicePath Path;
  while (!Text.empty()) {
    size_t Length = LengthOfFirstNode(Text);
    if (Length > 0) TRY(AppendNodeFromText(Path, Text.substr(0, Length)));
    if (Length == Text.size()) break;
    if (Text[Length] == InstanceSeparator) TRY(Path.AppendNode(END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE));
    Text.remove_prefix(Length + 1);
  }
  return Path;
}

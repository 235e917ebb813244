#include "platform/base/device_path.h"

#include "platform/base/protocol.h"

Result<DevicePathView> DevicePathView::Parse(ByteView Data) {
  ByteReader Reader{Data};
  while (auto Header = Reader.Peek<EFI_DEVICE_PATH_PROTOCOL>()) {
    if (Header->Length < sizeof *Header || !Reader.Skip(Header->Length)) break;
    if (Header->Type != END_DEVICE_PATH_TYPE || Header->SubType != END_ENTIRE_DEVICE_PATH_SUBTYPE) continue;
    if (Header->Length != sizeof EndNode) break;
    return DevicePathView{Data.first(Reader.Offset())};
  }
  return EFI_INVALID_PARAMETER;
}

Result<DevicePathView> DevicePathView::From(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  constexpr size_t LongestPath = 1 << 20;
  if (!Path) return EFI_INVALID_PARAMETER;
  return Parse(BytesAt(Path, LongestPath));
}

std::optional<DeviceNode> DevicePathView::FirstNode() const {
  if (empty()) return std::nullopt;
  return *begin();
}

std::optional<DeviceNode> DevicePathView::LastNode() const {
  std::optional<DeviceNode> Last;
  for (DeviceNode Node : *this) Last = Node;
  return Last;
}

bool DevicePathView::StartsWith(DevicePathView Prefix) const {
  ByteView Nodes = Prefix.WithoutEnd();
  return Nodes.size() < Data.size() && EqualBytes(Data.first(Nodes.size()), Nodes);
}

bool DevicePathView::IsMultiInstance() const {
  for (DeviceNode Node : *this)
    if (Node.EndsInstance()) return true;
  return false;
}

bool operator==(DevicePathView Left, DevicePathView Right) { return EqualBytes(Left.Data, Right.Data); }

Result<DevicePath> DevicePath::From(DevicePathView Path) { return Join(Path, {}); }

Result<DevicePath> DevicePath::Join(DevicePathView First, DevicePathView Second) {
  DevicePath Joined;
  TRY(Joined.AppendNodes(First.WithoutEnd(), Second.WithoutEnd()));
  return Joined;
}

Result<DevicePath> DevicePath::Before(DevicePathView Path, DeviceNode Node) {
  DevicePath Front;
  TRY(Front.AppendNodes(Path.Whole().first(Path.OffsetOf(Node)), {}));
  return Front;
}

Result<DevicePath> DevicePath::Adopt(EFI_DEVICE_PATH_PROTOCOL* Block) {
  Owned Owner{Block};
  size_t Size = TRY(DevicePathView::From(Block)).Whole().size();
  DevicePath Path;
  Path.Data = Bytes::Adopt(reinterpret_cast<uint8_t*>(Owner.Release()), Size);
  return Path;
}

Result<EFI_DEVICE_PATH_PROTOCOL*> DevicePath::Release() {
  TRY(AppendNodes({}, {}));
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Data.Release());
}

Result<> DevicePath::AppendNodes(ByteView First, ByteView Second) {
  size_t Kept = View().WithoutEnd().size();
  TRY(Data.Reserve(Kept + First.size() + Second.size() + sizeof DevicePathView::EndNode));
  Data.Truncate(Kept);
  for (ByteView Piece : {First, Second, ByteView{DevicePathView::EndNode}}) TRY(Data.AppendAll(Piece));
  return {};
}

Result<> DevicePath::AppendNode(uint8_t Type, uint8_t SubType, ByteView NodeData) {
  struct {
    EFI_DEVICE_PATH_PROTOCOL Header;
  } Node{{Type, SubType, 0}};
  return AppendNode(Node, NodeData);
}

Result<> DevicePath::AppendFileName(StringView Name) {
  Bytes Terminated;
  TRY(AppendText(Terminated, Name));
  return AppendNode(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, Terminated);
}

Result<> DevicePath::AppendInstance(DevicePathView Instance) {
  static constexpr EFI_DEVICE_PATH_PROTOCOL Separator{END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, 4};
  return AppendNodes(empty() ? ByteView{} : BytesOf(Separator), Instance.WithoutEnd());
}

Result<Vector<DevicePath>> SplitInstances(DevicePathView Path) {
  Vector<DevicePath> Instances;
  DevicePathView Rest = Path;
  for (DeviceNode Node : Path) {
    if (!Node.EndsInstance()) continue;
    TRY(Instances.Append(TRY(DevicePath::Before(Rest, Node))));
    Rest = Path.After(Node);
  }
  if (!Rest.empty()) TRY(Instances.Append(TRY(DevicePath::From(Rest))));
  return Instances;
}

Result<DevicePathView> DevicePathOf(EFI_HANDLE Handle) {
  return DevicePathView::From(TRY(HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(Handle)));
}

Result<DevicePath> DevicePathOfFile(EFI_HANDLE Device, StringView Name) {
  auto Path = TRY(DevicePath::From(TRY(DevicePathOf(Device))));
  TRY(Path.AppendFileName(Name));
  return Path;
}

Result<LOCATED_DEVICE> LocateDevice(const EFI_GUID& Protocol, DevicePathView Path) {
  auto* Rest = Path.Raw();
  EFI_HANDLE Handle = nullptr;
  TRY(BootServices->LocateDevicePath(&Protocol, &Rest, &Handle));
  return LOCATED_DEVICE{Handle, Path.StartingAt(DeviceNode{Rest})};
}

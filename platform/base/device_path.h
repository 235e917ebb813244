// Device paths. A path is checked once, when it comes in; from then on it is known to be whole.
#pragma once

#include "platform/base/bytes.h"
#include "platform/uefi/device_path.h"

// One node of a checked path.
class DeviceNode {
 public:
  explicit DeviceNode(const EFI_DEVICE_PATH_PROTOCOL* Header) : Header(Header) {}

  uint8_t Type() const { return Header->Type; }
  uint8_t SubType() const { return Header->SubType; }
  bool Is(uint8_t WantedType, uint8_t WantedSubType) const {
    return Type() == WantedType && SubType() == WantedSubType;
  }
  bool EndsInstance() const { return Is(END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE); }

  const EFI_DEVICE_PATH_PROTOCOL* Raw() const { return Header; }
  ByteView Whole() const { return BytesAt(Header, Header->Length); }
  ByteView Data() const { return Whole().subspan(sizeof *Header); }

  // Whether the node is of T's type and sub-type, whatever its length.
  template <class T>
  bool Is() const {
    constexpr EFI_DEVICE_PATH_PROTOCOL Kind = T{}.Header;
    return Is(Kind.Type, Kind.SubType);
  }

  // A copy of the node's fixed part, if it is a T and long enough to be one.
  template <class T>
  std::optional<T> As() const {
    if (!Is<T>() || Header->Length < sizeof(T)) return std::nullopt;
    return *ReadAt<T>(Whole());
  }

  bool operator==(DeviceNode Other) const { return EqualBytes(Whole(), Other.Whole()); }

 private:
  const EFI_DEVICE_PATH_PROTOCOL* Header;
};

// A checked path that someone else owns. A loop visits every node but the last, which ends the path.
class DevicePathView {
 public:
  class Iterator {
   public:
    explicit Iterator(const uint8_t* Position) : Position(Position) {}
    DeviceNode operator*() const { return DeviceNode{reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Position)}; }
    Iterator& operator++() { return *this = Iterator{Position + (**this).Whole().size()}; }
    bool operator==(const Iterator&) const = default;

   private:
    const uint8_t* Position;
  };

  // The path of no nodes.
  constexpr DevicePathView() = default;

  // The path at the start of some bytes, which may go on behind it. A node that is shorter than its header or runs past
  // the bytes, or a missing end, is EFI_INVALID_PARAMETER.
  static Result<DevicePathView> Parse(ByteView Data);

  // The same for a path that the firmware or another image handed over, where nothing says how long it may be.
  static Result<DevicePathView> From(const EFI_DEVICE_PATH_PROTOCOL* Path);

  const EFI_DEVICE_PATH_PROTOCOL* Raw() const { return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Data.data()); }
  ByteView Whole() const { return Data; }
  ByteView WithoutEnd() const { return Data.first(Data.size() - sizeof EndNode); }

  Iterator begin() const { return Iterator{Data.data()}; }
  Iterator end() const { return Iterator{Data.data() + WithoutEnd().size()}; }
  bool empty() const { return WithoutEnd().empty(); }

  std::optional<DeviceNode> FirstNode() const;
  std::optional<DeviceNode> LastNode() const;

  // The first node that is a T.
  template <class T>
  std::optional<T> Find() const {
    for (DeviceNode Node : *this)
      if (auto Found = Node.As<T>()) return Found;
    return std::nullopt;
  }

  // The rest of the path, from one of its nodes on, or from behind it.
  DevicePathView StartingAt(DeviceNode Node) const { return DevicePathView{Data.subspan(OffsetOf(Node))}; }
  DevicePathView After(DeviceNode Node) const {
    return DevicePathView{Data.subspan(OffsetOf(Node) + Node.Whole().size())};
  }
  size_t OffsetOf(DeviceNode Node) const { return Node.Whole().data() - Data.data(); }

  bool StartsWith(DevicePathView Prefix) const;
  bool IsMultiInstance() const;
  friend bool operator==(DevicePathView Left, DevicePathView Right);

 private:
  friend class DevicePath;
  static constexpr uint8_t EndNode[] = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};

  constexpr explicit DevicePathView(ByteView Data) : Data(Data) {}

  ByteView Data = EndNode;
};

bool operator==(DevicePathView Left, DevicePathView Right);

// A path of our own. What is appended must lie outside it.
class DevicePath {
 public:
  constexpr DevicePath() = default;

  static Result<DevicePath> From(DevicePathView Path);
  static Result<DevicePath> Parse(ByteView Data) { return From(TRY(DevicePathView::Parse(Data))); }
  static Result<DevicePath> Join(DevicePathView First, DevicePathView Second);

  // The nodes of a path that stand before one of them.
  static Result<DevicePath> Before(DevicePathView Path, DeviceNode Node);

  // Takes over a path in the pool. A malformed one is freed.
  static Result<DevicePath> Adopt(EFI_DEVICE_PATH_PROTOCOL* Block);

  // Gives the path up as a pool block.
  Result<EFI_DEVICE_PATH_PROTOCOL*> Release();

  DevicePathView View() const { return Data.empty() ? DevicePathView{} : DevicePathView{Data}; }
  operator DevicePathView() const { return View(); }
  const EFI_DEVICE_PATH_PROTOCOL* Raw() const { return View().Raw(); }
  ByteView Whole() const { return View().Whole(); }
  auto begin() const { return View().begin(); }
  auto end() const { return View().end(); }
  bool empty() const { return View().empty(); }

  Result<> Append(DevicePathView Path) { return AppendNodes(Path.WithoutEnd(), {}); }
  Result<> AppendNode(DeviceNode Node) { return AppendNodes(Node.Whole(), {}); }
  Result<> AppendNode(uint8_t Type, uint8_t SubType, ByteView NodeData = {});

  // A standard node, and what follows its fixed part: `AppendNode(VLAN_DEVICE_PATH{.VlanId = 5})`.
  template <PlainData T>
    requires requires(T Node) { Node.Header.SubType; }
  Result<> AppendNode(T Node, ByteView Tail = {}) {
    if (sizeof Node + Tail.size() > UINT16_MAX) return EFI_INVALID_PARAMETER;
    Node.Header.Length = sizeof Node + Tail.size();
    return AppendNodes(BytesOf(Node), Tail);
  }

  Result<> AppendFileName(StringView Name);

  // As a further instance, or as the first one of an empty path.
  Result<> AppendInstance(DevicePathView Instance);

 private:
  Result<> AppendNodes(ByteView First, ByteView Second);

  Bytes Data;  // empty, or the nodes and the end node
};

// The instances of a path, each as a path; none for an empty one.
Result<Vector<DevicePath>> SplitInstances(DevicePathView Path);

// The path on a handle, which holds as long as the handle keeps it.
Result<DevicePathView> DevicePathOf(EFI_HANDLE Handle);

// The path of a file on a device.
Result<DevicePath> DevicePathOfFile(EFI_HANDLE Device, StringView Name);

struct LOCATED_DEVICE {
  EFI_HANDLE Handle;
  DevicePathView Rest;
};

// The handle with a protocol that lies furthest along a path, and the nodes behind it.
Result<LOCATED_DEVICE> LocateDevice(const EFI_GUID& Protocol, DevicePathView Path);

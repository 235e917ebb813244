// The members of the three protocols. They have no status: what fails gives null.
#include "firmware/services/device_path_services.h"

#include "firmware/services/install.h"
#include "platform/base/device_path_text.h"

namespace {

using PATH = EFI_DEVICE_PATH_PROTOCOL;

// Fills a slot with a function that returns a Result.
template <auto Function>
constexpr auto NullOnFailure = [](auto... Arguments) { return OrEmpty(Function(Arguments...)); };

// For the appending functions, where a null path stands for an empty one.
Result<DevicePathView> PathOrEmpty(const PATH* Path) { return Path ? DevicePathView::From(Path) : DevicePathView{}; }

// A node's length counts its own four-byte header, so a smaller one is no node.
Result<DeviceNode> CheckNode(const PATH* Node) {
  if (!Node || Node->Length < sizeof *Node) return EFI_INVALID_PARAMETER;
  return DeviceNode{Node};
}

// The caller owns the memory from here on, as with each Release below.
PATH* ReleaseNode(Bytes Node) { return reinterpret_cast<PATH*>(Node.Release()); }

Result<size_t> MeasurePath(const PATH* Path) { return TRY(DevicePathView::From(Path)).Whole().size(); }

// Checks the path through a view first, then copies it into memory that the caller receives.
Result<PATH*> DuplicatePath(const PATH* Path) {
  return TRY(DevicePath::From(TRY(DevicePathView::From(Path)))).Release();
}

// Either path may be null: the result is then a copy of the other, and with both null an empty
// path.
Result<PATH*> AppendPath(const PATH* First, const PATH* Second) {
  return TRY(DevicePath::Join(TRY(PathOrEmpty(First)), TRY(PathOrEmpty(Second)))).Release();
}

Result<PATH*> AppendNode(const PATH* Path, const PATH* Node) {
  DevicePath Longer = TRY(DevicePath::From(TRY(PathOrEmpty(Path))));
  // CheckNode refuses null, but here a missing node is allowed and the result is a plain copy of
  // Path.
  if (Node) TRY(Longer.AppendNode(TRY(CheckNode(Node))));
  return Longer.Release();
}

// A null Path gives a path with Instance alone. Instance itself does not go through PathOrEmpty.
Result<PATH*> AppendInstance(const PATH* Path, const PATH* Instance) {
  DevicePath Longer = TRY(DevicePath::From(TRY(PathOrEmpty(Path))));
  TRY(Longer.AppendInstance(TRY(DevicePathView::From(Instance))));
  return Longer.Release();
}

// Copies the first instance and moves *Rest to the one behind it. With A, B, an instance end and
// C, the first call returns A, B and leaves *Rest at C; the second returns C and sets *Rest to
// null, which tells the caller to stop.
Result<PATH*> TakeInstance(PATH** Rest, size_t* Size) {
  // Set before anything can fail, so that a null result comes with a size of zero.
  if (Size) *Size = 0;
  DevicePathView Path = TRY(DevicePathView::From(Rest ? *Rest : nullptr));
  DevicePath Instance;
  const PATH* Following = nullptr;
  for (DeviceNode Node : Path) {
    if (Node.EndsInstance()) {
      // Reached only at an end between instances. After the last instance the loop runs out and
      // Following stays null.
      Following = Path.After(Node).Raw();
      break;
    }
    // A failure returns before *Rest is written, so the caller keeps its place in the path.
    TRY(Instance.AppendNode(Node));
  }
  *Rest = const_cast<PATH*>(Following);
  // Measured before Release, which gives the path away.
  if (Size) *Size = Instance.Whole().size();
  return Instance.Release();
}

Result<bool> HasInstances(const PATH* Path) { return TRY(DevicePathView::From(Path)).IsMultiInstance(); }

// Length counts the header too, so 4 makes a node without data. Only the header is written here;
// the data are the caller's to fill in.
Result<PATH*> CreateNode(uint8_t Type, uint8_t SubType, uint16_t Length) {
  Bytes Node = TRY(Bytes::OfSize(Length));
  TRY(ByteWriter{Node}.Write(PATH{Type, SubType, Length}));
  return ReleaseNode(std::move(Node));
}

Result<char16_t*> NodeToText(const PATH* Node, bool DisplayOnly, bool AllowShortcuts) {
  return TRY(DeviceNodeToText(TRY(CheckNode(Node)), DisplayOnly, AllowShortcuts)).Release();
}

Result<char16_t*> PathToText(const PATH* Path, bool DisplayOnly, bool AllowShortcuts) {
  return TRY(DevicePathToText(TRY(DevicePathView::From(Path)), DisplayOnly, AllowShortcuts)).Release();
}

Result<PATH*> NodeFromText(const char16_t* Text) {
  // Null is refused before anything reads the text.
  if (!Text) return EFI_INVALID_PARAMETER;
  return ReleaseNode(TRY(DeviceNodeFromText(Text)));
}

Result<PATH*> PathFromText(const char16_t* Text) {
  if (!Text) return EFI_INVALID_PARAMETER;
  return TRY(DevicePathFromText(Text)).Release();
}

// Static, so that the tables and their addresses stay valid after the install function has
// returned.
constinit EFI_DEVICE_PATH_UTILITIES_PROTOCOL Utilities{
    .GetDevicePathSize = NullOnFailure<MeasurePath>,
    .DuplicateDevicePath = NullOnFailure<DuplicatePath>,
    .AppendDevicePath = NullOnFailure<AppendPath>,
    .AppendDeviceNode = NullOnFailure<AppendNode>,
    .AppendDevicePathInstance = NullOnFailure<AppendInstance>,
    .GetNextDevicePathInstance = NullOnFailure<TakeInstance>,
    .IsDevicePathMultiInstance = NullOnFailure<HasInstances>,
    .CreateDeviceNode = NullOnFailure<CreateNode>,
};
// The order matters: node first, then path. Both functions of a pair have the same signature, so
// the compiler would not notice a swap, here or in FromText.
constinit EFI_DEVICE_PATH_TO_TEXT_PROTOCOL ToText{NullOnFailure<NodeToText>, NullOnFailure<PathToText>};
constinit EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL FromText{NullOnFailure<NodeFromText>, NullOnFailure<PathFromText>};

}  // namespace

// Stops at the first failure; protocols installed before it stay in place.
Result<> InstallDevicePathServices() {
  TRY(InstallOrReplace(Utilities));
  TRY(InstallOrReplace(ToText));
  return InstallOrReplace(FromText);
}

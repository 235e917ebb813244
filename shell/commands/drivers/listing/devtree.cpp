// devtree: shows the controllers as a tree.
#include "platform/base/protocol.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/image.h"
#include "shell/commands/drivers/arguments.h"
#include "shell/commands/drivers/listing/names.h"
#include "shell/commands/drivers/relations.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-d"}, {u"-l", OPTION_VALUE}};
constexpr size_t IndentPerLevel = 2;

struct TREE {
  AsciiView Language;
  bool ShowsPaths;
  String LinePattern;
  HandleList Ancestors;  // of the handle that is printed next
};

Result<> PrintDeviceTreeBranch(EFI_HANDLE Handle, TREE& Tree) {
  if (IsExecutionBreakRequested()) return EFI_ABORTED;
  if (IsDriver(Handle) || HasProtocol(Handle, EFI_LOADED_IMAGE_PROTOCOL::Guid)) return {};
  // A driver can make a controller its own descendant, by mistake.
  if (Tree.Ancestors.Contains(Handle)) return {};

  auto Name = TRY(Tree.ShowsPaths ? PathTextOfDevice(Handle) : NameOfDevice(Handle, Tree.Language));
  PrintFormatted(Tree.LinePattern, Tree.Ancestors.size() * IndentPerLevel, "", TRY(GetIndexOfHandle(Handle)),
                 OrElse(Name, u"Unknown"));
  TRY(Tree.Ancestors.Append(Handle));
  for (EFI_HANDLE Child : TRY(ChildrenOf(Handle))) TRY(PrintDeviceTreeBranch(Child, Tree));
  Tree.Ancestors.TakeLast();
  return {};
}

Result<> PrintWholeTree(TREE& Tree) {
  for (EFI_HANDLE Handle : TRY(ListAllHandles()))
    if (HasProtocol(Handle, EFI_DEVICE_PATH_PROTOCOL::Guid) && TRY(ParentsOf(Handle)).empty())
      TRY(PrintDeviceTreeBranch(Handle, Tree));
  return {};
}

Result<SHELL_STATUS> CommandDevtree(const ParameterPackage& Arguments) {
  auto Language = TRY(ReadLanguage(Arguments));
  auto Line = TRY(GetHiiStringBestLanguage(Text::Messages.Handle, Text::DevtreeLine, Language));
  TREE Tree{Language, Arguments.IsOptionPresent(u"-d"), TRY(Concatenate({u"%*s ", Line}))};
  auto Operands = Arguments.Operands();
  TRY(Operands.empty() ? PrintWholeTree(Tree) : PrintDeviceTreeBranch(TRY(RequireHandle(Operands[0])), Tree));
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND DevtreeCommand{
    .Name = u"devtree",
    .Handler = CommandDevtree,
    .Manual = Text::DevtreeManual,
    .Options = Options,
    .MaxOperands = 1,
};

// hexedit on files, disks and memory.
#include "platform/base/pages.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/cpu_io.h"
#include "tests/shell/debug/editor/editor_test.h"

namespace {

using namespace std::string_literals;
using testing::EndsWith;
using testing::HasSubstr;

const std::string Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
constexpr char LengthWarning[] = "Disk/Mem Buffer Length should not be changed";

class Hexedit : public EditorTest {
 protected:
  void Open(const std::string& Content) {
    PutFile("a.bin", Content);
    Restart("hexedit a.bin");
  }

  // Tries each way to save a disk or memory image: the command, leaving, and opening another.
  void ExpectSavesToFail() {
    for (auto [Typed, Message] : {std::pair{"^sy", "BufferSave: Problems Writing"},
                                  {"^qy", "Disk Error. Try Again"},
                                  {"^oy", "Disk Error. Try Again"}}) {
      Keys(Typed);
      EXPECT_EQ(Bar(), Message) << Typed;
      EXPECT_TRUE(ScreenRow(1).starts_with("00000000 21 ")) << Typed;
    }
  }
};

TEST_F(Hexedit, ShowsSixteenBytesToARowAndMovesAmongThem) {
  Open(Letters.substr(0, 16) + "\0\x1F%N"s);
  EXPECT_EQ(ScreenRow(0), "UEFI HEXEDIT a.bin");
  EXPECT_EQ(ScreenRow(1), "00000000 41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP");
  EXPECT_EQ(ScreenRow(2), "00000010 00 1F 25 4E                                       ..%N");
  EXPECT_EQ(ScreenRow(24), "  2 Lines Read                                             |OVR|   Help: Ctrl-E");
  for (auto [Typed, Place] : {std::pair{"{Left}{Up}", PLACE{9, 1}},
                              {"{End}", {56, 1}},
                              {"{Down}", {21, 2}},
                              {"{Right}{PgDn}", {21, 2}},
                              {"{Home}{Left}", {55, 1}},
                              {"^g8\n", {34, 1}},
                              {"^g\n11\n1{PgUp}", {13, 1}}}) {
    Keys(Typed);
    EXPECT_EQ(Cursor(), Place) << Typed;
  }
  Keys("^e");
  EXPECT_THAT(ScreenText(), HasSubstr("Ctrl-M        F10            Open Memory"));
  Keys("^w");

  Open(std::string(1024, 'x'));
  Keys("{Down}{PgDn}");
  EXPECT_EQ(Cursor(), PLACE(9, 2));
  EXPECT_TRUE(ScreenRow(2).starts_with("00000180 78"));
}

TEST_F(Hexedit, KeysChangeTheBytes) {
  struct CASE {
    std::string Before, Typed, After;
  };
  for (auto [Before, Typed, After] : {
           CASE{"\0\0\0"s, "5Ax5", "\x5A\x05\0"s},
           {"", "41424", "AB\x04"},
           {Letters, "{PgDn}21", Letters + "!"},
           {Letters.substr(0, 15), "{End}2122", Letters.substr(0, 15) + "!\""},
           {"abcd", "\b{Del}{End}{Del}\b21", "bc!"},
           {Letters, "{Right}^t{Down}^d^x{End}{Right}^v21", "ASTUVWXYZabcdefBCDEFGHIJKLMNOPQR!"},
           {"abcd", "{F4}{Right}{F5}{Right}{Right}{F6}{F7}21", "cab!"},
           {"abcd", "^t{End}{Left}^d{Del}^x", "abc"},
           {"a", "{Del}", ""},
       }) {
    Open(Before);
    Keys(Typed + "^qy");
    EXPECT_EQ(FileContent("a.bin"), After) << Typed;
    EXPECT_EQ(CountFiles(), 1);
  }
}

TEST_F(Hexedit, SaysWhyItDoesNothing) {
  PutFile("locked", "kept");
  Protect("locked");
  PutFolder("folder");
  Open("abc");
  for (auto [Typed, Message] : {
           std::pair{"{Ins}", "Unknown Command"},
           {"^g3\n", "Invalid Offset"},
           {"^g0x\n", "Invalid Offset"},
           {"^x", "No Block is Selected"},
           {"^v", "Nothing to Paste"},
           {"{End}^t", "Invalid Block Start"},
           {"{Left}^t{Left}^d", "Invalid Block End"},
           {"^s\n", ""},
           {"^slocked\n", "Access Denied"},
           {"^ofolder\n", "Read error on file folder: Invalid Parameter"},
           {"\tnone\nx\n-1\n0x\n0\n0\n", "Number of Blocks:"},
           {"1\n", "Cannot Find Device"},
           {"\nFFFFFFFF\n2\n", "Invalid parameter"},
           {"\n10\n10\n", "Read Device Error!"},
           {"^olocked\n00^s\n", "Access Denied"},
           {"^qy", "Read Only File Can Not Be Saved"},
           {"^scopy\n", "1 Lines Wrote"},
       }) {
    Keys(Typed);
    EXPECT_EQ(Bar(), Message) << Typed;
  }
  EXPECT_EQ(FileContent("locked"), "kept");
  EXPECT_EQ(FileContent("copy"), "\0ept"s);
}

TEST_F(Hexedit, RefusesBadArgumentsAndRanges) {
  AddDisk(std::string(4 * 512, 'd'));
  for (auto [Arguments, Output, Status] : {
           std::tuple{"-d blk0 0", "hexedit: Too few arguments.\n", SHELL_INVALID_PARAMETER},
           {"a b", "hexedit: Too many arguments.\n", SHELL_INVALID_PARAMETER},
           {"-d blk0 zero 1", "hexedit: Missing argument for flag - '-d'\n", SHELL_INVALID_PARAMETER},
           {"-f a*", "hexedit: Invalid argument - 'a*'\n", SHELL_INVALID_PARAMETER},
           {"-d blk0 3 2", "Invalid Offset + Size\n", SHELL_UNSUPPORTED},
           {"-d blk0 2 0xFFFFFFFFFFFFFFFF", "Invalid Offset + Size\n", SHELL_UNSUPPORTED},
           {"-d fs0 0 1", "Read Disk Failed\n", SHELL_UNSUPPORTED},
           {"-m 0x4FFFFFFF 2", "Memory Specified Not Accessible\n", SHELL_UNSUPPORTED},
       }) {
    EXPECT_THAT(Run("hexedit "s + Arguments), EndsWith(Output));
    EXPECT_EQ(LastError(), Status) << Arguments;
  }
  StartShell("-nostartup -nomap -noversion");
  EXPECT_EQ(Run("hexedit"), "hexedit: Current directory not specified.\n");
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
}

TEST_F(Hexedit, WritesOnlyTheBlocksThatAreOpenAndOnlyAtTheirLength) {
  std::string Expected(4 * 512, 'd');
  std::string Disk = AddDisk(Expected);
  Run("hexedit -d blk0 3 1");
  Keys("\tblk0\n1\n2\n21^s");
  EXPECT_EQ(ScreenRow(0), "UEFI HEXEDIT blk0                   Offset 1 | Size 2Modified");
  EXPECT_EQ(Bar(), "Dangerous to save disk/mem buffer. Save (Yes/No/Cancel) ?");
  Keys("y");
  Expected[512] = '!';
  EXPECT_EQ(ReadHostFile(Disk), Expected);

  Keys("^t^d^x");
  EXPECT_EQ(Bar(), LengthWarning);
  Keys("{Home}");
  EXPECT_EQ(Bar(), "");
  Keys("^qy");
  EXPECT_EQ(Bar(), LengthWarning);
  EXPECT_EQ(ReadHostFile(Disk), Expected);
  Keys("^v^qy");
  EXPECT_FALSE(IsEditing());
  std::swap(Expected[512], Expected[513]);
  EXPECT_EQ(ReadHostFile(Disk), Expected);
}

TEST_F(Hexedit, WritesMemoryBack) {
  auto Memory = Pages::Allocate(EFI_PAGE_SIZE).value();
  CopyBytes(Memory.Span(), BytesOf(Letters));
  Run("hexedit -m " + std::to_string(Memory.Address() + 1) + " 2");
  EXPECT_EQ(ScreenRow(0), "UEFI HEXEDIT");
  Keys("212223^sy");
  EXPECT_EQ(Bar(), LengthWarning);
  EXPECT_TRUE(EqualBytes(Memory.Span().first(4), BytesOf("ABCD"s)));
  Keys("\b^qy");
  EXPECT_TRUE(EqualBytes(Memory.Span().first(4), BytesOf("A!\"D"s)));
}

TEST_F(Hexedit, AFailedSaveKeepsTheOldFileAndTheEditor) {
  Open("old");
  Keys("21");
  Host::InjectFault(FAULT::FileWrite, 1, FAULT_SPAN::FromThenOn);
  Keys("^qy");
  Host::ClearFaults();
  EXPECT_TRUE(IsModified());
  EXPECT_EQ(FileContent("a.bin"), "old");
  Keys("^qy");
  EXPECT_EQ(FileContent("a.bin"), "!ld");
}

TEST_F(Hexedit, ADiskThatFailsOrIsExchangedKeepsTheEditOpen) {
  const std::string Before(512, 'd');
  std::string File = AddDisk(Before);
  Run("hexedit -d blk0 0 1");
  Keys("21");
  Host::InjectFault(FAULT::FileWrite, 1, FAULT_SPAN::FromThenOn);
  ExpectSavesToFail();
  Host::ClearFaults();

  auto* Disk = *LocateProtocol<EFI_BLOCK_IO_PROTOCOL>();
  ++Disk->Media->MediaId;
  ExpectSavesToFail();
  --Disk->Media->MediaId;
  EXPECT_EQ(ReadHostFile(File), Before);

  auto Flush = std::exchange(Disk->FlushBlocks, Always<EFI_DEVICE_ERROR>);
  ExpectSavesToFail();
  Disk->FlushBlocks = Flush;
  Keys("^qy");
  EXPECT_FALSE(IsEditing());
  EXPECT_EQ(ReadHostFile(File), "!" + Before.substr(1));
}

TEST_F(Hexedit, MemoryThatRefusesAWriteKeepsTheEditOpen) {
  auto Memory = Pages::Allocate(EFI_PAGE_SIZE).value();
  Run("hexedit -m " + std::to_string(Memory.Address()) + " 2");
  Keys("21");
  auto* CpuIo = *LocateProtocol<EFI_CPU_IO2_PROTOCOL>();
  auto Write = std::exchange(CpuIo->Mem.Write, Always<EFI_UNSUPPORTED>);
  ExpectSavesToFail();
  CpuIo->Mem.Write = Write;
  Keys("^qy");
  EXPECT_EQ(Memory.Span()[0], '!');
}

TEST_F(Hexedit, DraggingTheMouseSelects) {
  AddMouse();
  Open(Letters);
  MoveMouse(23, 0, true);  // into the gap
  EXPECT_EQ(Cursor(), PLACE(34, 1));
  MoveMouse(0, 0, false);
  Keys("^x");
  EXPECT_EQ(Bar(), "No Block is Selected");

  MoveMouse(0, 0, true);
  MoveMouse(-3, 0, true);
  MoveMouse(0, 0, false);
  Keys("^d^x");
  EXPECT_EQ(Bar(), "No Block is Selected") << "a drag backwards selects nothing";

  MoveMouse(0, 0, true);
  MoveMouse(1, 0, true);
  MoveMouse(0, 9, true);
  EXPECT_EQ(Cursor(), PLACE(56, 2));
  MoveMouse(0, 0, false);
  EXPECT_EQ(AttributeAt(34, 1), Inverse);
  EXPECT_EQ(AttributeAt(56, 2), Normal) << "the pointer on a selected cell";
  Keys("^x^qy");
  EXPECT_EQ(FileContent("a.bin"), "ABCDEFG");
}

}  // namespace

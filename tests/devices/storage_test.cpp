// Folders as volumes and files as disks.
#include <filesystem>

#include "firmware/host/storage/file_disk.h"
#include "firmware/host/storage/folder_volume.h"
#include "firmware/host/text.h"
#include "platform/base/file.h"
#include "tests/fixture/fixture.h"

namespace {

// Checks folders served as volumes, and a file served as a disk, by acting on one side and looking
// at the other. The helpers of Volumes go through the File wrapper with backslash paths and hand
// back the status, so that a test can name the refusal it expects; PutFile, FileContent and
// std::filesystem work on the host's files with slash paths. Open walks from the root anew at each
// call, while a File kept in a variable shows what becomes of a handle when its file is renamed,
// deleted or changed through another. The disk test calls the block and byte protocols directly.
constexpr uint64_t Reading = EFI_FILE_MODE_READ;
constexpr uint64_t Writing = Reading | EFI_FILE_MODE_WRITE;
// UEFI accepts read, read with write, and both with create, and no other mix, so each mode builds
// on the one before.
constexpr uint64_t Creating = Writing | EFI_FILE_MODE_CREATE;

class Volumes : public MachineTest {
 protected:
  Result<File> Open(std::string_view Name, uint64_t Mode = Reading, uint64_t Attributes = 0) {
    // The root handle lives just for this expression; the opened file does not depend on it.
    return TRY(File::OpenRoot(Volume().Handle())).Open(ToUcs2(Name), Mode, Attributes);
  }

  std::string List(std::string_view Name) {
    std::string Names;
    // The loop ends at the empty entry that follows the last one. Each name is followed by a
    // space, so an empty folder without dot entries would give an empty string.
    File Folder = Open(Name).value();
    while (FileInfo Entry = Folder.ReadEntry().value()) Names += ToUtf8(Entry.Name()) + ' ';
    return Names;
  }

  // As the volume spells what a path leads to; nothing where it leads nowhere.
  std::string FoundName(std::string_view Path) {
    auto Opened = Open(Path);
    return Opened ? ToUtf8(Opened->Info().value().Name()) : "";
  }

  static Result<> Write(const File& Target, std::string_view Text) { return Target.Write(BytesOf(Text)); }

  // UEFI renames through SetInfo: the present information is sent back with another name in it. A
  // bare name stays in its folder, and one that begins with a backslash counts from the root.
  static Result<> Rename(const File& Target, StringView Name) {
    return Target.SetInfo(*TRY(FileInfo::From(*TRY(Target.Info()), Name)));
  }

  // Begins from the file's present information, so that fields Edit leaves alone are sent back as
  // they were.
  static Result<> Change(const File& Target, auto Edit) {
    FileInfo Info = TRY(Target.Info());
    Edit(*Info);
    return Target.SetInfo(*Info);
  }
};

TEST_F(Volumes, NamesAreFoundAsOnFatAndNoneLeadsOut) {
  PutFile("Sub/Été.txt", "inside");
  // A colon can't stand in a FAT name, so this file is not listed, and neither are the two links
  // below.
  PutFile("bad:name", "");
  std::filesystem::create_symlink("/etc", HostPath("folder"));
  // The target doesn't exist, so a create that followed the link would make a file outside the
  // volume; the last check looks for it.
  std::filesystem::create_symlink("../victim", HostPath("link"));
  EXPECT_EQ(List("\\"), "Sub ");
  EXPECT_EQ(List("SUB\\"), ". .. Été.txt ");
  for (auto Name : {"sub\\éTÉ.TXT", "\\SUB\\.\\..\\sub\\\\été.txt. "})
    EXPECT_EQ(ToUtf8(Open(Name).value().Info().value().Name()), "Été.txt");
  for (auto Name :
       {"..", "sub\\..\\..", ".. ", "../", "Sub/Été.txt", "folder", "folder\\passwd", "link", "none\\..", "s*"}) {
    EXPECT_EQ(Open(Name).Status(), EFI_NOT_FOUND) << Name;
    EXPECT_FALSE(Open(Name, Creating)) << Name;
    // The same names as targets of a rename, counted from the root by the leading backslash.
    EXPECT_FALSE(Rename(Open("sub\\été.txt", Writing).value(), u'\\' + ToUcs2(Name))) << Name;
  }
  EXPECT_FALSE(std::filesystem::exists(HostPath("../victim")));
}

// Linux may hold both. A delete and a create of one name, as a redirection makes them, and a rename aside and one into
// its place, as a whole-file replacement makes them, act on that name and not on its twin; through a spelling of
// neither, on the first listed, as a read does.
TEST_F(Volumes, KeepNamesThatDifferOnlyInCaseApart) {
  for (std::string Folder : {"small", "large"}) {  // a large folder keeps an index of its names
    SCOPED_TRACE(Folder);
    PutFile(Folder + "/Case", "upper");
    PutFile(Folder + "/case", "lower");
    PutFile(Folder + "/link", "plain");
    // The link's name differs only in case from the ordinary file "link". Asked for by its exact
    // spelling, it must be refused, and that file must not be opened in its stead.
    std::filesystem::create_symlink("case", HostPath(Folder + "/Link"));
    for (int Number = 0; Folder == "large" && Number < 300; ++Number)
      PutFile(Folder + '/' + std::to_string(Number), "");
    std::string In = Folder + '\\';
    for (auto [Typed, Found] : {std::pair{"case", "case"}, {"Case", "Case"}, {"CASE", "Case"}})
      EXPECT_EQ(FoundName(In + Typed), Found) << Typed;
    EXPECT_EQ(Open(In + "Link").Status(), EFI_NOT_FOUND);
    EXPECT_EQ(Open(In + "Link", Creating).Status(), EFI_ACCESS_DENIED);

    EXPECT_OK(Open(In + "Case", Writing).value().Delete());
    // With "Case" deleted, a lookup that ignores case would find "case" and write over it. The
    // create has to make "Case" again.
    EXPECT_OK(Write(Open(In + "Case", Creating).value(), "new"));
    EXPECT_OK(Open(In + "CASE", Writing).value().Delete());
    // The same through a spelling that neither file has: the delete took "Case", the first listed,
    // so the create must bring back that name, as the content checks below show.
    EXPECT_OK(Write(Open(In + "CASE", Creating).value(), "NEW"));
    EXPECT_OK(Rename(Open(In + "case", Writing).value(), u"case.old"));
    File Replacement = Open(In + "case.new", Creating).value();
    EXPECT_OK(Write(Replacement, "fresh"));
    EXPECT_OK(Rename(Replacement, u"case"));
    EXPECT_OK(Open(In + "case.old", Writing).value().Delete());
    EXPECT_EQ(FileContent(Folder + "/Case"), "NEW");
    EXPECT_EQ(FileContent(Folder + "/case"), "fresh");
    EXPECT_EQ(FileContent(Folder + "/link"), "plain");

    // A name given up in a folder goes with it, and is forgotten once no twin is left.
    EXPECT_OK(Open(In + "Case", Writing).value().Delete());
    EXPECT_OK(Rename(Open(Folder, Writing).value(), ToUcs2("moved " + Folder)));
    In = "moved " + In;
    // "Case" was deleted under the folder's former name, and the create finds it again under the
    // new one, beside the untouched "case".
    EXPECT_OK(Write(Open(In + "CASE", Creating).value(), "again"));
    EXPECT_EQ(FileContent("moved " + Folder + "/Case"), "again");
    EXPECT_EQ(FileContent("moved " + Folder + "/case"), "fresh");
    EXPECT_OK(Open(In + "Case", Writing).value().Delete());
    EXPECT_OK(Open(In + "case", Writing).value().Delete());
    EXPECT_OK(Open(In + "case", Creating));
    // Both twins were deleted before "case" was made again, so a "Case" still remembered would
    // show here.
    EXPECT_EQ(FoundName(In + "CASE"), "case");
  }
}

TEST_F(Volumes, HandlesFollowARenameAndOutliveADeletion) {
  PutFile("a/file", "one");
  PutFile("taken", "two");
  File Inner = Open("a\\file", Writing).value();
  File Folder = Open("a", Writing).value();
  // "TAKEN" is the existing "taken" when case is ignored. The next two are refused because a
  // folder can't move into itself and because a handle opened for reading can't rename.
  EXPECT_EQ(Rename(Folder, u"TAKEN").Status(), EFI_ACCESS_DENIED);
  EXPECT_EQ(Rename(Folder, u"a\\below").Status(), EFI_ACCESS_DENIED);
  EXPECT_EQ(Rename(Open("taken").value(), u"free").Status(), EFI_ACCESS_DENIED);
  EXPECT_OK(Rename(Folder, u"b"));
  // A change of case alone is no clash with the file's own name. The handle was opened under "a",
  // which has since become "b".
  EXPECT_OK(Rename(Inner, u"FILE"));
  // Written at position 0, over the first letter of "one".
  EXPECT_OK(Write(Inner, "O"));
  EXPECT_EQ(FileContent("b/FILE"), "One");

  EXPECT_FALSE(Folder.Delete());
  EXPECT_FALSE(Open("b\\file").value().Delete());
  EXPECT_OK(Open("b\\file", Writing).value().Delete());
  EXPECT_OK(Open("b\\FILE", Creating));
  // A new file now has the deleted one's name. The old handle must neither write to it nor delete
  // it, so it is still there and empty at the end.
  EXPECT_EQ(Write(Inner, "late").Status(), EFI_DEVICE_ERROR);
  EXPECT_FALSE(Inner.Delete());
  EXPECT_EQ(FileContent("b/FILE"), "");
}

TEST_F(Volumes, KeepSizesTimesAttributesAndALabel) {
  File Made = Open("file", Creating).value();
  // Past the end of an empty file: a read there fails, while a write fills the gap with zeros,
  // which gives two zeros and "abc". The size of 4 set below then cuts off the c.
  EXPECT_OK(Made.SetPosition(2));
  uint8_t Byte[1];
  EXPECT_EQ(Made.Read(Byte).Status(), EFI_DEVICE_ERROR);
  EXPECT_OK(Write(Made, "abc"));
  // 2025 is no leap year and has no 29 February; 2024, used below, has one.
  EXPECT_EQ(Change(Made, [](auto& Info) { Info.CreateTime = {2025, 2, 29}; }).Status(), EFI_INVALID_PARAMETER);
  EXPECT_OK(Change(Made, [](auto& Info) {
    Info.FileSize = 4;
    Info.CreateTime = {2001, 2, 3};
    Info.ModificationTime = {2024, 2, 29, 23, 59, 58};
    Info.Attribute = EFI_FILE_READ_ONLY | EFI_FILE_HIDDEN;
  }));
  EXPECT_EQ(FileContent("file"), std::string("\0\0ab", 4));
  FileInfo Info = Open("file").value().Info().value();
  EXPECT_EQ(Info->Attribute, EFI_FILE_READ_ONLY | EFI_FILE_HIDDEN);
  EXPECT_EQ(Info->CreateTime.Year, 2001);
  EXPECT_EQ(Info->ModificationTime.Second, 58);

  EXPECT_EQ(Open("file", Writing).Status(), EFI_ACCESS_DENIED);
  // A read-only file can't be opened for writing, so the attribute has to be changeable through a
  // handle opened for reading.
  EXPECT_OK(Change(Open("file").value(), [](auto& Info) { Info.Attribute = 0; }));
  EXPECT_OK(Write(Open("file", Writing).value(), "x"));
  // The write through another handle set the archive attribute, and the older handle sees it.
  EXPECT_EQ(Made.Info().value()->Attribute, EFI_FILE_ARCHIVE);

  // The size is in bytes and counts the terminator: five characters of two bytes, 10.
  EXPECT_OK(Made.Get()->SetInfo(Made.Get(), &EFI_FILE_SYSTEM_VOLUME_LABEL::Guid, sizeof u"Work", u"Work"));
  Bytes Record = Made.ReadInformation(EFI_FILE_SYSTEM_INFO::Guid).value();
  EXPECT_EQ(ToUtf8(reinterpret_cast<EFI_FILE_SYSTEM_INFO*>(Record.data())->VolumeLabel), "Work");
}

TEST_F(Volumes, FallShortAsTheyAreTold) {
  File Made = Open("file", Creating).value();
  Volume().Limits.Capacity = 4;
  EXPECT_OK(Write(Made, "abc"));
  // Three bytes are stored, and two more would make 5 of 4. Nothing of "de" is kept, nor of the
  // "d" that meets the fault, as the final content "abcd" shows.
  EXPECT_EQ(Write(Made, "de").Status(), EFI_VOLUME_FULL);
  Host::InjectFault(FAULT::FileWrite, 1);
  EXPECT_EQ(Write(Made, "d").Status(), EFI_DEVICE_ERROR);
  EXPECT_OK(Write(Made, "d"));

  // Assigns the whole of Limits, so the capacity set above goes back to its default.
  Volume().Limits = {.CanRenameAndShorten = false};
  EXPECT_EQ(Rename(Made, u"other").Status(), EFI_ACCESS_DENIED);
  EXPECT_EQ(Change(Made, [](auto& Info) { Info.FileSize = 0; }).Status(), EFI_ACCESS_DENIED);
  Volume().Limits = {.ReadOnly = true};
  EXPECT_EQ(Open("file", Writing).Status(), EFI_WRITE_PROTECTED);
  EXPECT_FALSE(Made.Delete());
  EXPECT_EQ(FileContent("file"), "abcd");
}

TEST_F(Volumes, TenThousandFilesAreOpenAtOnce) {
  std::vector<File> Files;
  // Processes are commonly limited to far fewer open descriptors, so the volume can't count on
  // keeping one for each open file.
  for (int Number = 0; Number < 10'000; ++Number) {
    Files.push_back(Open("File" + std::to_string(Number), Creating).value());
    ASSERT_OK(Write(Files.back(), "a"));
  }
  // The first handle still stands behind its "a" after 9,999 other files were opened, so this
  // appends.
  EXPECT_OK(Write(Files[0], "b"));
  EXPECT_OK(Rename(Files[0], u"Moved"));
  EXPECT_EQ(FileContent("Moved"), "ab");
  EXPECT_OK(Open("MOVED"));
  EXPECT_OK(Open("FILE9999"));
  EXPECT_EQ(Open("FILE0").Status(), EFI_NOT_FOUND);
}

TEST_F(Volumes, ADiskIsTheWholeBlocksOfItsFile) {
  PutFile("disk", std::string(1024, '.') + "tail");
  FileDisk& Disk = Machine().Add<FileDisk>(HostPath("disk"));
  // The disk is both protocols by inheritance, and each pointer must be converted from the disk
  // itself, since the two bases lie at different addresses.
  EFI_BLOCK_IO_PROTOCOL* Blocks = &Disk;
  EFI_DISK_IO_PROTOCOL* ByByte = &Disk;
  std::string Buffer(1024, 'x');
  // The file's 1028 bytes hold two whole blocks of 512, numbered 0 and 1; the four bytes of "tail"
  // belong to no block.
  EXPECT_EQ(Blocks->Media->LastBlock, 1U);
  EXPECT_EQ(Blocks->WriteBlocks(Blocks, 0, 1, 1024, Buffer.data()), EFI_INVALID_PARAMETER);
  // 2^55 blocks of 512 bytes is 2^64, which wraps to 0 in 64 bits, so a check on the product alone
  // would take this for block 0.
  EXPECT_EQ(Blocks->WriteBlocks(Blocks, 0, uint64_t{1} << 55, 512, Buffer.data()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Blocks->WriteBlocks(Blocks, 0, 0, 100, Buffer.data()), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(Blocks->WriteBlocks(Blocks, 1, 0, 512, Buffer.data()), EFI_MEDIA_CHANGED);
  EXPECT_OK(Blocks->WriteBlocks(Blocks, 0, 1, 512, Buffer.data()));
  // Bytes 511 and 512 lie in different blocks, so this write changes the last byte of one and the
  // first of the next and must keep the rest of both.
  EXPECT_OK(ByByte->WriteDisk(ByByte, 0, 511, 2, "ab"));
  EXPECT_OK(Blocks->ReadBlocks(Blocks, 0, 0, 1024, Buffer.data()));
  EXPECT_EQ(Buffer, std::string(511, '.') + "ab" + std::string(511, 'x'));
  EXPECT_EQ(FileContent("disk"), Buffer + "tail");
}

}  // namespace

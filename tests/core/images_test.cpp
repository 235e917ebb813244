// Loading, starting and unloading images.
#include "firmware/host/storage/folder_volume.h"
#include "platform/base/device_path.h"
#include "platform/base/protocol.h"
#include "platform/uefi/firmware_volume.h"
#include "platform/uefi/image.h"
#include "tests/core/watched_test.h"

namespace {

struct Images : WatchedTest {
  // The copy of the file on the volume is as much the purpose as the returned bytes:
  // AFailedLoadLeavesNothing calls this only to have it there.
  std::string PuppetFile() {
    PutImage("Puppet", "puppet.efi");
    return FileContent("puppet.efi");
  }

  // Loads an image and unloads it again.
  static EFI_STATUS TryLoad(const EFI_DEVICE_PATH_PROTOCOL* Path, std::string_view Content = {},
                            bool BootPolicy = false) {
    EFI_HANDLE Image = nullptr;
    // The default Content has a null data pointer, so the image is read from Path. An empty
    // std::string still gives a pointer, which makes it a source of zero bytes.
    TRY(BootServices->LoadImage(BootPolicy, ThisImage, Path, Content.data(), Content.size(), &Image));
    return BootServices->UnloadImage(Image);
  }
};

TEST_F(Images, EveryLoadHasFreshGlobalsOfItsOwn) {
  for (const char* Task : {"count", "nest", "nest"}) EXPECT_OK(RunImage("Puppet", Task));
  // The count gives 11, and each nest gives 11, 11 from its inner copy, and 12.
  EXPECT_EQ(TakeOutput(), "11\n11\n11\n12\n11\n11\n12\n");
}

TEST_F(Images, ExitHandsItsStatusAndDataToTheStarter) {
  EFI_HANDLE Image = LoadImage("Puppet", "exit");
  size_t Size = 0;
  char16_t* Data = nullptr;
  EXPECT_EQ(BootServices->StartImage(Image, &Size, &Data), EFI_ABORTED);
  // Adopt takes ownership of the pool buffer that the image left, so it is freed here.
  EXPECT_TRUE(String::Adopt(Data) == StringView{u"why"});
  EXPECT_EQ(Size, sizeof u"why");
  // An application is unloaded when it exits, so its handle is no longer valid.
  EXPECT_EQ(BootServices->StartImage(Image, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(RunImage("Puppet", "exit"), EFI_ABORTED);
}

TEST_F(Images, ADriverStaysUnlessItFailsOrAgreesToGo) {
  // The status of the start is dropped on purpose; what matters is whether the handle survives it.
  auto Started = [this](const char* Task) {
    EFI_HANDLE Image = LoadImage("PuppetDriver", Task);
    BootServices->StartImage(Image, nullptr, nullptr);
    return Image;
  };
  // The unknown task makes the entry point fail, and a driver that fails is unloaded at once, so
  // there is no image left to unload.
  EXPECT_EQ(BootServices->UnloadImage(Started("no such task")), EFI_INVALID_PARAMETER);
  // This one succeeded and stays, but it set no Unload function.
  EXPECT_EQ(BootServices->UnloadImage(Started("count")), EFI_UNSUPPORTED);
  EFI_HANDLE Driver = Started("unload at second try");
  // The image denies once and then agrees; by the third call its handle is gone.
  for (EFI_STATUS Expected : {EFI_ACCESS_DENIED, EFI_SUCCESS, EFI_INVALID_PARAMETER})
    EXPECT_EQ(BootServices->UnloadImage(Driver), Expected);
}

TEST_F(Images, DamagedAndForeignFilesAreRefused) {
  const std::string Sound = PuppetFile();
  // The signature takes four bytes, "PE" and two zeros, and the file header follows directly.
  const size_t FileHeader = Sound.find("PE") + 4;
  const size_t Optional = FileHeader + sizeof(IMAGE_FILE_HEADER);
  // A section header begins with its name, so the place of the name is the place of the header.
  const size_t FirstSection = Sound.find(".text");
  struct CASE {
    size_t Offset;
    // A patch replaces as many bytes as it has, so later offsets hold. Made from a literal, it
    // ends at the first zero byte and cannot contain one.
    std::string_view Patch;
    EFI_STATUS Expected;
  };
  for (auto [Offset, Patch, Expected] : {
           // Writes the bytes that are already there, which shows that the unpatched file loads
           // and that the refusals below are due to their patches.
           CASE{0, "MZ", EFI_SUCCESS},
           {0, "#!", EFI_LOAD_ERROR},
           {offsetof(IMAGE_DOS_HEADER, NtHeaderOffset), "\xFF\xFF\xFF\xFF", EFI_LOAD_ERROR},
           {FileHeader, "\x64\x86", EFI_UNSUPPORTED},
           {FileHeader + offsetof(IMAGE_FILE_HEADER, NumberOfSections), "\xFF\xFF", EFI_LOAD_ERROR},
           {Optional + offsetof(IMAGE_OPTIONAL_HEADER64, Subsystem), "\x03", EFI_UNSUPPORTED},
           {Optional + offsetof(IMAGE_OPTIONAL_HEADER64, SizeOfImage), "\xFF\xFF\xFF\xFF", EFI_OUT_OF_RESOURCES},
           {FirstSection + offsetof(IMAGE_SECTION_HEADER, VirtualAddress), "\xF0\xFF\xFF\xFF", EFI_LOAD_ERROR},
           {FirstSection + offsetof(IMAGE_SECTION_HEADER, PointerToRawData), "\xF0\xFF\xFF\xFF", EFI_LOAD_ERROR},
           {Sound.find("Puppet.pdb"), "Muppet", EFI_UNSUPPORTED},
       })
    EXPECT_EQ(TryLoad(nullptr, std::string{Sound}.replace(Offset, Patch.size(), Patch)), Expected) << Offset;
  for (size_t Size : {size_t{0}, size_t{100}, Sound.size() / 2})
    EXPECT_EQ(TryLoad(nullptr, Sound.substr(0, Size)), EFI_LOAD_ERROR);

  // A folder is no more loadable than a missing file, and both give the same status.
  for (StringView Name : {u"\\absent.efi", u"\\"})
    EXPECT_EQ(TryLoad(DevicePathOfFile(Volume().Handle(), Name)->Raw()), EFI_NOT_FOUND);
}

TEST_F(Images, ComeFromLoadersAndFirmwareVolumes) {
  // The functions below become plain function pointers and cannot capture, so they reach the
  // content through a static, which is filled anew in the next line.
  static std::string Content;
  Content = PuppetFile();
  auto Supply = [](auto*, const EFI_DEVICE_PATH_PROTOCOL*, bool, size_t* Size, void* Buffer) {
    return CopyToCaller(BytesOf(Content), Size, Buffer);
  };
  EFI_LOAD_FILE_PROTOCOL Loader{Supply};
  EFI_LOAD_FILE2_PROTOCOL Loader2{Supply};
  EFI_FIRMWARE_VOLUME2_PROTOCOL Volume{
      .ReadSection = [](auto*, const EFI_GUID*, uint8_t, size_t, void** Buffer, size_t* Size, uint32_t*) {
        *Buffer = TRY(AllocatePool(*Size = Content.size()));
        // Size was set to the full length in the allocation, so the copy has the room it needs.
        // The buffer then belongs to the caller.
        return CopyToCaller(BytesOf(Content), Size, *Buffer);
      }};

  // Device is the first node of Whole. The handle found by that node leaves the file node as the
  // rest of the path.
  DevicePath Device, Whole;
  for (DevicePath* Path : {&Device, &Whole}) ASSERT_OK(Path->AppendNode(MEDIA_FW_VOL_DEVICE_PATH{}));
  ASSERT_OK(Whole.AppendNode(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH{}));
  auto OnHandle = *InstalledProtocol::Install<EFI_DEVICE_PATH_PROTOCOL>(nullptr, Device.Raw());
  auto LoadThrough = [&](auto& Protocol, bool BootPolicy) {
    // Installed takes its protocol away again when the lambda returns, so each load finds one
    // source only.
    auto Installed = InstalledProtocol::Install(OnHandle.Handle(), Protocol.Guid, &Protocol);
    return TryLoad(Whole.Raw(), {}, BootPolicy);
  };
  EXPECT_OK(LoadThrough(Volume, true));
  EXPECT_OK(LoadThrough(Loader, true));
  EXPECT_OK(LoadThrough(Loader2, false));
  // LoadFile2 is not meant for boot selections, so with BootPolicy set it is passed over and no
  // source remains.
  EXPECT_EQ(LoadThrough(Loader2, true), EFI_NOT_FOUND);
}

TEST_F(Images, AFailedLoadLeavesNothing) {
  uint64_t Mark = 0;
  EFI_STATUS Status{};
  // The file is stored before the mark is taken, so that it does not count as something the load
  // left.
  size_t Strikes = SweepFaults({.Prepare = [&] { PuppetFile(), Mark = Host::MarkLedger(); },
                                .Work =
                                    [&] {
                                      auto Path = DevicePathOfFile(Volume().Handle(), u"\\puppet.efi");
                                      // Building the path can be struck too, and its error has to
                                      // count as the outcome of that round.
                                      Status = Path ? TryLoad(Path->Raw()) : Path.error();
                                    },
                                .Verify =
                                    [&](bool Struck) {
                                      EXPECT_EQ(Status, Struck ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS);
                                      EXPECT_THAT(Host::ListHeldSince(Mark), testing::IsEmpty());
                                    }});
  // A sweep strikes each operation twice, once alone and once with all that follow, so more than 6
  // strikes means more than three operations. This guards against a sweep that hardly reaches the
  // load.
  EXPECT_GT(Strikes, 6u);
}

}  // namespace

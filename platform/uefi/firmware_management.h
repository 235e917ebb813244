// The firmware images that a device holds (UEFI 2.10, 23.1).
#pragma once

#include "platform/uefi/types.h"

// As of version 3; the earlier ones end sooner.
struct EFI_FIRMWARE_IMAGE_DESCRIPTOR {
  uint8_t ImageIndex;
  EFI_GUID ImageTypeId;
  uint64_t ImageId;
  const char16_t* ImageIdName;
  uint32_t Version;
  const char16_t* VersionName;
  size_t Size;
  uint64_t AttributesSupported;
  uint64_t AttributesSetting;
  uint64_t Compatibilities;
  uint32_t LowestSupportedImageVersion;  // from version 2
  uint32_t LastAttemptVersion;           // this and the rest from version 3
  uint32_t LastAttemptStatus;
  uint64_t HardwareInstance;
};
static_assert(sizeof(EFI_FIRMWARE_IMAGE_DESCRIPTOR) == 112 &&
              offsetof(EFI_FIRMWARE_IMAGE_DESCRIPTOR, ImageTypeId) == 4 &&
              offsetof(EFI_FIRMWARE_IMAGE_DESCRIPTOR, LowestSupportedImageVersion) == 88);

// The caller of GetImageInfo frees the package version's name. The other members are not called here.
struct EFI_FIRMWARE_MANAGEMENT_PROTOCOL {
  static constexpr EFI_GUID Guid = "86C77A67-0B97-4633-A187-49104D0685C7"_guid;

  EFI_STATUS (*GetImageInfo)(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* This, size_t* ImageInfoSize,
                             EFI_FIRMWARE_IMAGE_DESCRIPTOR* ImageInfo, uint32_t* DescriptorVersion,
                             uint8_t* DescriptorCount, size_t* DescriptorSize, uint32_t* PackageVersion,
                             char16_t** PackageVersionName);
  void* GetImage;
  void* SetImage;
  void* CheckImage;
  void* GetPackageInfo;
  void* SetPackageInfo;
};
static_assert(sizeof(EFI_FIRMWARE_MANAGEMENT_PROTOCOL) == 48);

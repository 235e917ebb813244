// Where a loaded image came from, and what it is called.
#pragma once

#include "platform/base/device_path.h"
#include "platform/uefi/image.h"

// The text of the user-interface section of the firmware file that the node of the image's file path names.
Result<String> ReadFirmwareFileName(const EFI_LOADED_IMAGE_PROTOCOL& Image,
                                    const MEDIA_FW_VOL_FILEPATH_DEVICE_PATH& Node);

// Its file path, in the form for display. This and the next fail for an image that was loaded from no path.
Result<String> GetLoadedImagePathText(EFI_HANDLE Image);

// The path of its device, and then its file path.
Result<DevicePath> BuildLoadedImageDevicePath(EFI_HANDLE Image);

// The name of its debug information, from the headers of the image in memory. An error where it has none.
Result<AsciiView> FindDebugFileName(ByteView Image);

// A read-only firmware volume in memory, from which the launcher starts the drivers.
#pragma once

#include "platform/base/device_path.h"
#include "platform/base/protocol.h"
#include "platform/uefi/firmware_volume.h"

class FirmwareVolume : public EFI_FIRMWARE_VOLUME2_PROTOCOL {
 public:
  FirmwareVolume();

  Result<> Install();
  EFI_HANDLE Handle() const { return Installed.Handle(); }

  Result<> AddSection(const EFI_GUID& FileName, uint8_t Type, Bytes Content);

  // Loads a file's PE32 section, as an image that came from this volume.
  Result<EFI_HANDLE> LoadImage(const EFI_GUID& FileName);

 private:
  struct SECTION {
    EFI_GUID FileName;
    uint8_t Type;
    Bytes Content;
  };

  Result<ByteView> FindSection(const EFI_GUID& FileName, uint8_t Type) const;
  Result<> ReadSection(const EFI_GUID* FileName, uint8_t Type, size_t Instance, void** Buffer, size_t* Size,
                       uint32_t* Authentication) const;

  Vector<SECTION> Sections;
  DevicePath Path;
  InstalledProtocol InstalledPath;
  InstalledProtocol Installed;
};

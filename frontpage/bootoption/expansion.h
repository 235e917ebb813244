// From the path of a boot option, which may be a short form or name only a device, to the full paths of the files that
// it may mean (UEFI 2.10, 3.1.2 and 3.5.1).
#pragma once

#include "platform/base/device_path.h"

// The cache of the partitions that short forms have led to, the last one used first.
inline constexpr StringView HardDriveCacheVariable = u"HDDP";
inline constexpr EFI_GUID HardDriveCacheGuid = "FAB7E9E1-39DD-4F2B-8408-E20E906CB6DE"_guid;

// Unless overridden, takes the first path that it is offered.
class CandidateJudge {
 public:
  // EFI_OUT_OF_RESOURCES ends the search; any other error asks for the next candidate.
  virtual Result<> Accept(DevicePathView) { return {}; }
};

// Offers the candidates in their order, and yields the one that was accepted, or EFI_NOT_FOUND. It connects and loads
// only as much as that takes.
Result<DevicePath> ExpandBootDevicePath(DevicePathView Path, CandidateJudge& Judge);

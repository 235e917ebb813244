// The driver that makes a block device of each disk behind an extended SCSI pass-thru.
#pragma once

#include "platform/base/result.h"

Result<> InstallScsiDiskDriver();

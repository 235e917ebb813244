// Reads and writes that go on after an interruption or a short count.
#include "firmware/host/linux.h"

#include <poll.h>
#include <unistd.h>

Descriptor::~Descriptor() {
  if (Number >= 0) close(Number);
}

EFI_STATUS StatusOfError(int Error) {
  switch (Error) {
    case ENOENT:
    case ENOTDIR: return EFI_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EEXIST:
    case ENOTEMPTY:
    case ELOOP:
    case EBUSY:
    case ETXTBSY: return EFI_ACCESS_DENIED;
    case EROFS: return EFI_WRITE_PROTECTED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return EFI_VOLUME_FULL;
    case ENOMEM:
    case EMFILE:
    case ENFILE: return EFI_OUT_OF_RESOURCES;
    case EINVAL:
    case ENAMETOOLONG: return EFI_INVALID_PARAMETER;
    default: return EFI_DEVICE_ERROR;
  }
}

Result<size_t> ReadFrom(int File, uint64_t Offset, ByteSpan Buffer) {
  size_t Done = 0;
  while (Done < Buffer.size()) {
    ssize_t Count =
        TEMP_FAILURE_RETRY(pread(File, &Buffer[Done], Buffer.size() - Done, static_cast<off_t>(Offset + Done)));
    TRY(CheckCall(Count));
    if (Count == 0) break;
    Done += Count;
  }
  return Done;
}

Result<> WriteTo(int File, uint64_t Offset, ByteView Data, size_t& Written) {
  for (Written = 0; Written < Data.size();) {
    ssize_t Count =
        TEMP_FAILURE_RETRY(pwrite(File, &Data[Written], Data.size() - Written, static_cast<off_t>(Offset + Written)));
    TRY(CheckCall(Count));
    Written += Count;
  }
  return {};
}

bool WriteAll(int Stream, std::string_view Text) {
  while (!Text.empty()) {
    ssize_t Count = TEMP_FAILURE_RETRY(write(Stream, Text.data(), Text.size()));
    if (Count >= 0) {
      Text.remove_prefix(Count);
      continue;
    }
    if (errno != EAGAIN) return false;
    pollfd Writable{Stream, POLLOUT, 0};
    poll(&Writable, 1, -1);
  }
  return true;
}

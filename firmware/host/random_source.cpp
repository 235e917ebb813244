// The RNG protocol's two members.
#include "firmware/host/random_source.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/bytes.h"
#include "platform/uefi/rng.h"

namespace {

// Serves the RNG protocol with bytes from the kernel's getrandom. The constructor publishes one
// static instance, whose functions keep no state of their own. Generate takes the raw algorithm or
// a null one, and refuses an empty request.
EFI_STATUS ListAlgorithms(EFI_RNG_PROTOCOL*, size_t* ListSize, EFI_GUID* List) {
  return CopyToCaller(BytesOf(EFI_RNG_ALGORITHM_RAW), ListSize, List);
}

EFI_STATUS Generate(EFI_RNG_PROTOCOL*, const EFI_GUID* Algorithm, size_t Length, uint8_t* Value) {
  if (!Value || Length == 0) return EFI_INVALID_PARAMETER;
  if (Algorithm && *Algorithm != EFI_RNG_ALGORITHM_RAW) return EFI_UNSUPPORTED;
  for (size_t Done = 0; Done < Length;) {
    // getrandom may deliver less than was asked for, so each round goes on behind the bytes
    // already filled.
    ssize_t Count = TEMP_FAILURE_RETRY(getrandom(Value + Done, Length - Done, 0));
    if (Count < 0) return EFI_DEVICE_ERROR;
    Done += Count;
  }
  return EFI_SUCCESS;
}

constinit EFI_RNG_PROTOCOL Generator{ListAlgorithms, Generate};

}  // namespace

RandomSource::RandomSource() { Published.Publish<EFI_RNG_PROTOCOL>(&Generator); }

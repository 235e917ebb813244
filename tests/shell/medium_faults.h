// Files whose Nth change to the medium fails, counted from when the fault is armed. One fault is armed at a time.
#pragma once

#include "platform/base/result.h"
#include "platform/uefi/file.h"

class MediumFault {
 public:
  // The members that a watched file calls when no fault strikes: a volume's own.
  static inline EFI_FILE_PROTOCOL Real;

  static void Arm(uint64_t Nth) {
    Left = Nth;
    Struck = false;
  }

  // Whether the fault has struck; none strikes after this.
  static bool Disarm() {
    Left = 0;
    return Struck;
  }

  // A new name, size or attribute, a flush or a deletion. A deletion that fails leaves the file, as a file system warns
  // that it did.
  static void WatchChanges(EFI_FILE_PROTOCOL& File) {
    File.SetInfo = [](EFI_FILE_PROTOCOL* This, const EFI_GUID* Kind, size_t Size, const void* Record) {
      return Strikes() ? EFI_DEVICE_ERROR : Real.SetInfo(This, Kind, Size, Record);
    };
    File.Flush = [](EFI_FILE_PROTOCOL* This) { return Strikes() ? EFI_DEVICE_ERROR : Real.Flush(This); };
    File.Delete = [](EFI_FILE_PROTOCOL* This) {
      if (!Strikes()) return Real.Delete(This);
      Real.Close(This);
      return EFI_WARN_DELETE_FAILURE;
    };
  }

  // Those, and a creation and a write: all that a file asks of the medium. The files that it opens are watched too.
  static void WatchEverything(EFI_FILE_PROTOCOL& File) {
    WatchChanges(File);
    File.Open = [](EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** Opened, const char16_t* Name, uint64_t Mode,
                   uint64_t Attributes) {
      if ((Mode & EFI_FILE_MODE_CREATE) && Strikes()) return EFI_DEVICE_ERROR;
      TRY(Real.Open(This, Opened, Name, Mode, Attributes));
      WatchEverything(**Opened);
      return EFI_SUCCESS;
    };
    File.Write = [](EFI_FILE_PROTOCOL* This, size_t* Size, const void* Buffer) {
      return Strikes() ? EFI_DEVICE_ERROR : Real.Write(This, Size, Buffer);
    };
  }

 private:
  static bool Strikes() {
    if (Left == 0 || --Left != 0) return false;
    return Struck = true;
  }

  static inline uint64_t Left = 0;
  static inline bool Struck = false;
};

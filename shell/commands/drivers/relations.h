// The questions that the set's commands ask about drivers and controllers.
#pragma once

#include "shell/lib/devices/handles.h"

using HandleList = Vector<EFI_HANDLE>;

inline Result<HandleList> Only(EFI_HANDLE Handle) { return HandleList::From({&Handle, 1}); }

Result<HandleList> DriversOf(EFI_HANDLE Controller);
Result<HandleList> ParentsOf(EFI_HANDLE Controller);
Result<HandleList> ChildrenOf(EFI_HANDLE Controller);
Result<HandleList> ControllersOf(EFI_HANDLE Driver);
Result<HandleList> ChildrenMadeBy(EFI_HANDLE Driver, EFI_HANDLE Controller);
Result<size_t> CountChildrenMadeBy(EFI_HANDLE Driver, std::span<const EFI_HANDLE> Controllers);

bool IsDriver(EFI_HANDLE Handle);
bool HasDiagnostics(EFI_HANDLE Driver);

// What a configuration or a diagnostic is run on. The controller and the child may be null.
struct DRIVER_TARGET {
  EFI_HANDLE Driver;
  EFI_HANDLE Controller;
  EFI_HANDLE Child;
};

// The numbers of its three handles.
struct TARGET_INDEXES {
  size_t Driver;
  size_t Controller;
  size_t Child;
};

Result<TARGET_INDEXES> IndexesOf(const DRIVER_TARGET& Target);

// What a line of bcfg asks for, and the routines that do it. Each of them reports its own failures.
#pragma once

#include "frontpage/bootoption/load_option.h"
#include "shell/commands/bcfg/set.h"

enum class BCFG_TYPE { Dump, Add, AddP, AddH, Rm, Mv, Opt, Mod, ModF, ModP, ModH, Nothing };

struct BCFG_OPERATION {
  LOAD_OPTION_KIND Target = LOAD_OPTION_KIND::Boot;
  BCFG_TYPE Type = BCFG_TYPE::Nothing;
  uint64_t Number1 = 0;  // positions in the order
  uint64_t Number2 = 0;
  uint64_t HandleIndex = 0;
  StringView FileName;
  StringView Description;
  Vector<uint16_t> Order;
  StringView OptData;

  bool IsForBoot() const { return Target == LOAD_OPTION_KIND::Boot; }
  OptionVariableName VariableAt(size_t Position) const { return {Target, Order[Position]}; }
};

Result<> DumpLoadOptions(const BCFG_OPERATION& Operation, bool Verbose);
Result<> InsertLoadOption(BCFG_OPERATION& Operation);
Result<> RemoveLoadOption(BCFG_OPERATION& Operation);
Result<> MoveLoadOption(BCFG_OPERATION& Operation);
Result<> ModifyLoadOption(const BCFG_OPERATION& Operation);

// The work of "-opt": optional data, or a hot key.
Result<> AttachToLoadOption(const BCFG_OPERATION& Operation);

// The device path for an option that is added or modified, from the file or the handle that the line names.
Result<DevicePath> ResolveOptionPath(const BCFG_OPERATION& Operation);

// As DecodeLoadOption, but an option without any device path passes too.
Result<LOAD_OPTION_ENTRY> DecodeListedOption(const BCFG_OPERATION& Operation, size_t Position, ByteView Data);

// The file in which dmpstore saves variables. It moves between systems, and is a row of records with nothing between:
//
//   NameSize (4), DataSize (4), the name with its NUL, the vendor (16), the attributes (4), the data, and
//   a CRC-32 (4) of all that
#pragma once

#include "platform/base/bytes.h"

struct VARIABLE_RECORD {
  String Name;
  EFI_GUID Vendor;
  uint32_t Attributes;
  Bytes Data;
};

Result<Bytes> EncodeVariableRecord(const VARIABLE_RECORD& Variable);

// All of the file or nothing: EFI_VOLUME_CORRUPTED if any record is cut short, damaged, or has a name without an end.
Result<Vector<VARIABLE_RECORD>> ParseVariableFile(ByteView Content);

// The strings of a form that is rebuilt again and again. A package list cannot give a string back and has only 65,535
// ids, so each new build writes over the strings of the last.
#pragma once

#include "hii/form_set.h"

class StringPool {
 public:
  explicit StringPool(FormSet& Owner) : Owner(Owner) {}

  FormSet& Forms() const { return Owner; }

  // Begins a new build.
  void Rewind() { Used = 0; }

  Result<EFI_STRING_ID> Add(StringView Text) {
    if (Used < Ids.size()) {
      TRY(Owner.SetString(Ids[Used], Text));
    } else {
      TRY(Ids.Append(TRY(Owner.AddString(Text))));
    }
    return Ids[Used++];
  }

  // Lead, a string of the form set's own, in the form that each language gives it, followed by Rest.
  Result<EFI_STRING_ID> Add(EFI_STRING_ID Lead, StringView Rest) {
    EFI_STRING_ID Id = TRY(Add(Rest));
    TRY(Owner.CopyString(Lead, Id, Rest));
    return Id;
  }

 private:
  FormSet& Owner;
  Vector<EFI_STRING_ID> Ids;
  size_t Used = 0;
};

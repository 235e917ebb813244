// Package lists in the firmware's HII database, and their strings. Every image that carries messages links this.
#pragma once

#include "platform/base/message.h"

// Registers one list made of some runs of whole packages. The driver handle may be null.
Result<EFI_HII_HANDLE> RegisterHiiPackageList(const EFI_GUID& ListGuid, EFI_HANDLE Driver,
                                              std::initializer_list<ByteView> Packages);
void RemoveHiiPackageList(EFI_HII_HANDLE List);

// Separated by ';'.
Result<AsciiString> ListHiiPackageLanguages(EFI_HII_HANDLE List);

// A string in the language asked for, else in the platform's, else in the list's first.
Result<String> GetHiiStringBestLanguage(EFI_HII_HANDLE List, EFI_STRING_ID Id, AsciiView Language = {});

inline Result<String> TextOf(MESSAGE Message) { return GetHiiStringBestLanguage(Message.Set->Handle, Message.Id); }

// Keeps a set of messages registered, as a package list of its own.
class RegisteredMessages {
 public:
  constexpr RegisteredMessages() = default;
  RegisteredMessages(RegisteredMessages&& Other) : Set(std::exchange(Other.Set, nullptr)) {}
  ~RegisteredMessages();

  RegisteredMessages& operator=(RegisteredMessages&& Other) {
    RegisteredMessages Taken{std::move(Other)};
    std::swap(Set, Taken.Set);
    return *this;
  }

  static Result<RegisteredMessages> Register(MESSAGE_SET& Set, const EFI_GUID& ListGuid, EFI_HANDLE Driver = nullptr);

 private:
  MESSAGE_SET* Set = nullptr;
};

// Errors as values. A function that can fail returns a Result, and its caller unwraps it with TRY.
#pragma once

#include <expected>
#include <type_traits>
#include <utility>

#include "platform/uefi/types.h"

// A value, or the status that says why there is none. Return either as it is: `return Text;`, `return EFI_NOT_FOUND;`.
template <class T = void>
struct [[nodiscard]] Result : std::expected<T, EFI_STATUS> {
  using std::expected<T, EFI_STATUS>::expected;
  constexpr Result(EFI_STATUS Error) : std::expected<T, EFI_STATUS>(std::unexpect, Error) {}

  constexpr EFI_STATUS Status() const { return this->has_value() ? EFI_SUCCESS : this->error(); }
};

// Success or an error. Any status converts to it, a warning counting as success.
template <>
struct [[nodiscard]] Result<void> : std::expected<void, EFI_STATUS> {
  constexpr Result() = default;
  constexpr Result(EFI_STATUS Status) : expected(Failed(Status) ? expected(std::unexpect, Status) : expected()) {}

  constexpr EFI_STATUS Status() const { return has_value() ? EFI_SUCCESS : error(); }
};

template <class T>
constexpr bool Failed(const Result<T>& Outcome) {
  return !Outcome.has_value();
}

constexpr EFI_STATUS StatusOf(EFI_STATUS Status) { return Status; }

template <class T>
constexpr EFI_STATUS StatusOf(const Result<T>& Outcome) {
  return Outcome.Status();
}

// The value, or an empty one (null, zero, no text) where the reason for its absence does not matter.
template <class T>
constexpr T OrEmpty(Result<T> Outcome) {
  return Outcome ? std::move(*Outcome) : T{};
}

// Says that a failure here changes nothing, as in clean-up that cannot be reported.
template <class T>
constexpr void Ignore(const T&) {}

namespace Detail {
constexpr void Unwrap(EFI_STATUS) {}
constexpr void Unwrap(const Result<>&) {}
template <class T>
  requires(!std::is_void_v<T>)
constexpr T Unwrap(Result<T>& Outcome) {
  return std::move(*Outcome);
}
}  // namespace Detail

// Yields the value of a Result (moving it out), or returns its error from the calling function. Takes a bare
// EFI_STATUS as well, and works in functions that return either.
#define TRY(...)                        \
  ({                                    \
    auto&& Attempt = (__VA_ARGS__);     \
    if (::Failed(Attempt)) [[unlikely]] \
      return ::StatusOf(Attempt);       \
    ::Detail::Unwrap(Attempt);          \
  })

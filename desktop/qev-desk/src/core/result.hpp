#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace qev {

// Why a step failed. Wrapped, so that a reason is never taken for a value of
// the same type: `return Failure{"text"}` against `return text`.
template <class E>
struct Failure {
  E reason;
};
template <class E>
Failure(E) -> Failure<E>;

namespace detail {
template <class U>
inline constexpr bool is_failure = false;
template <class E>
inline constexpr bool is_failure<Failure<E>> = true;
// What converts to the value: anything but the result itself or a failure.
template <class U, class T, class Self>
inline constexpr bool is_value_for =
    std::is_convertible_v<U, T> && !std::is_same_v<std::remove_cvref_t<U>, Self> &&
    !is_failure<std::remove_cvref_t<U>>;
}  // namespace detail

// The one way the core reports an error: a value, or the reason there is none.
// The reason is a sentence for the user unless the caller needs more (an
// operating-system error, a decoder's refusal). Reading the value of a failure,
// or the reason of a success, is a programming error (std::bad_variant_access).
template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  template <class U = T, std::enable_if_t<detail::is_value_for<U, T, Result>, int> = 0>
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}

  template <class G, std::enable_if_t<std::is_constructible_v<E, G>, int> = 0>
  Result(Failure<G> failure) : state_(std::in_place_index<1>, std::move(failure.reason)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Success that carries nothing: `return {}`.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;

  template <class G, std::enable_if_t<std::is_constructible_v<E, G>, int> = 0>
  Result(Failure<G> failure) : state_(std::in_place_index<1>, std::move(failure.reason)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<std::monostate, E> state_;
};

}  // namespace qev

#pragma once

#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace qev {

// What an operation that must record something answers at a broken lock.
inline constexpr char kPoisonedLock[] = "poisoned lock: another task failed inside";

// A value behind a mutex that becomes permanently "broken" when code holding the
// lock exits by an exception, so later users can fall back instead of trusting
// a half-written value.
template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // Runs f(T&) under the lock. Returns nullopt (or false for void f) when the
  // lock is broken. If f throws, the lock breaks and the exception propagates.
  template <class F>
  auto with(F&& f) {
    using R = std::invoke_result_t<F, T&>;
    std::lock_guard lock(mutex_);
    if constexpr (std::is_void_v<R>) {
      if (broken_) return false;
      BreakOnThrow guard{broken_};
      std::forward<F>(f)(value_);
      guard.armed = false;
      return true;
    } else {
      if (broken_) return std::optional<R>{};
      BreakOnThrow guard{broken_};
      std::optional<R> result{std::forward<F>(f)(value_)};
      guard.armed = false;
      return result;
    }
  }

  bool broken() const {
    std::lock_guard lock(mutex_);
    return broken_;
  }

 private:
  struct BreakOnThrow {
    bool& broken;
    bool armed = true;
    ~BreakOnThrow() {
      if (armed) broken = true;
    }
  };

  mutable std::mutex mutex_;
  T value_{};
  bool broken_ = false;
};

}  // namespace qev

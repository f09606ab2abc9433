// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace platform {

/// Seconds as the platform counts them (fractions allowed).
using Seconds = std::chrono::duration<double>;

/// Where the run loops read time from. The monotonic reading orders timers; the wall reading is
/// what dates are made of. The system clock is the default; tests use `ManualClock`.
class Clock {
 public:
  using Monotonic = std::chrono::steady_clock::time_point;
  using Wall = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;
  virtual Monotonic now() const = 0;
  virtual Wall wallNow() const = 0;
  /// True when time only moves because someone advances it.
  virtual bool isManual() const { return false; }

  static std::shared_ptr<Clock> system();
};

class SystemClock final : public Clock {
 public:
  Monotonic now() const override { return std::chrono::steady_clock::now(); }
  Wall wallNow() const override { return std::chrono::system_clock::now(); }
};

/// A clock that stands still until advanced. Both readings move together. Thread-safe.
class ManualClock final : public Clock {
 public:
  /// Starts at the given wall time (default: 2026-01-01 00:00:00 UTC).
  explicit ManualClock(Wall start = Wall{std::chrono::seconds{1767225600}});

  Monotonic now() const override;
  Wall wallNow() const override;
  bool isManual() const override { return true; }

  void advance(Seconds by);
  /// Moves forward to `to`; a time in the past is ignored (the clock never runs backwards).
  void advanceTo(Monotonic to);
  void setWallTime(Wall wall);

 private:
  mutable std::mutex mutex_;
  Monotonic monotonic_;
  Wall wall_;
};

}  // namespace platform

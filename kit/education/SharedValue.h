// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace brenvoldkit {

/// An optional value that the copies of its holder share: it cannot be changed once made, only
/// replaced, so a copy of the holder costs a pointer whatever the value's size (a lesson profile's
/// owner, the same user for all of one teacher's profiles). Coded in records as an optional field.
template <class T>
class SharedValue {
 public:
  using value_type = T;

  SharedValue() = default;
  SharedValue(std::nullopt_t) {}                                                 // NOLINT: implicit like std::optional
  SharedValue(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT
  SharedValue(std::shared_ptr<const T> value) : value_(std::move(value)) {}      // NOLINT

  SharedValue& operator=(T value) {
    value_ = std::make_shared<const T>(std::move(value));
    return *this;
  }

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  void reset() { value_.reset(); }
  /// The value as its holders share it; null without one.
  const std::shared_ptr<const T>& shared() const { return value_; }

  friend bool operator==(const SharedValue& a, const SharedValue& b) {
    if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
    return a.value_ == b.value_ || *a.value_ == *b.value_;
  }

 private:
  std::shared_ptr<const T> value_;
};

}  // namespace brenvoldkit

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A short list of plain values (an app's platforms, its allowed operations) kept inside its
/// holder: up to `Inline` values need no heap block, a longer list moves to one. Order and repeats
/// are kept, and it is coded as a JSON list, as std::vector<T> is.
template <class T, std::size_t Inline = 4>
class SmallList {
  // Values are copied without regard to constructors or destructors and share a union with a
  // pointer, which needs trivially copyable types; `new T[count]` needs the default constructor.
  static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  SmallList() = default;
  SmallList(std::initializer_list<T> values) { append(values.begin(), values.size()); }
  SmallList(const SmallList& other) { append(other.data(), other.size()); }
  SmallList(SmallList&& other) noexcept { take(other); }
  SmallList& operator=(const SmallList& other) {
    if (this != &other) {
      // Only the size is reset, so a heap block that is large enough is used again. Without the
      // self check the values would be lost here.
      clear();
      append(other.data(), other.size());
    }
    return *this;
  }
  SmallList& operator=(SmallList&& other) noexcept {
    if (this != &other) {
      // The own block must be freed before `take` overwrites the pointer to it.
      release();
      take(other);
    }
    return *this;
  }
  ~SmallList() { release(); }

  T* data() { return onHeap() ? heap_ : inline_; }
  const T* data() const { return onHeap() ? heap_ : inline_; }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t at) { return data()[at]; }
  const T& operator[](std::size_t at) const { return data()[at]; }

  void clear() { size_ = 0; }
  void reserve(std::size_t count) {
    if (count <= capacity_) return;
    T* grown = new T[count];
    // The values must leave before `heap_` is set, because that pointer lies over the inline
    // values.
    std::copy_n(data(), size_, grown);
    // Kept aside because `release` sets the size to 0.
    const auto size = size_;
    release();
    heap_ = grown;
    size_ = size;
    capacity_ = static_cast<std::uint32_t>(count);
  }
  void push_back(T value) {
    // With four inline places the fifth value asks for 8 and moves the list to the heap. `value`
    // is a copy, so pushing one of the list's own elements survives the move.
    if (size_ == capacity_) reserve(std::size_t{capacity_} * 2);
    data()[size_++] = value;
  }
  T& emplace_back() {
    push_back(T{});
    // The reference holds only until the list next grows.
    return data()[size_ - 1];
  }

  friend bool operator==(const SmallList& a, const SmallList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

  static platform::DecodeResult<SmallList> fromJson(const platform::Json& json, const std::string& path) {
    auto values = platform::decodeJson<std::vector<T>>(json, path);
    if (!values) return values.error();
    SmallList out;
    out.append(values.value().data(), values.value().size());
    return out;
  }
  platform::Json toJson() const {
    platform::Json out = platform::Json::array();
    for (const T& value : *this) out.push_back(platform::encodeJson(value));
    return out;
  }

 private:
  // The capacity tells which union member is in use. `reserve` ignores counts within the capacity,
  // so a heap block always holds more than `Inline` values.
  bool onHeap() const { return capacity_ > Inline; }
  void append(const T* values, std::size_t count) {
    // Grows to exactly the size needed, unlike the doubling in `push_back`.
    reserve(size_ + count);
    std::copy_n(values, count, data() + size_);
    size_ += static_cast<std::uint32_t>(count);
  }
  void release() {
    if (onHeap()) delete[] heap_;
    size_ = 0;
    capacity_ = Inline;
  }
  void take(SmallList& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.onHeap()) {
      heap_ = other.heap_;
    } else {
      // Inline values are copied, so pointers into an inline list do not follow a move, while
      // those into a heap block do.
      std::copy_n(other.inline_, size_, inline_);
    }
    // The source goes back to an empty inline list; otherwise both destructors would free the same
    // block.
    other.size_ = 0;
    other.capacity_ = Inline;
  }

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = Inline;
  union {
    T inline_[Inline]{};
    T* heap_;
  };
};

}  // namespace brenvoldkit

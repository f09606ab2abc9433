// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <string_view>
#include <utility>

namespace platform {

/// The bytes of a file mapped into memory (read only), unmapped when this ends. Only for a file that
/// is replaced whole (written beside it and renamed over it), never changed in place: the mapping then
/// keeps the version it was made of to its end. An empty file maps to no bytes.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const char* data, std::size_t size) : data_(data), size_(size) {}
  MappedFile(MappedFile&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  MappedFile& operator=(MappedFile&& other) noexcept {
    if (this != &other) {
      reset();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() { reset(); }

  std::string_view bytes() const { return {data_, size_}; }

 private:
  void reset() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
  }

  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Bytes, as bodies and files carry them.
using Data = std::vector<std::uint8_t>;

/// Appends `length` bytes as they are. Taken as bytes, not as chars turned one by one into bytes:
/// the block is copied whole.
inline void appendBytes(Data& data, const void* bytes, std::size_t length) {
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  data.insert(data.end(), first, first + length);
}

inline Data dataFromString(std::string_view text) {
  Data data;
  appendBytes(data, text.data(), text.size());
  return data;
}
inline std::string stringFromData(const Data& data) {
  return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

}  // namespace platform

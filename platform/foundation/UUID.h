// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

/// A random (version 4) universally unique identifier.
class UUID {
 public:
  /// A new identifier from the system's random source.
  UUID();

  /// Upper-case hexadecimal groups 8-4-4-4-12 joined by hyphens.
  std::string uuidString() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/UUID.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace platform {
namespace {

/// Takes `size` bytes of the kernel's generator into `out`, from a pool of this thread that one call
/// fills: a call for each identifier cost a long share list's save more than the rest of it. False
/// when the kernel refuses.
bool takeRandom(std::uint8_t* out, std::size_t size) {
  thread_local std::array<std::uint8_t, 4096> pool;
  thread_local std::size_t used = pool.size();
  while (size > 0) {
    if (used == pool.size()) {
      std::size_t filled = 0;
      while (filled < pool.size()) {
        const ssize_t got = ::getrandom(pool.data() + filled, pool.size() - filled, 0);
        if (got > 0) {
          filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
          return false;
        }
      }
      used = 0;
    }
    const std::size_t taken = std::min(size, pool.size() - used);
    std::memcpy(out, pool.data() + used, taken);
    used += taken;
    out += taken;
    size -= taken;
  }
  return true;
}

}  // namespace

UUID::UUID() {
  // The device is the way left when the kernel's call is refused.
  if (!takeRandom(bytes_.data(), bytes_.size())) {
    std::random_device source;
    for (std::size_t i = 0; i < bytes_.size(); i += 4) {
      auto word = source();
      for (std::size_t j = 0; j < 4; ++j) bytes_[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
    }
  }
  bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
  bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::string UUID::uuidString() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(36, '-');
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;  // past a hyphen
    text[at++] = kDigits[bytes_[i] >> 4];
    text[at++] = kDigits[bytes_[i] & 0x0F];
  }
  return text;
}

}  // namespace platform

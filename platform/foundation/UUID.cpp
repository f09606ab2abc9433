// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/UUID.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace platform {

UUID::UUID() {
  // The kernel's generator in one call: a random device opened for each identifier cost more than
  // the rest of a long share list's save. The device is the way left when the call is refused.
  std::size_t filled = 0;
  while (filled < bytes_.size()) {
    const ssize_t got = ::getrandom(bytes_.data() + filled, bytes_.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      break;
    }
  }
  if (filled < bytes_.size()) {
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
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes_[i] >> 4];
    text += kDigits[bytes_[i] & 0x0F];
  }
  return text;
}

}  // namespace platform

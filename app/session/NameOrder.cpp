// SPDX-License-Identifier: Apache-2.0
#include "app/session/NameOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brenvold {

int compareWithoutCase(std::string_view a, std::string_view b) {
  // The "C" locale's tolower, inline: only A-Z change (the program never sets another locale).
  const auto lower = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : static_cast<int>(u);
  };
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n) {
    // Names often share a beginning: equal bytes are passed a word at a time.
    std::uint64_t x8, y8;
    while (i + sizeof x8 <= n) {
      std::memcpy(&x8, a.data() + i, sizeof x8);
      std::memcpy(&y8, b.data() + i, sizeof y8);
      if (x8 != y8) break;
      i += sizeof x8;
    }
    for (; i < n && a[i] == b[i]; ++i) {
    }
    if (i == n) break;
    const int x = lower(a[i]);
    const int y = lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#include "app/config/ColorHex.h"

namespace brenvold {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

platform::Color colorWithRGBHex(std::uint32_t hex) {
  auto component = [](std::uint32_t byte) { return static_cast<double>(static_cast<float>(byte & 0xFF) / 255.0f); };
  return platform::Color::rgba(component(hex >> 16), component(hex >> 8), component(hex), 1);
}

std::optional<platform::Color> colorWithRGBHexString(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && hexDigit(text[i + 2]) >= 0) {
    i += 2;
  }
  if (i >= text.size() || hexDigit(text[i]) < 0) return std::nullopt;
  std::uint64_t value = 0;
  for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) {
    // Too many digits saturate, as the platform's scanner does.
    value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(hexDigit(text[i])), 0xFFFFFFFFu);
  }
  return colorWithRGBHex(static_cast<std::uint32_t>(value));
}

}  // namespace brenvold

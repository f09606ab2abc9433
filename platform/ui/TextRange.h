// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

namespace platform::ui {

/// A range of text in byte offsets of its UTF-8 string.
struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
};

enum class KeyboardType {
  default_,
  asciiCapable,
  numbersAndPunctuation,
  url,
  numberPad,
  phonePad,
  emailAddress,
  decimalPad
};
enum class ReturnKeyType { default_, go, next, search, send, done };
enum class AutocapitalizationType { none, words, sentences, allCharacters };
enum class AutocorrectionType { default_, no, yes };

}  // namespace platform::ui

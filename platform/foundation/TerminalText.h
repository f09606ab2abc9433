// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// Outside text as a terminal shows it and nothing more, for the screen and the log alike. Every
/// control character (C0, DEL, C1), every format character (the marks that reorder text or hide,
/// such as U+200E, U+202E, U+2066, U+FEFF) and the line and paragraph separators U+2028 and U+2029
/// are written out as `\uXXXX` (`\UXXXXXXXX` past U+FFFF), and each byte that is no part of UTF-8
/// as `\xNN`; other characters stay as they are.
class TerminalText {
 public:
  /// How the line break and the tab are written.
  enum class Form {
    quoted,  ///< inside double quotes: `\n`, `\t`, and the quote and backslash escaped
    line,    ///< one line: the line break written out as the other controls are
    lines,   ///< the line break kept
  };

  static void append(std::string& out, std::string_view text, Form form);
  /// `text` in the form `lines`.
  static std::string escaped(std::string_view text);
};

}  // namespace platform

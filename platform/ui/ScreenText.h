// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

class View;
class Window;

/// The screen as text: one line per visible view, indented two spaces per level, in the form
/// `Kind #identifier details`. Hidden or fully transparent views and their subviews are left out;
/// plain container views without an identifier add no line of their own (their subviews move up a
/// level). Controllers presented over the root start with a line `== presented STYLE`. What a sheet
/// or a full-screen presentation covers is left out; the screen behind an alert or popover stays. A
/// container may keep a covered subview out (see `View::showsInScreenText`).
class ScreenText {
 public:
  static std::string render(const Window& window);
  static std::string render(const View& view);
  /// `text` in double quotes, with quotes, backslashes, line breaks and tabs escaped, and the rest
  /// as `escapeControls` writes it.
  static std::string quote(std::string_view text);
  /// `text` as a terminal shows it and nothing more (`TerminalText`): every control character but
  /// the line break, every format character and the line and paragraph separators written out as
  /// `\uXXXX`, and each byte that is no part of UTF-8 as `\xNN`. Every line the screen prints
  /// passes here.
  static std::string escapeControls(std::string_view text);
  /// A coordinate or size: whole numbers without a fraction, others with up to two decimals.
  static std::string number(double value);
};

}  // namespace platform::ui

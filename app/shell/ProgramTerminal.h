// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <termios.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brenvold {

/// The program's prompt on a terminal. Keys are read as they come (the terminal's own echo and line
/// editing are off while it lives), so that the main loop runs between them; what the program
/// prints meanwhile goes above the line being typed, which is then drawn again. Editing: Backspace,
/// Ctrl-U (the whole line), Ctrl-W (a word), Left/Right move in the line, Up/Down recall the lines
/// remembered; Ctrl-C drops the line, Ctrl-D on an empty line ends.
class ProgramTerminal {
 public:
  ProgramTerminal(int fd, std::ostream& out, std::string prompt);
  ~ProgramTerminal();
  ProgramTerminal(const ProgramTerminal&) = delete;
  ProgramTerminal& operator=(const ProgramTerminal&) = delete;

  /// The next line typed, `whileWaiting` running between keys (about every 50 ms); nothing at
  /// Ctrl-D on an empty line or at the end of the input. The typed line is taken off the screen
  /// (the program echoes the command itself).
  std::optional<std::string> readLine(const std::function<void()>& whileWaiting);
  /// Prints `text` (whole lines) above the line being typed.
  void printAbove(const std::string& text);
  /// Whether Ctrl-C was typed since the last look, without waiting; keys typed before it are
  /// dropped, keys after it are kept for the next line.
  bool interrupted();
  /// Keeps `line` for Up/Down to recall (not the same line twice in a row).
  void remember(const std::string& line);

 private:
  enum class Key { none, enter, interrupt, end };
  /// Takes the bytes read so far into the line; answers the first key that ends the reading.
  Key consume();
  /// Reads what the terminal has, waiting `timeoutMs` at most; false at the end of the input.
  bool fill(int timeoutMs);
  std::size_t width() const;
  /// Shows line `at` of the history (its size: the line being typed before Up was pressed).
  void recall(std::size_t at);
  /// Takes the cursor from the end of the line just printed to its place in the line.
  void placeCursor();
  void eraseLine();
  void drawLine();

  int fd_;
  std::ostream& out_;
  std::string prompt_;
  std::optional<termios> saved_;
  std::string pending_;  // bytes read, not yet taken
  std::string line_;
  std::size_t cursor_ = 0;  // byte offset in `line_`
  std::vector<std::string> history_;
  std::size_t historyAt_ = 0;  // the history line shown; its size while typing a new one
  std::string draft_;          // the new line, while an older one is shown
  bool drawn_ = false;
  std::size_t cursorRow_ = 0;  // rows of the drawn line above the cursor
  bool ended_ = false;
  int escape_ = 0;  // 1 after ESC, 2 inside a control sequence
};

}  // namespace brenvold

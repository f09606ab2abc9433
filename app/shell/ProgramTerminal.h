// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <termios.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace brenvold {

/// The program's prompt on a terminal. Keys are read as they come (the terminal's own echo and line
/// editing are off while it lives), so that the main loop runs between them; what the program
/// prints meanwhile goes above the line being typed, which is then drawn again. Editing: Backspace,
/// Ctrl-U (the whole line), Ctrl-W (a word); Ctrl-C drops the line, Ctrl-D on an empty line ends.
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

 private:
  enum class Key { none, enter, interrupt, end };
  /// Takes the bytes read so far into the line; answers the first key that ends the reading.
  Key consume();
  /// Reads what the terminal has, waiting `timeoutMs` at most; false at the end of the input.
  bool fill(int timeoutMs);
  void eraseLine();
  void drawLine();

  int fd_;
  std::ostream& out_;
  std::string prompt_;
  std::optional<termios> saved_;
  std::string pending_;  // bytes read, not yet taken
  std::string line_;
  bool drawn_ = false;
  bool ended_ = false;
  int escape_ = 0;  // 1 after ESC, 2 inside a control sequence
};

}  // namespace brenvold

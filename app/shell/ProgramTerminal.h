// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <signal.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace brenvold {

/// The program's prompt on the terminal of standard input and output. Where the terminal can show it
/// (TERM names one other than "dumb"), libedit edits the line: its Emacs keys, and Up/Down recall the
/// lines of this run that were remembered. Elsewhere the terminal's own line input serves as it is.
/// Either way the main loop runs while the user types. What the program prints meanwhile goes above
/// the line being typed, which libedit then draws again (on a dumb terminal it follows the line, and
/// the prompt comes again). Ctrl-C drops the line or ends a command's wait; Ctrl-D on an empty line
/// ends.
class ProgramTerminal {
 public:
  /// `out` is standard output (libedit draws the line there too).
  ProgramTerminal(std::ostream& out, std::string prompt);
  ~ProgramTerminal();
  ProgramTerminal(const ProgramTerminal&) = delete;
  ProgramTerminal& operator=(const ProgramTerminal&) = delete;

  /// The next line typed, `whileWaiting` running while no key comes (about every 50 ms); nothing at
  /// Ctrl-D on an empty line or at the end of the input. With libedit the typed line is taken off the
  /// screen (the program echoes the command itself, a password masked).
  std::optional<std::string> readLine(const std::function<void()>& whileWaiting);
  /// Prints `text` (whole lines) above the line being typed.
  void printAbove(const std::string& text);
  /// Whether Ctrl-C was typed since the last look, without waiting.
  bool interrupted();
  /// Keeps `line` for Up/Down to recall (not the same line twice in a row).
  void remember(const std::string& line);

 private:
  std::optional<std::string> readEdited(const std::function<void()>& whileWaiting);
  std::optional<std::string> readPlain(const std::function<void()>& whileWaiting);
  /// Takes the edited line off the screen, the cursor `rowsDown` rows below its first row.
  void erase(std::size_t rowsDown);
  /// Rows below the edited line's first one for `columns` characters after the prompt.
  std::size_t rowsOf(std::size_t columns) const;
  /// The cursor's row below the edited line's first one.
  std::size_t cursorRow() const;
  /// Between lines (libedit): keys wait unechoed.
  void holdKeys();
  static void lineTyped(char* line);

  std::ostream& out_;
  std::string prompt_;
  bool editing_;
  struct sigaction savedInterrupt_ {};
  std::optional<termios> savedMode_;
  std::string savedLocale_;
  /// What was typed of the next lines (plain input).
  std::string pending_;
  /// A line is on show for editing (libedit), or the prompt waits after the program's output (plain).
  bool shown_ = false;
  /// libedit took a key of the line on show (before, what it tells of the line is the last one's).
  bool keyTaken_ = false;
  std::string lastRemembered_;
};

}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#include "app/shell/ProgramTerminal.h"

#include <editline/readline.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace brenvold {
namespace {

volatile sig_atomic_t interruptTyped = 0;

void onInterrupt(int) { interruptTyped = 1; }

/// What libedit handed over at the end of a line: the line, or nothing at Ctrl-D.
struct TypedLine {
  bool done = false;
  std::optional<std::string> line;
};
TypedLine typed;

/// The columns `text` takes on the terminal, in the encoding of the locale (as libedit draws it: a
/// control character as ^X).
std::size_t columns(const char* text, std::size_t bytes) {
  std::size_t count = 0;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < bytes;) {
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, text + at, bytes - at, &state);
    if (length == 0 || length > bytes - at) {
      // Not a character of the locale: a byte.
      state = {};
      ++count;
      ++at;
      continue;
    }
    const int wide = ::wcwidth(character);
    count += wide < 0 ? 2 : static_cast<std::size_t>(wide);
    at += length;
  }
  return count;
}

/// Whether the input has something to read within `timeoutMs`; false at its end.
enum class Input { ready, none, ended };
Input waitForInput(int timeoutMs) {
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  const int polled = ::poll(&ready, 1, timeoutMs);
  if (polled < 0) return errno == EINTR ? Input::none : Input::ended;
  if (polled == 0) return Input::none;
  return (ready.revents & POLLIN) != 0 ? Input::ready : Input::ended;
}

constexpr const char* kLeaveHint = "(Ctrl-D or \"quit\" leaves the program)\n";

/// Whether libedit edits the lines on the terminal: one that it can draw on (TERM names one that is
/// not dumb) and that shows the output.
bool terminalEdits() {
  const char* term = std::getenv("TERM");
  return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
}

}  // namespace

ProgramTerminal::ProgramTerminal(std::ostream& out, std::string prompt)
    : out_(out),
      prompt_(std::move(prompt)),
      editing_(terminalEdits()) {
  // Ctrl-C stays the terminal's interrupt: its signal only marks that it was typed.
  struct sigaction interrupt {};
  interrupt.sa_handler = onInterrupt;
  interrupt.sa_flags = SA_RESTART;
  sigemptyset(&interrupt.sa_mask);
  ::sigaction(SIGINT, &interrupt, &savedInterrupt_);
  interruptTyped = 0;
  if (editing_) {
    // libedit reads characters in the encoding of the user's locale.
    savedLocale_ = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "");
    rl_readline_name = "brenvold";
    rl_catch_signals = 0;
    rl_initialize();
    // There is nothing to complete (libedit's own choice would be the file names of the folder).
    rl_completion_entry_function = [](const char*, int) -> char* { return nullptr; };
    // The history lives in memory only: a file could keep a password typed by mistake.
    using_history();
    termios mode{};
    if (::tcgetattr(STDIN_FILENO, &mode) == 0) savedMode_ = mode;
    holdKeys();
  }
}

ProgramTerminal::~ProgramTerminal() {
  if (editing_) {
    if (savedMode_) ::tcsetattr(STDIN_FILENO, TCSANOW, &*savedMode_);
    clear_history();
    std::setlocale(LC_CTYPE, savedLocale_.c_str());
  }
  ::sigaction(SIGINT, &savedInterrupt_, nullptr);
}

void ProgramTerminal::holdKeys() {
  if (!savedMode_) return;
  // The terminal does not echo keys typed while a command runs (they would land in its output);
  // libedit takes them, as they are, into the next line.
  termios mode = *savedMode_;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

std::optional<std::string> ProgramTerminal::readLine(const std::function<void()>& whileWaiting) {
  return editing_ ? readEdited(whileWaiting) : readPlain(whileWaiting);
}

void ProgramTerminal::lineTyped(char* line) {
  typed.done = true;
  if (line) typed.line = line;
  std::free(line);
}

std::size_t ProgramTerminal::rowsOf(std::size_t columnsAfterPrompt) const {
  int rows = 0, width = 0;
  rl_get_screen_size(&rows, &width);
  if (width <= 0) width = 80;
  // A line that fills its last row has the cursor at the start of the next.
  return (columns(prompt_.data(), prompt_.size()) + columnsAfterPrompt) / static_cast<std::size_t>(width);
}

void ProgramTerminal::erase(std::size_t rowsDown) {
  // The terminals libedit edits on understand these (ANSI) sequences.
  out_ << "\r";
  if (rowsDown > 0) out_ << "\033[" << rowsDown << "A";
  out_ << "\033[J" << std::flush;
}

std::optional<std::string> ProgramTerminal::readEdited(const std::function<void()>& whileWaiting) {
  typed = {};
  out_ << std::flush;
  // libedit starts from the terminal's own mode (and goes back to it at the end of the line).
  if (savedMode_) ::tcsetattr(STDIN_FILENO, TCSANOW, &*savedMode_);
  rl_callback_handler_install(prompt_.c_str(), lineTyped);
  keyTaken_ = false;
  shown_ = true;
  for (;;) {
    if (interruptTyped) {
      // Ctrl-C drops the line: a new one starts.
      interruptTyped = 0;
      const bool empty = !keyTaken_ || rl_end == 0;
      erase(cursorRow());
      if (empty) out_ << kLeaveHint << std::flush;
      rl_callback_handler_remove();
      rl_callback_handler_install(prompt_.c_str(), lineTyped);
      keyTaken_ = false;
      continue;
    }
    const Input input = waitForInput(50);
    if (input == Input::ended) {
      erase(cursorRow());
      break;
    }
    if (input == Input::none) {
      whileWaiting();
      continue;
    }
    rl_callback_read_char();
    keyTaken_ = true;
    if (!typed.done) continue;
    // Enter leaves the cursor under the line; Ctrl-D (on an empty line) after its "^D".
    if (typed.line) erase(rowsOf(columns(typed.line->data(), typed.line->size())) + 1);
    else erase(rowsOf(2));
    break;
  }
  shown_ = false;
  rl_callback_handler_remove();
  holdKeys();
  return typed.line;
}

std::size_t ProgramTerminal::cursorRow() const {
  // libedit tells the line and the cursor after each key it took; a new line is empty.
  return rowsOf(keyTaken_ ? columns(rl_line_buffer, static_cast<std::size_t>(rl_point)) : 0);
}

std::optional<std::string> ProgramTerminal::readPlain(const std::function<void()>& whileWaiting) {
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      shown_ = false;
      return line;
    }
    if (!shown_) {
      out_ << prompt_ << std::flush;
      shown_ = true;
    }
    if (interruptTyped) {
      // The terminal dropped what was typed of the line (it does not tell whether there was any).
      interruptTyped = 0;
      out_ << "\n" << kLeaveHint;
      pending_.clear();
      shown_ = false;
      continue;
    }
    const Input input = waitForInput(50);
    if (input == Input::none) {
      whileWaiting();
      continue;
    }
    char buffer[512];
    const ssize_t got = input == Input::ready ? ::read(STDIN_FILENO, buffer, sizeof buffer) : 0;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      shown_ = false;
      return std::nullopt;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

void ProgramTerminal::printAbove(const std::string& text) {
  if (!shown_) {
    out_ << text << std::flush;
    return;
  }
  if (!editing_) {
    // The terminal keeps what was typed; the prompt comes again under the text.
    out_ << "\n" << text << prompt_ << std::flush;
    return;
  }
  erase(cursorRow());
  out_ << text << std::flush;
  // libedit draws the prompt and the line anew from the cursor's row.
  rl_forced_update_display();
}

bool ProgramTerminal::interrupted() {
  if (!interruptTyped) return false;
  interruptTyped = 0;
  return true;
}

void ProgramTerminal::remember(const std::string& line) {
  if (!editing_ || line == lastRemembered_) return;
  add_history(line.c_str());
  lastRemembered_ = line;
}

}  // namespace brenvold

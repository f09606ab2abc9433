// SPDX-License-Identifier: Apache-2.0
#include "app/shell/ProgramTerminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace brenvold {
namespace {

constexpr char kInterrupt = 0x03;
constexpr char kEnd = 0x04;
constexpr char kEraseLine = 0x15;
constexpr char kEraseWord = 0x17;
constexpr char kEscape = 0x1b;

/// Characters (not bytes) of UTF-8 `text`.
std::size_t columns(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace

ProgramTerminal::ProgramTerminal(int fd, std::ostream& out, std::string prompt)
    : fd_(fd), out_(out), prompt_(std::move(prompt)) {
  termios mode{};
  if (::tcgetattr(fd_, &mode) == 0) {
    saved_ = mode;
    // Keys one by one, no echo; Ctrl-C comes as a key. Output processing stays on.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &mode);
  }
}

ProgramTerminal::~ProgramTerminal() {
  if (saved_) ::tcsetattr(fd_, TCSANOW, &*saved_);
}

bool ProgramTerminal::fill(int timeoutMs) {
  if (ended_) return false;
  pollfd ready{fd_, POLLIN, 0};
  const int polled = ::poll(&ready, 1, timeoutMs);
  if (polled <= 0) return true;
  char buffer[512];
  const ssize_t got = ::read(fd_, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  pending_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

ProgramTerminal::Key ProgramTerminal::consume() {
  std::size_t used = 0;
  Key key = Key::none;
  std::string echo;  // typed at the end of the line: printed as it is
  bool redraw = false;
  const auto insert = [&](char c) {
    if (cursor_ != line_.size()) redraw = true;
    line_.insert(cursor_++, 1, c);
    if (!redraw) echo += c;
  };
  const auto isContinuation = [&](std::size_t at) { return (static_cast<unsigned char>(line_[at]) & 0xC0) == 0x80; };
  const auto characterBefore = [&](std::size_t at) {
    while (at > 0 && isContinuation(--at)) {
    }
    return at;
  };
  while (used < pending_.size() && key == Key::none) {
    const char c = pending_[used++];
    if (escape_ == 1) {
      escape_ = c == '[' || c == 'O' ? 2 : 0;
      continue;
    }
    if (escape_ == 2) {
      // A control sequence ends with a byte from '@' to '~'; the arrow keys end in A to D.
      if (c < '@' || c > '~') continue;
      escape_ = 0;
      if (c == 'A' && historyAt_ > 0) recall(historyAt_ - 1);
      else if (c == 'B' && historyAt_ < history_.size()) recall(historyAt_ + 1);
      else if (c == 'C' && cursor_ < line_.size()) {
        ++cursor_;
        while (cursor_ < line_.size() && isContinuation(cursor_)) ++cursor_;
      } else if (c == 'D' && cursor_ > 0) {
        cursor_ = characterBefore(cursor_);
      } else {
        continue;
      }
      redraw = true;
      continue;
    }
    switch (c) {
      case '\r':
      case '\n': key = Key::enter; break;
      case kInterrupt: key = Key::interrupt; break;
      case kEnd:
        if (line_.empty()) key = Key::end;
        break;
      case kEscape: escape_ = 1; break;
      case 0x7f:
      case '\b':
        if (cursor_ > 0) {
          const std::size_t from = characterBefore(cursor_);
          line_.erase(from, cursor_ - from);
          cursor_ = from;
          redraw = true;
        }
        break;
      case kEraseLine:
        line_.clear();
        cursor_ = 0;
        redraw = true;
        break;
      case kEraseWord: {
        std::size_t from = cursor_;
        while (from > 0 && line_[from - 1] == ' ') --from;
        while (from > 0 && line_[from - 1] != ' ') --from;
        line_.erase(from, cursor_ - from);
        cursor_ = from;
        redraw = true;
        break;
      }
      case '\t': insert(' '); break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20) insert(c);
    }
  }
  pending_.erase(0, used);
  if (redraw) {
    eraseLine();
    drawLine();
  } else if (!echo.empty()) {
    out_ << echo;
    placeCursor();
    out_ << std::flush;
  }
  return key;
}

void ProgramTerminal::recall(std::size_t at) {
  if (historyAt_ == history_.size()) draft_ = line_;
  historyAt_ = at;
  line_ = at == history_.size() ? draft_ : history_[at];
  cursor_ = line_.size();
}

void ProgramTerminal::remember(const std::string& line) {
  if (history_.empty() || history_.back() != line) history_.push_back(line);
}

std::size_t ProgramTerminal::width() const {
  winsize size{};
  return ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

void ProgramTerminal::placeCursor() {
  const std::size_t wide = width();
  const std::size_t end = columns(prompt_) + columns(line_);
  const std::size_t at = columns(prompt_) + columns(line_.substr(0, cursor_));
  // A line that fills its last row leaves the cursor past the edge: it is taken to the next row.
  if (end > 0 && end % wide == 0) out_ << " \r";
  if (end / wide > at / wide) out_ << "\033[" << end / wide - at / wide << "A";
  if (at != end) {
    out_ << "\r";
    if (at % wide > 0) out_ << "\033[" << at % wide << "C";
  }
  cursorRow_ = at / wide;
}

void ProgramTerminal::eraseLine() {
  if (!drawn_) return;
  out_ << "\r";
  if (cursorRow_ > 0) out_ << "\033[" << cursorRow_ << "A";
  out_ << "\033[J";
  drawn_ = false;
  cursorRow_ = 0;
}

void ProgramTerminal::drawLine() {
  out_ << prompt_ << line_;
  placeCursor();
  out_ << std::flush;
  drawn_ = true;
}

void ProgramTerminal::printAbove(const std::string& text) {
  const bool wasDrawn = drawn_;
  eraseLine();
  out_ << text;
  if (wasDrawn) drawLine();
  out_ << std::flush;
}

std::optional<std::string> ProgramTerminal::readLine(const std::function<void()>& whileWaiting) {
  historyAt_ = history_.size();
  draft_.clear();
  drawLine();
  for (;;) {
    switch (consume()) {
      case Key::enter: {
        eraseLine();
        std::string line;
        line.swap(line_);
        cursor_ = 0;
        return line;
      }
      case Key::interrupt:
        eraseLine();
        if (line_.empty()) out_ << "(Ctrl-D or \"quit\" leaves the program)\n";
        line_.clear();
        cursor_ = 0;
        historyAt_ = history_.size();
        drawLine();
        continue;
      case Key::end:
        eraseLine();
        return std::nullopt;
      case Key::none: break;
    }
    if (!fill(50)) {
      eraseLine();
      return std::nullopt;
    }
    if (pending_.empty()) whileWaiting();
  }
}

bool ProgramTerminal::interrupted() {
  fill(0);
  const auto at = pending_.find(kInterrupt);
  if (at == std::string::npos) return false;
  pending_.erase(0, at + 1);
  return true;
}

}  // namespace brenvold

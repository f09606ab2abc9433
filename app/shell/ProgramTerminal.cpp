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

void dropLastCharacter(std::string& text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) return;
  }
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
  std::string echo;
  while (used < pending_.size() && key == Key::none) {
    const char c = pending_[used++];
    if (escape_ == 1) {
      escape_ = c == '[' || c == 'O' ? 2 : 0;
      continue;
    }
    if (escape_ == 2) {
      // A control sequence (arrow keys and the like) ends with a byte from '@' to '~'.
      if (c >= '@' && c <= '~') escape_ = 0;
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
        if (!line_.empty()) {
          dropLastCharacter(line_);
          echo += "\b \b";
        }
        break;
      case kEraseLine:
        line_.clear();
        echo += "\r\033[K" + prompt_;
        break;
      case kEraseWord: {
        while (!line_.empty() && line_.back() == ' ') line_.pop_back();
        while (!line_.empty() && line_.back() != ' ') line_.pop_back();
        echo += "\r\033[K" + prompt_ + line_;
        break;
      }
      case '\t':
        line_ += ' ';
        echo += ' ';
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20) {
          line_ += c;
          echo += c;
        }
    }
  }
  pending_.erase(0, used);
  // A line that wraps is drawn again whole rather than stepped back over.
  if (!echo.empty()) {
    if (echo.find('\b') != std::string::npos) {
      eraseLine();
      drawLine();
    } else {
      out_ << echo << std::flush;
    }
  }
  return key;
}

void ProgramTerminal::eraseLine() {
  if (!drawn_) return;
  winsize size{};
  const std::size_t width = ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  const std::size_t rows = (columns(prompt_) + columns(line_)) / width;
  out_ << "\r";
  if (rows > 0) out_ << "\033[" << rows << "A";
  out_ << "\033[J";
  drawn_ = false;
}

void ProgramTerminal::drawLine() {
  out_ << prompt_ << line_ << std::flush;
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
  drawLine();
  for (;;) {
    switch (consume()) {
      case Key::enter: {
        eraseLine();
        std::string line;
        line.swap(line_);
        return line;
      }
      case Key::interrupt:
        eraseLine();
        if (line_.empty()) out_ << "(Ctrl-D or \"quit\" leaves the program)\n";
        line_.clear();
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

// SPDX-License-Identifier: Apache-2.0
#include "app/shell/ProgramTerminal.h"

#include <histedit.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/foundation/TerminalText.h"

namespace brenvold {
namespace {

using platform::ui::InputDriver;

volatile sig_atomic_t interruptTyped = 0;

void onInterrupt(int) { interruptTyped = 1; }

/// The columns a character takes as libedit draws it (a control character as ^X).
std::size_t columnsOf(wchar_t character) {
  const int wide = ::wcwidth(character);
  return wide < 0 ? 2 : static_cast<std::size_t>(wide);
}

/// The columns `text` takes on the terminal, in the encoding of the locale.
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
    count += columnsOf(character);
    at += length;
  }
  return count;
}

std::size_t columns(const wchar_t* begin, const wchar_t* end) {
  std::size_t count = 0;
  for (const wchar_t* at = begin; at < end; ++at) count += columnsOf(*at);
  return count;
}

/// `count` characters of libedit's line in the encoding of the locale.
std::string encoded(const wchar_t* text, std::size_t count) {
  std::string out;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (std::size_t at = 0; at < count; ++at) {
    const std::size_t length = std::wcrtomb(bytes, text[at], &state);
    if (length == static_cast<std::size_t>(-1)) {
      state = {};
      out += '?';
      continue;
    }
    out.append(bytes, length);
  }
  return out;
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

/// What a terminal in bracketed-paste mode sends before and after a paste.
constexpr std::string_view kPasteMarkers[] = {"\033[200~", "\033[201~"};
/// Up to this much is read ahead of what is taken (a paste to its end).
constexpr std::size_t kReadAhead = 2 * InputDriver::kMaxCommandLine;

constexpr const char* kLeaveHint = "(Ctrl-D or \"quit\" leaves the program)\n";

/// Whether `name` is a terminal that libedit can draw on.
bool drawable(const char* name) { return name && *name && std::strcmp(name, "dumb") != 0; }

ProgramTerminal& terminalOf(EditLine* editor) {
  void* terminal = nullptr;
  el_get(editor, EL_CLIENTDATA, &terminal);
  return *static_cast<ProgramTerminal*>(terminal);
}

/// Whether `byte` can start or continue a character of text (no control character).
bool isTextByte(unsigned char byte) { return byte >= 0x20 && byte != 0x7F; }

/// Whether `byte` is the terminal's key `which` (one that is set).
bool isKey(const std::optional<termios>& mode, int which, unsigned char byte) {
  return mode && mode->c_cc[which] != _POSIX_VDISABLE && mode->c_cc[which] == byte;
}

/// Whether `byte` starts a character (is no UTF-8 continuation byte).
bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

/// Whether `text` ends in a UTF-8 character whose further bytes are still to come.
bool endsInsideCharacter(std::string_view text) {
  std::size_t lead = text.size();
  while (lead > 0 && text.size() - lead < 4 && !startsCharacter(text[lead - 1])) --lead;
  if (lead == 0) return false;
  const auto byte = static_cast<unsigned char>(text[lead - 1]);
  const std::size_t length = byte >= 0xF5 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
  return text.size() - (lead - 1) < length;
}

/// The start of the last character of `text` (UTF-8), 0 for an empty text.
std::size_t lastCharacter(std::string_view text) {
  std::size_t at = text.size();
  if (at > 0) --at;
  while (at > 0 && !startsCharacter(text[at])) --at;
  return at;
}

/// How many characters `text` holds (UTF-8).
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), startsCharacter));
}

}  // namespace

ProgramTerminal::ProgramTerminal(std::ostream& out, std::string prompt) : out_(out), prompt_(std::move(prompt)) {
  // Ctrl-C stays the terminal's interrupt: its signal only marks that it was typed.
  struct sigaction interrupt {};
  interrupt.sa_handler = onInterrupt;
  interrupt.sa_flags = SA_RESTART;
  sigemptyset(&interrupt.sa_mask);
  ::sigaction(SIGINT, &interrupt, &savedInterrupt_);
  interruptTyped = 0;
  // The program takes the keys only where it shows the line itself: on the terminal of its output,
  // which echoes keys (a terminal that does not, as an editor's shell window, sends whole lines).
  termios mode{};
  if (!::isatty(STDOUT_FILENO) || ::tcgetattr(STDIN_FILENO, &mode) != 0 || (mode.c_lflag & ECHO) == 0) return;
  savedMode_ = mode;
  // Keys come in the encoding of the user's locale.
  savedLocale_ = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "");
  if (drawable(std::getenv("TERM"))) editor_ = el_init("brenvold", stdin, stdout, stderr);
  if (!editor_) {
    ownKeys_ = true;
    holdKeys();
    return;
  }
  el_set(editor_, EL_EDITOR, "emacs");
  el_set(editor_, EL_CLIENTDATA, static_cast<void*>(this));
  el_set(
      editor_, EL_PROMPT, +[](EditLine* editor) { return const_cast<char*>(terminalOf(editor).prompt_.c_str()); });
  // libedit takes its keys from what the program read: text that came at once goes in whole.
  el_set(
      editor_, EL_GETCFN, +[](EditLine* editor, wchar_t* key) { return terminalOf(editor).nextKey(*key); });
  // The history lives in memory only: a file could keep a password typed by mistake.
  history_ = history_init();
  HistEvent event{};
  ::history(history_, &event, H_SETSIZE, 1000);
  el_set(editor_, EL_HIST, ::history, history_);
  // The keys of the usual line editors: Home, End, Delete, Ctrl-arrows. libedit's searches of the
  // history are not bound: they compile the line, up to a kilobyte of it, as a regular expression,
  // which a pasted line can make take minutes and gigabytes. A Tab is a blank of the line, as on a
  // dumb terminal (libedit would drop it, joining a field's name to the password after it).
  for (const auto& [keys, function] :
       std::initializer_list<std::pair<const char*, const char*>>{{"^I", "ed-insert"},
                                                                  {"^R", "ed-unassigned"},
                                                                  {"\\ep", "ed-unassigned"},
                                                                  {"\\en", "ed-unassigned"},
                                                                  {"\\eP", "ed-unassigned"},
                                                                  {"\\eN", "ed-unassigned"},
                                                                  {"\\e[1~", "ed-move-to-beg"},
                                                                  {"\\e[4~", "ed-move-to-end"},
                                                                  {"\\e[7~", "ed-move-to-beg"},
                                                                  {"\\e[8~", "ed-move-to-end"},
                                                                  {"\\e[H", "ed-move-to-beg"},
                                                                  {"\\e[F", "ed-move-to-end"},
                                                                  {"\\e[3~", "ed-delete-next-char"},
                                                                  {"\\e[1;5C", "em-next-word"},
                                                                  {"\\e[1;5D", "ed-prev-word"},
                                                                  {"\\e[5C", "em-next-word"},
                                                                  {"\\e[5D", "ed-prev-word"},
                                                                  {"\\e\\e[C", "em-next-word"},
                                                                  {"\\e\\e[D", "ed-prev-word"}}) {
    el_set(editor_, EL_BIND, keys, function, nullptr);
  }
  // The user's own settings (~/.editrc) come last.
  el_source(editor_, nullptr);
  // libedit set the terminal up for itself; it takes it over line by line.
  holdKeys();
}

ProgramTerminal::~ProgramTerminal() {
  if (editor_) {
    el_end(editor_);
    history_end(history_);
  }
  if (savedMode_) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &*savedMode_);
    std::setlocale(LC_CTYPE, savedLocale_.c_str());
  }
  ::sigaction(SIGINT, &savedInterrupt_, nullptr);
}

void ProgramTerminal::holdKeys() {
  if (!savedMode_) return;
  // The terminal does not echo keys typed while a command runs (they would land in its output);
  // the next line takes them, as they are.
  termios mode = *savedMode_;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

ProgramTerminal::LineRead ProgramTerminal::readLine(std::string& line, const std::function<void()>& whileWaiting) {
  line.clear();
  lineMasked_ = false;
  return editor_ ? readEdited(line, whileWaiting) : readPlain(line, whileWaiting);
}

std::size_t ProgramTerminal::rowsOf(std::size_t columnsAfterPrompt) const {
  int width = 0;
  el_get(editor_, EL_GETTC, "co", &width);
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

std::size_t ProgramTerminal::cursorRow() const {
  const LineInfoW* line = el_wline(editor_);
  return rowsOf(columns(line->buffer, line->cursor));
}

void ProgramTerminal::startEditedLine() {
  // libedit starts from the terminal's own mode, and goes back to it when it leaves the line.
  el_set(editor_, EL_UNBUFFERED, 0);
  if (savedMode_) ::tcsetattr(STDIN_FILENO, TCSANOW, &*savedMode_);
  el_set(editor_, EL_UNBUFFERED, 1);
}

int ProgramTerminal::nextKey(wchar_t& key) {
  for (;;) {
    while (!pending_.empty()) {
      std::mbstate_t state{};
      const std::size_t length = std::mbrtowc(&key, pending_.data(), pending_.size(), &state);
      if (length == static_cast<std::size_t>(-2)) break;  // the rest of the character is still to come
      if (length == static_cast<std::size_t>(-1)) {
        // Not a character of the locale: left out.
        pending_.erase(0, 1);
        continue;
      }
      pending_.erase(0, std::max<std::size_t>(length, 1));
      return 1;
    }
    // A key's sequence goes on: libedit waits for the rest.
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0 ? 0 : -1;
    pending_.append(buffer, static_cast<std::size_t>(got));
    dropPasteMarkers();
  }
}

void ProgramTerminal::dropPasteMarkers() {
  for (auto at = pending_.find('\033'); at != std::string::npos; at = pending_.find('\033', at)) {
    const auto marker = std::find_if(
        std::begin(kPasteMarkers), std::end(kPasteMarkers),
        [&](std::string_view candidate) { return pending_.compare(at, candidate.size(), candidate) == 0; });
    if (marker == std::end(kPasteMarkers)) {
      ++at;
      continue;
    }
    pasteOpen_ = marker == std::begin(kPasteMarkers);
    pending_.erase(at, marker->size());
  }
}

bool ProgramTerminal::readsOn() const {
  if (pending_.empty() || startsPasteMarker()) return true;
  if (pending_.size() >= kReadAhead) return false;
  return pasteOpen_ || waitForInput(0) == Input::ready;
}

std::size_t ProgramTerminal::pastedText(std::size_t from) const {
  std::size_t end = from;
  std::size_t count = 0;
  for (; end < pending_.size(); ++end) {
    const auto byte = static_cast<unsigned char>(pending_[end]);
    if (!isTextByte(byte) && byte != '\t') break;
    if (startsCharacter(pending_[end])) ++count;
  }
  return count > 1 ? end - from : 0;
}

std::optional<std::size_t> ProgramTerminal::pastedSecretStart(const std::string& line, std::size_t from) const {
  const std::size_t pasted = pastedText(from);
  if (!pastedSecretStart_ || pasted == 0) return std::nullopt;
  const bool ended =
      from + pasted < pending_.size() && (pending_[from + pasted] == '\r' || pending_[from + pasted] == '\n');
  return pastedSecretStart_(line + pending_.substr(from, pasted), ended);
}

void ProgramTerminal::dropHeldPaste() {
  if (!pasteOpen_) return;
  pending_.clear();
  pasteOpen_ = false;
}

void ProgramTerminal::movePastedTextToTheEnd() {
  const LineInfoW* shown = el_wline(editor_);
  if (shown->cursor == shown->lastchar || !secret_.empty()) return;
  const std::string before = encoded(shown->buffer, static_cast<std::size_t>(shown->cursor - shown->buffer));
  const auto tail = static_cast<std::size_t>(shown->lastchar - shown->cursor);
  const std::string after = encoded(shown->cursor, tail);
  const std::size_t pasted = pastedText(0);
  if (pasted == 0 || !pastedSecretStart_ || !pastedSecretStart_(before + pending_.substr(0, pasted) + after, false))
    return;
  erase(cursorRow());
  el_cursor(editor_, static_cast<int>(tail));
  el_deletestr(editor_, static_cast<int>(tail));
  el_set(editor_, EL_REFRESH);
  pending_.insert(pasted, after);
}

bool ProgramTerminal::startsPasteMarker() const {
  return !pending_.empty() &&
         std::any_of(std::begin(kPasteMarkers), std::end(kPasteMarkers), [&](std::string_view marker) {
           return pending_.size() < marker.size() && marker.starts_with(pending_);
         });
}

std::wstring ProgramTerminal::takeText(std::size_t upTo) {
  std::wstring text;
  std::size_t at = 0;
  std::mbstate_t state{};
  const std::size_t end = std::min(upTo, pending_.size());
  while (at < end && isTextByte(static_cast<unsigned char>(pending_[at]))) {
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, pending_.data() + at, end - at, &state);
    if (length == static_cast<std::size_t>(-2)) break;
    if (length == static_cast<std::size_t>(-1)) {
      state = {};
      ++at;
      continue;
    }
    // A control character of the second range is a key.
    if (character >= 0x80 && character < 0xA0) break;
    text += character;
    at += length;
  }
  // A single key goes through libedit's own handling.
  if (text.size() < 2) return {};
  pending_.erase(0, at);
  return text;
}

ProgramTerminal::LineRead ProgramTerminal::readEdited(std::string& line, const std::function<void()>& whileWaiting) {
  out_ << std::flush;
  startEditedLine();
  shown_ = true;
  // The line went past the limit: libedit took no more of it, the rest of it is read past.
  bool tooLong = false;
  LineRead read = LineRead::end;
  for (;;) {
    if (interruptTyped) {
      // Ctrl-C drops the line: a new one starts.
      interruptTyped = 0;
      const LineInfoW* shown = el_wline(editor_);
      const bool empty = !tooLong && shown->lastchar == shown->buffer;
      erase(cursorRow());
      if (empty) out_ << kLeaveHint << std::flush;
      dropSecret();
      dropHeldPaste();
      startEditedLine();
      tooLong = false;
      continue;
    }
    // A paste's marker that came in part is read whole before libedit would take it for keys, and a
    // paste to its end before any of it is drawn.
    if (readsOn()) {
      const Input input = waitForInput(pending_.empty() ? 50 : 20);
      if (input == Input::none) {
        whileWaiting();
        continue;
      }
      // What came, all of it: a paste is taken at once.
      char buffer[65536];
      const ssize_t got = input == Input::ready ? ::read(STDIN_FILENO, buffer, sizeof buffer) : 0;
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        erase(cursorRow());
        dropSecret();
        break;
      }
      pending_.append(buffer, static_cast<std::size_t>(got));
      dropPasteMarkers();
      continue;
    }
    if (!tooLong) movePastedTextToTheEnd();
    const std::size_t secretAt = tooLong || !secret_.empty() ? std::string::npos : secretStartInPending();
    if (!secret_.empty() || (secretAt == 0 && isTextByte(static_cast<unsigned char>(pending_.front())))) {
      if (secret_.empty()) takeBackShownSecret();
      // The text of a masked field never reaches libedit, which shows a star for each character.
      if (const auto ended = takeSecret(line, tooLong)) {
        read = *ended;
        break;
      }
      continue;
    }
    if (tooLong) {
      const auto end = pending_.find_first_of("\r\n");
      if (end == std::string::npos) {
        pending_.clear();
        continue;
      }
      pending_.erase(0, end + 1);
      erase(cursorRow());
      read = LineRead::tooLong;
      break;
    }
    if (const std::wstring text = takeText(secretAt); !text.empty()) {
      // Text that came at once goes into the line in one piece, which is drawn anew once.
      const LineInfoW* shown = el_wline(editor_);
      // Each character takes a byte at least.
      tooLong = static_cast<std::size_t>(shown->lastchar - shown->buffer) + text.size() > InputDriver::kMaxCommandLine;
      if (!tooLong) {
        erase(cursorRow());
        el_winsertstr(editor_, text.c_str());
        el_set(editor_, EL_REFRESH);
      }
      continue;
    }
    // One key (or the sequence of one); libedit answers with the line so far.
    int count = 0;
    const wchar_t* typed = el_wgets(editor_, &count);
    if (!typed || count <= 0) continue;
    const auto length = static_cast<std::size_t>(count);
    if (length == 1 && typed[0] == L'\x04') {
      // Ctrl-D on an empty line, after its "^D".
      erase(rowsOf(2));
      break;
    }
    if (typed[length - 1] == L'\n') {
      // Enter leaves the cursor under the line.
      erase(rowsOf(columns(typed, typed + length - 1)) + 1);
      line = encoded(typed, length - 1);
      read = LineRead::line;
      if (line.size() > InputDriver::kMaxCommandLine) {
        std::string().swap(line);
        read = LineRead::tooLong;
      }
      break;
    }
    tooLong = length > InputDriver::kMaxCommandLine;
  }
  shown_ = false;
  el_set(editor_, EL_UNBUFFERED, 0);
  holdKeys();
  return read;
}

std::size_t ProgramTerminal::secretStartInPending() const {
  if (!secretStart_ || pending_.empty()) return std::string::npos;
  const LineInfoW* shown = el_wline(editor_);
  // Keys typed into the middle of the line edit it as they are.
  if (shown->cursor != shown->lastchar) return std::string::npos;
  const std::string typed = encoded(shown->buffer, static_cast<std::size_t>(shown->lastchar - shown->buffer));
  const auto start = secretStartOfLine(typed);
  if (!start) return std::string::npos;
  return *start <= typed.size() ? 0 : *start - typed.size();
}

std::optional<std::size_t> ProgramTerminal::secretStartOfLine(const std::string& typed) const {
  std::optional<std::size_t> start;
  // The line ends at its Enter: what was read after it (pasted with it) belongs to the next lines.
  if (secretStart_) start = secretStart_(typed + pending_.substr(0, pending_.find_first_of("\r\n")));
  if (const auto pasted = pastedSecretStart(typed, 0); pasted && (!start || *pasted < *start)) start = pasted;
  return start;
}

void ProgramTerminal::takeBackShownSecret() {
  const LineInfoW* shown = el_wline(editor_);
  const std::string typed = encoded(shown->buffer, static_cast<std::size_t>(shown->lastchar - shown->buffer));
  const auto start = secretStartOfLine(typed);
  if (!start || *start >= typed.size()) return;
  // A line seen to be a password only now (its field's name forgotten, or the password alone): what
  // libedit shows of it goes, and comes back as stars.
  secret_ = typed.substr(*start);
  erase(cursorRow());
  el_deletestr(editor_, static_cast<int>(characters(secret_)));
  stars_ = 0;
  el_set(editor_, EL_REFRESH);
}

std::optional<ProgramTerminal::LineRead> ProgramTerminal::takeSecret(std::string& line, bool& tooLong) {
  const LineInfoW* shown = el_wline(editor_);
  const std::string typed = encoded(shown->buffer, static_cast<std::size_t>(shown->lastchar - shown->buffer - stars_));
  std::optional<LineRead> ended;
  bool killed = false;
  std::size_t taken = 0;
  while (taken < pending_.size() && !ended) {
    const auto byte = static_cast<unsigned char>(pending_[taken++]);
    if (skipsEscape(byte)) continue;
    if (byte == '\n' || byte == '\r') {
      line = typed + secret_;
      lineMasked_ = true;
      ended = LineRead::line;
    } else if (isKey(savedMode_, VERASE, byte) || byte == 0x7F || byte == '\b') {
      secret_.resize(lastCharacter(secret_));
    } else if (isKey(savedMode_, VWERASE, byte)) {
      while (!secret_.empty() && secret_.back() == ' ') secret_.pop_back();
      while (!secret_.empty() && secret_.back() != ' ') secret_.pop_back();
    } else if (isKey(savedMode_, VKILL, byte)) {
      secret_.clear();
      killed = true;
    } else if (byte >= 0x20 || byte == '\t') {
      if (typed.size() + secret_.size() >= InputDriver::kMaxCommandLine) {
        // The rest of the line is read past.
        secret_.clear();
        tooLong = true;
      } else {
        secret_ += static_cast<char>(byte);
      }
    }
    // Erased to its start, or past the limit: libedit takes the keys again.
    if (secret_.empty()) break;
  }
  pending_.erase(0, taken);
  if (ended) {
    erase(cursorRow());
    dropSecret();
    return ended;
  }
  if (killed) {
    // The kill key erases the whole line, as on libedit's own: the next keys start a command.
    erase(cursorRow());
    dropSecret();
    tooLong = false;
    startEditedLine();
    return std::nullopt;
  }
  showStars(characters(secret_));
  return std::nullopt;
}

void ProgramTerminal::showStars(std::size_t count) {
  if (count == stars_) return;
  erase(cursorRow());
  if (count < stars_) {
    el_deletestr(editor_, static_cast<int>(stars_ - count));
  } else {
    el_winsertstr(editor_, std::wstring(count - stars_, L'*').c_str());
  }
  stars_ = count;
  el_set(editor_, EL_REFRESH);
}

void ProgramTerminal::dropSecret() {
  std::string().swap(secret_);
  stars_ = 0;
  escape_ = Escape::none;
}

void ProgramTerminal::eraseTyped(std::size_t characters) {
  std::size_t end = typed_.size();
  for (std::size_t taken = 0; end > 0 && taken < characters; ++taken)
    end = lastCharacter(std::string_view(typed_).substr(0, end));
  if (characters == 0) end = 0;
  if (ownKeys_) {
    const std::string shown = echoed(end);
    for (std::size_t column = columns(shown.data(), shown.size()); column > 0; --column) out_ << "\b \b";
  }
  typed_.resize(end);
  echoedTo_ = std::min(echoedTo_, end);
  if (maskedFrom_ && *maskedFrom_ >= end) maskedFrom_.reset();
}

std::string ProgramTerminal::echoed(std::size_t from) const {
  const std::size_t to = std::min(echoedTo_, typed_.size());
  from = std::min(from, to);
  const std::size_t masked = std::clamp(maskedFrom_.value_or(to), from, to);
  // The line's text shows as the screen's does: no control or invisible mark reaches the terminal.
  std::string echo;
  platform::TerminalText::append(echo, std::string_view(typed_).substr(from, masked - from),
                                 platform::TerminalText::Form::line);
  echo.append(characters(std::string_view(typed_).substr(masked, to - masked)), '*');
  return echo;
}

void ProgramTerminal::clearTyped() {
  pasteLeft_ = 0;
  pasteMaskedFrom_.reset();
  typed_.clear();
  typedTooLong_ = false;
  echoedTo_ = 0;
  maskedFrom_.reset();
}

bool ProgramTerminal::skipsEscape(unsigned char byte) {
  // An escape sequence (an arrow, a function key, Alt with a key) is no text of the line.
  switch (escape_) {
    case Escape::started:
      escape_ = byte == '[' ? Escape::csi : byte == 'O' ? Escape::ss3 : Escape::none;
      return true;
    case Escape::csi:
      // Parameters and intermediates, up to the final byte.
      if (byte < 0x20 || byte > 0x3F) escape_ = Escape::none;
      return true;
    case Escape::ss3:
      escape_ = Escape::none;
      return true;
    case Escape::none:
      if (byte != 0x1B) return false;
      escape_ = Escape::started;
      return true;
  }
  return false;
}

std::optional<ProgramTerminal::LineRead> ProgramTerminal::take(unsigned char byte, std::string& line) {
  if (skipsEscape(byte)) return std::nullopt;
  if (byte == '\n' || byte == '\r') {
    if (ownKeys_) {
      // A command is echoed by the program (a password masked) in place of the line as typed, which
      // goes with its prompt; a blank line or a comment stays.
      const auto first = typed_.find_first_not_of(" \t");
      if (first == std::string::npos || typed_[first] == '#' || typedTooLong_) {
        out_ << "\n";
      } else {
        const std::string shown = prompt_ + echoed(0);
        for (std::size_t column = columns(shown.data(), shown.size()); column > 0; --column) out_ << "\b \b";
      }
    }
    const bool tooLong = typedTooLong_;
    lineMasked_ = maskedFrom_.has_value();
    line.swap(typed_);
    clearTyped();
    if (tooLong) std::string().swap(line);
    return tooLong ? LineRead::tooLong : LineRead::line;
  }
  if (isKey(savedMode_, VEOF, byte)) {
    if (typed_.empty() && !typedTooLong_) {
      // What follows the program starts on a line of its own.
      if (ownKeys_) out_ << "\n";
      return LineRead::end;
    }
  } else if (isKey(savedMode_, VERASE, byte) || byte == 0x7F || byte == '\b') {
    eraseTyped(1);
  } else if (isKey(savedMode_, VWERASE, byte)) {
    // The blanks before the cursor, then the word.
    std::size_t characters = 0;
    std::size_t at = typed_.size();
    while (at > 0 && typed_[at - 1] == ' ') --at, ++characters;
    while (at > 0 && typed_[at - 1] != ' ') {
      --at;
      if (startsCharacter(typed_[at])) ++characters;
    }
    if (characters > 0) eraseTyped(characters);
  } else if (isKey(savedMode_, VKILL, byte)) {
    eraseTyped(0);
  } else if (byte >= 0x20 || byte == '\t') {
    if (typedTooLong_) return std::nullopt;
    if (typed_.size() >= InputDriver::kMaxCommandLine) {
      std::string().swap(typed_);
      echoedTo_ = 0;
      maskedFrom_.reset();
      typedTooLong_ = true;
      return std::nullopt;
    }
    typed_ += static_cast<char>(byte);
    if (!ownKeys_) return std::nullopt;
    // A password's keys show masked from the first that is part of it; a paste's, as its line is judged.
    if (!maskedFrom_ && (secretStart_ || pasteMaskedFrom_)) {
      auto secret = secretStart_ ? secretStart_(typed_) : std::nullopt;
      if (pasteMaskedFrom_ && (!secret || *pasteMaskedFrom_ < *secret)) secret = pasteMaskedFrom_;
      if (secret && *secret < typed_.size()) {
        // A line seen to be a password only now (its field's name forgotten, or the password alone):
        // its keys shown already go again and come back as stars.
        const std::size_t from = std::min(*secret, echoedTo_);
        const std::string shown = echoed(from);
        for (std::size_t column = columns(shown.data(), shown.size()); column > 0; --column) out_ << "\b \b";
        echoedTo_ = from;
        maskedFrom_ = std::min(*secret, typed_.size() - 1);
      }
    }
    // Text shows once its character is whole.
    const std::size_t from = echoedTo_;
    if (!maskedFrom_ && endsInsideCharacter(std::string_view(typed_).substr(from))) return std::nullopt;
    echoedTo_ = typed_.size();
    out_ << echoed(from);
  }
  // Other control keys do nothing.
  return std::nullopt;
}

ProgramTerminal::LineRead ProgramTerminal::readPlain(std::string& line, const std::function<void()>& whileWaiting) {
  if (!shown_) {
    out_ << prompt_ << (ownKeys_ ? echoed(0) : "");
    shown_ = true;
  }
  for (;;) {
    // A paste is read to its end before any of it is echoed.
    if (!readsOn()) {
      std::size_t taken = 0;
      while (taken < pending_.size()) {
        if (pasteLeft_ == 0) {
          // Where a paste starts, its line is judged before its first key is echoed.
          pasteMaskedFrom_.reset();
          if (ownKeys_ && escape_ == Escape::none && !typedTooLong_) {
            pasteLeft_ = pastedText(taken);
            if (pasteLeft_ > 0) pasteMaskedFrom_ = pastedSecretStart(typed_, taken);
          }
        }
        if (pasteLeft_ > 0) --pasteLeft_;
        if (auto read = take(static_cast<unsigned char>(pending_[taken++]), line)) {
          pending_.erase(0, taken);
          shown_ = false;
          out_ << std::flush;
          return *read;
        }
      }
      pending_.clear();
    }
    out_ << std::flush;
    if (interruptTyped) {
      // Ctrl-C drops what was typed of the line (the terminal tells nothing of it where it reads the
      // line itself): a new one starts.
      interruptTyped = 0;
      const bool empty = typed_.empty() && !typedTooLong_;
      clearTyped();
      dropHeldPaste();
      escape_ = Escape::none;
      out_ << "\n" << (empty ? kLeaveHint : "") << prompt_ << std::flush;
      continue;
    }
    const Input input = waitForInput(pending_.empty() ? 50 : 20);
    if (input == Input::none) {
      whileWaiting();
      continue;
    }
    char buffer[4096];
    const ssize_t got = input == Input::ready ? ::read(STDIN_FILENO, buffer, sizeof buffer) : 0;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      shown_ = false;
      return LineRead::end;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
    dropPasteMarkers();
  }
}

void ProgramTerminal::printAbove(const std::string& text) {
  if (!shown_) {
    out_ << text << std::flush;
    return;
  }
  if (!editor_) {
    // The line typed so far comes again under the text, after the prompt.
    out_ << "\n" << text << prompt_ << (ownKeys_ ? echoed(0) : "") << std::flush;
    return;
  }
  erase(cursorRow());
  out_ << text << std::flush;
  // libedit draws the prompt and the line anew from the cursor's row.
  el_set(editor_, EL_REFRESH);
}

bool ProgramTerminal::interrupted() {
  if (!interruptTyped) return false;
  interruptTyped = 0;
  return true;
}

bool ProgramTerminal::remember(const std::string& line) {
  if (!editor_ || lineMasked_ || line == lastRemembered_) return false;
  HistEvent event{};
  if (::history(history_, &event, H_ENTER, line.c_str()) < 0) return false;
  lastRemembered_ = line;
  lastEvent_ = event.num;
  return true;
}

void ProgramTerminal::forgetLast() {
  if (!editor_ || !lastEvent_) return;
  HistEvent event{};
  ::history(history_, &event, H_DEL, *lastEvent_);
  lastEvent_.reset();
  lastRemembered_.clear();
}

}  // namespace brenvold

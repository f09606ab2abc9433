// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <signal.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/ui/InputDriver.h"

struct editline;
struct history;

namespace brenvold {

/// The program's prompt on the terminal of standard input and output. Where the terminal can show it
/// (TERM names one other than "dumb"), libedit edits the line: its Emacs keys except its searches of the
/// history, and Up/Down recall the lines of this run that were remembered; text that comes at once (a
/// paste, also one between the markers of a bracketed paste) goes into the line whole. On a dumb terminal the program
/// reads the keys itself: the terminal's erase, word-erase and kill keys edit the line, other control keys and their
/// sequences (arrows) are left out. Either way the main loop runs while the user types, and a line is at most
/// `InputDriver::kMaxCommandLine` bytes: the editor never holds more. What the program prints
/// meanwhile goes above the line being typed, which is then drawn again (on a dumb terminal under
/// the text, after the prompt). The text of a masked field (see `setSecretStart`) never reaches the
/// terminal: each of its characters shows as "*", and the keys that edit it are the terminal's
/// erase and word-erase keys (libedit sees a star for each) and its kill key, which erases the whole
/// line as it does elsewhere. Text that comes at once is judged with its line before any of it is
/// drawn (see `setPastedSecretStart`); the text of a bracketed paste is read to its end first. Ctrl-C
/// drops the line or ends a
/// command's wait; Ctrl-D on an empty line ends. Where standard output is no terminal, the
/// terminal's own line input serves as it is.
class ProgramTerminal {
 public:
  using LineRead = platform::ui::InputDriver::LineRead;

  /// `out` is standard output (libedit draws the line there too).
  ProgramTerminal(std::ostream& out, std::string prompt);
  ~ProgramTerminal();
  ProgramTerminal(const ProgramTerminal&) = delete;
  ProgramTerminal& operator=(const ProgramTerminal&) = delete;

  /// The next line typed into `line`, `whileWaiting` running while no key comes (about every 50 ms):
  /// `line`; `tooLong` for a line longer than the limit (its text is dropped); `end` at Ctrl-D on an
  /// empty line or at the end of the input. With libedit the typed line is taken off the screen (the
  /// program echoes the command itself, a password masked).
  LineRead readLine(std::string& line, const std::function<void()>& whileWaiting);
  /// Prints `text` (whole lines) above the line being typed.
  void printAbove(const std::string& text);
  /// Whether Ctrl-C was typed since the last look, without waiting.
  bool interrupted();
  /// Keeps `line`, the one read last, for Up/Down to recall: not the same line twice in a row, nor a
  /// line some of whose keys showed masked. Whether it was kept.
  bool remember(const std::string& line);
  /// Takes the line remembered last out of the lines recalled (it turned out to hold a password).
  void forgetLast();
  /// Answers where the text of a line typed so far begins that is not to be shown, if it has such
  /// text. That text shows masked as it is typed, from the first key that `secretStart` says is in
  /// it to the end of the line.
  void setSecretStart(std::function<std::optional<std::size_t>(const std::string& line)> secretStart) {
    secretStart_ = std::move(secretStart);
  }
  /// Answers, for text that came at once (a paste) and the line typed before it, where the text
  /// begins that is not to be shown, the line judged as it would run (`ended`: the paste ends the
  /// line). Pasted text shows masked from there, also where `setSecretStart` would show it.
  void setPastedSecretStart(
      std::function<std::optional<std::size_t>(const std::string& line, bool ended)> pastedSecretStart) {
    pastedSecretStart_ = std::move(pastedSecretStart);
  }

 private:
  /// Where an escape sequence typed on a dumb terminal stands.
  enum class Escape { none, started, csi, ss3 };

  LineRead readEdited(std::string& line, const std::function<void()>& whileWaiting);
  /// libedit's next key from what was read, waiting for more where a character or sequence goes on:
  /// 1, or 0 at the end of the input, -1 on an error.
  int nextKey(wchar_t& key);
  /// Takes the markers of a bracketed paste off what was read: what they enclose is text that came
  /// at once, as any paste, and never keys of libedit's.
  void dropPasteMarkers();
  /// Whether what was read is the start of a paste's marker, whose rest is still to come.
  bool startsPasteMarker() const;
  /// Whether more is to be read before what was read is taken: a paste's marker in part, a bracketed
  /// paste to its end, or more that came right after it (a paste in parts).
  bool readsOn() const;
  /// The bytes of text (Tabs included) at `from` in what was read, where more than one character came
  /// at once (a paste); else 0.
  std::size_t pastedText(std::size_t from) const;
  /// Where the text not to be shown begins in `line` followed by the paste at `from` in what was read
  /// (`pastedText`), judged as the line would run; nothing without such a paste.
  std::optional<std::size_t> pastedSecretStart(const std::string& line, std::size_t from) const;
  /// A paste into the middle of libedit's line that is to be masked: the rest of the line goes behind
  /// it in what was read, where the masked text is taken at the end of the line.
  void movePastedTextToTheEnd();
  /// Ctrl-C during a bracketed paste: what was read of it is dropped.
  void dropHeldPaste();
  /// The text (no control characters, whole characters) that starts what was read, up to byte
  /// `upTo`, taken off it when it is more than one key; else nothing.
  std::wstring takeText(std::size_t upTo);
  /// Where in what was read the text of a masked field begins, typed at the end of libedit's line:
  /// 0 when the line ends where it begins; npos when no such text is read.
  std::size_t secretStartInPending() const;
  /// Where the text of a masked field begins in the line `typed` and what was read of it up to its end.
  std::optional<std::size_t> secretStartOfLine(const std::string& typed) const;
  /// Takes keys of a masked field's text off what was read, libedit's line showing a star for each
  /// character, until the line ends (what it ends with), the text is erased to its start, or the
  /// line goes past the limit (`tooLong`).
  std::optional<LineRead> takeSecret(std::string& line, bool& tooLong);
  /// Before the keys of a masked text are taken: the part of it that libedit's line shows already
  /// (the text turned out to be masked only as it went on) is taken off the line into the masked text.
  void takeBackShownSecret();
  /// libedit's line ends in `count` stars.
  void showStars(std::size_t count);
  /// The masked text typed on libedit's line is dropped (not its stars).
  void dropSecret();
  /// Whether `byte` belongs to an escape sequence typed (which is no text of the line).
  bool skipsEscape(unsigned char byte);
  LineRead readPlain(std::string& line, const std::function<void()>& whileWaiting);
  /// Takes one byte typed on a dumb terminal; what it ends (a line, a line too long, the input).
  std::optional<LineRead> take(unsigned char byte, std::string& line);
  /// Takes the last `characters` characters (0: all) off the typed line and off the screen.
  void eraseTyped(std::size_t characters);
  /// What shows of the typed line's bytes from `from` on: the text escaped as on the screen, a
  /// masked character as one "*".
  std::string echoed(std::size_t from) const;
  /// The line typed so far is dropped.
  void clearTyped();
  /// Takes the edited line off the screen, the cursor `rowsDown` rows below its first row.
  void erase(std::size_t rowsDown);
  /// Rows below the edited line's first one for `columns` characters after the prompt.
  std::size_t rowsOf(std::size_t columns) const;
  /// The cursor's row below the edited line's first one.
  std::size_t cursorRow() const;
  /// Between lines (libedit), and throughout on a dumb terminal: keys wait unechoed.
  void holdKeys();
  /// A new, empty line to edit, its prompt drawn.
  void startEditedLine();

  std::ostream& out_;
  std::string prompt_;
  struct editline* editor_ = nullptr;
  struct history* history_ = nullptr;
  /// The program reads the keys of a dumb terminal and echoes them itself.
  bool ownKeys_ = false;
  struct sigaction savedInterrupt_ {};
  std::optional<termios> savedMode_;
  std::string savedLocale_;
  /// What was read of the next keys and not yet taken.
  std::string pending_;
  /// The line typed so far on a dumb terminal, and whether it went past the limit (its text dropped).
  std::string typed_;
  bool typedTooLong_ = false;
  std::function<std::optional<std::size_t>(const std::string&)> secretStart_;
  std::function<std::optional<std::size_t>(const std::string&, bool)> pastedSecretStart_;
  /// A bracketed paste began and its end is still to come.
  bool pasteOpen_ = false;
  /// On a dumb terminal: the bytes of the paste being taken still to come, and where its line is
  /// masked from.
  std::size_t pasteLeft_ = 0;
  std::optional<std::size_t> pasteMaskedFrom_;
  /// The typed line's bytes from this one on are echoed masked.
  std::optional<std::size_t> maskedFrom_;
  /// The typed line's bytes before this one are echoed (a character shows once it is whole).
  std::size_t echoedTo_ = 0;
  /// With libedit: the masked text typed at the end of its line, which holds a star for each of its
  /// characters (`stars_`) in its place.
  std::string secret_;
  std::size_t stars_ = 0;
  Escape escape_ = Escape::none;
  /// A line is on show for editing (libedit), or the prompt waits after the program's output (plain).
  bool shown_ = false;
  std::string lastRemembered_;
  /// Some keys of the line read last showed masked.
  bool lineMasked_ = false;
  /// The history's number of the line remembered last.
  std::optional<int> lastEvent_;
};

}  // namespace brenvold

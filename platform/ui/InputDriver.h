// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace platform::ui {

class SystemScreen;
class View;
class ViewController;
class Window;

/// Drives the key window's screen from text commands, one per line, and prints the screen after
/// each (see ScreenText):
///
///   tap TITLE         taps the button, bar button, segment, switch (by identifier) or tappable label
///                     called TITLE; "<" or the back button's title goes back
///   type FIELD TEXT   replaces the text of the field whose identifier or placeholder is FIELD
///                     (also one in a navigation bar; quote FIELD when it has spaces); a TEXT
///                     ending in \n also presses return
///   select N          picks entry N (from 1) of the first list or segmented control; in a table
///                     or collection view N counts rows or items through all sections
///   select S.I        picks item I of section S (both from 1) of the first table or collection view
///   delete S.I        deletes row I of section S (both from 1) of the first table that lets it go,
///                     as a swipe and its confirmation would
///   scroll DIRECTION  up, down, left or right: drags the first scrolling view that can move that
///                     way by one screen (a page view controller turns the page)
///   drag NAME DY      drags the view whose identifier is NAME by its pan gesture DY points down
///                     (negative: up): the pan begins, moves and ends
///   alert TITLE       chooses the action TITLE of the alert or action sheet on top
///   back              pops the navigation controller on screen
///   screen            prints the screen only
///   wait SECONDS      lets time pass (0 to a day): advances a manual main clock, else runs the main
///                     loop that long
///   expect TEXT       fails unless TEXT is part of the screen on show (as printed); prints no screen
///   expect-not TEXT   fails when TEXT is part of the screen on show; prints no screen
///   quit              ends the input
///
/// A command line longer than `kMaxCommandLine` is skipped without being kept; input holding a NUL
/// byte is not commands and ends the reading. Both count as failed commands.
///
/// A command's words are separated by blanks (spaces or Tabs). TITLE and FIELD match what the
/// screen shows as typed, else, when nothing does, without regard to case. Only the topmost layer (the last presented
/// controller, else the root) takes input. After each command the main run loop runs what is due and the window lays
/// itself out. Output per command: "> COMMAND" (the text of a `type`, also a misspelt one, masked where no field on
/// screen shows it; see `masksEcho`), then the screen; a command that failed shows the screen only when it changed,
/// and then "! REASON" (a tap that did nothing says why). While a password field is on screen, a line that fails and
/// whose word runs no command is echoed masked whole, and so is its reason. Every line passes
/// `ScreenText::escapeControls`.
class InputDriver {
 public:
  /// A command of the program's own: gets the argument, answers the failure ("" when it worked).
  using Command = std::function<std::string(const std::string& argument)>;

  /// Longest command line taken, in bytes (without its line end).
  static constexpr std::size_t kMaxCommandLine = 64 * 1024;
  /// Longest `wait`, in seconds.
  static constexpr double kMaxWait = 24 * 3600;

  enum class LineRead { line, tooLong, notText, end };
  /// Reads the next line of `in` into `line` (without its end). A line longer than
  /// `kMaxCommandLine` is read to its end and dropped (`tooLong`, `line` empty); a NUL byte stops
  /// the reading where it is (`notText`).
  static LineRead readLine(std::istream& in, std::string& line);
  /// What is printed (after "! ") for a line that is not taken (`tooLong`, `notText`).
  static std::string refusal(LineRead read);

  explicit InputDriver(std::ostream& out) : out_(out) {}

  /// Adds (or replaces) a command; it takes precedence over the built-in one of that name.
  void addCommand(std::string name, Command command);
  /// Runs after each command, once the due work ran and before the screen is printed.
  void setSettle(std::function<void()> settle) { settle_ = std::move(settle); }
  /// Asked while `wait` runs on a real clock: true ends the wait early (the user interrupted it).
  void setInterrupted(std::function<bool()> interrupted) { interrupted_ = std::move(interrupted); }
  /// What the system shows besides the windows; its lines follow them in every screen printed.
  void setSystemScreen(std::shared_ptr<SystemScreen> system) { system_ = std::move(system); }

  /// Runs one command; returns false when it failed (unknown, nothing matched, not enabled).
  bool execute(const std::string& line);
  /// Runs the lines of `in` until its end or "quit" (blank lines and lines starting with "#" are
  /// skipped), writing `prompt` before each; returns the number of failed commands.
  int run(std::istream& in, const std::string& prompt = {});
  /// Whether `line`, run now, is echoed with its text masked: it types into a password field, or
  /// into a field that is not on screen (a password typed a step early), or its command word is a
  /// slip (see `maskedTextStart`). Such a line is not kept to be recalled either.
  bool masksEcho(const std::string& line) const;
  /// Where in `line`, a `type` command typed so far, the text begins that is not to be shown, read as
  /// `execute` reads the line: the TEXT after "type FIELD " when FIELD, run now, would be masked (see
  /// `masksEcho`), and in a quoted FIELD that names no field on screen, what follows a password
  /// field's name or a name that no field's starts with (a quote left open or closed after the
  /// password). A word that runs no command counts as `type` where it is `type` in any case or with
  /// one slip (a letter left out, added or changed, two swapped); after any other such word, only
  /// what follows a password field's name is masked. Such a word may have FIELD glued to it
  /// ("typePassword x", "tpyePassword x", "fillPassword x"). Nothing while FIELD is being typed, for a
  /// field whose text is shown, or after a word that runs a command.
  std::optional<std::size_t> maskedTextStart(const std::string& line) const;
  /// Where the echo of `line`, were it run now, would begin to mask it: where `maskedTextStart` says,
  /// at the argument whose quote is open (`type`), or at its first word where a failure would echo it
  /// masked whole (that word runs no command while a password field is on screen). Nothing where the
  /// echo shows all of it. `ended`: the line ends there; else a word at its end may still go on (and is
  /// judged as `maskedTextStart` judges it).
  std::optional<std::size_t> echoMaskedStart(const std::string& line, bool ended) const;
  /// What to close first while `front` is presented over the screen: the alert (its answers, or
  /// `once` when it has none and goes by itself) or the sheet (`then` follows "close it first, ").
  static std::string inFront(const ViewController& front, const std::string& once, const std::string& then);
  /// Whether a password field is on screen (in the layer that takes input).
  bool passwordFieldOnScreen() const;
  /// The screen when it differs from the one printed last (which it then becomes), else nothing.
  std::optional<std::string> screenIfChanged();

 private:
  std::string perform(const std::string& command, const std::string& argument);
  /// Why `command` runs nothing, with a hint where it is a known slip (`exit`, a command in capitals).
  std::string unknownCommand(const std::string& command) const;
  /// The hint for a word that runs no command but is a known slip of one.
  std::optional<std::string> hintFor(const std::string& word) const;
  /// Whether `word` runs a command (built in or the program's own).
  bool runsCommand(std::string_view word) const;
  /// Whether some command starts with `word` (in any case), or `word` is one the driver answers with a
  /// hint: it may still become a command as it is typed.
  bool startsCommand(std::string_view word) const;
  /// The key window's screen text, then the windows above it and what the system shows.
  std::string screen() const;
  std::shared_ptr<View> topLayer(const Window& window) const;
  /// What a line's text masks after its command word.
  enum class Masks {
    nothing,
    /// What follows a password field's name (after a word that runs no command).
    passwordFields,
    /// As `type` does: also the text of a field not on screen, and after a name in an open quote.
    typedText,
  };
  Masks masksOf(std::string_view command) const;
  /// A line read for what it masks: its command word and argument, or, for a word that runs no command
  /// and hides nothing so, the start of that word that is `type` (or one slip from it, before a capital
  /// or a quote) and the field's name glued to it ("typePassword x"), or the word before a password
  /// field's name glued to it ("fillPassword x"). Of these readings, the one masking from the earliest.
  struct MaskedLine {
    /// As written: the command word, or the start of it before the glued name.
    std::string_view word;
    std::string_view argument;
    std::size_t argumentAt = 0;
    bool glued = false;
    Masks masks = Masks::nothing;
    /// Where in `argument` the masked text begins.
    std::optional<std::size_t> masked;
  };
  MaskedLine readMasked(std::string_view line) const;
  /// The command `line` (trimmed) as echoed (see `masksEcho`).
  std::string echoOf(std::string_view line) const;
  /// Where the text not to be shown begins in the argument of a `type`, typed whole or so far: the
  /// TEXT of a password field or, for `typedText`, of a field not on screen; in a quoted FIELD that
  /// names no field on screen, what follows a password field's name or, for `typedText`, a name that
  /// no field's starts with.
  std::optional<std::size_t> maskedStart(std::string_view argument, Masks masks) const;
  std::ostream& out_;
  std::map<std::string, Command> commands_;
  std::function<void()> settle_;
  std::function<bool()> interrupted_;
  std::shared_ptr<SystemScreen> system_;
  std::string lastScreen_;
  /// Whether the command run last named a control or field on screen (`tap`, `type`).
  bool named_ = false;
};

}  // namespace platform::ui

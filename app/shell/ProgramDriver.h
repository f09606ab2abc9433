// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "app/shell/InstalledScopes.h"
#include "app/support/AppEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"

namespace platform {
class URLSession;
}

namespace brenvold {

class AppDelegate;
class DataManager;
class ImageLoader;
class QueuedCredentials;

/// The options of the program `brenvold`.
struct ProgramOptions {
  enum class DeviceClass { phone, tablet };

  /// Preset for the login form.
  std::optional<std::string> serverUrl;
  DeviceClass device = DeviceClass::phone;
  /// Keeps defaults, caches and documents in this one folder.
  std::optional<std::filesystem::path> dataHome;
  /// Commands from this file instead of standard input.
  std::optional<std::filesystem::path> script;
  /// The host whose invitation links the program takes, in place of the bundle's setting.
  std::optional<std::string> invitationHost;
  /// The public app-store lookup (system-app icons) at this address, in place of the bundle's.
  std::optional<std::string> appStoreLookupUrl;
  /// Time moves only by `wait` (a script implies it); else the program runs on the wall clock.
  bool manualClock = false;
  /// Log lines to standard error instead of the log file, debug lines included.
  bool verbose = false;
  /// `--help` / `--version`: print and leave.
  bool help = false;
  bool version = false;

  /// The options in `arguments` (without the program name), or the error text (one line naming the
  /// option at fault).
  static std::variant<ProgramOptions, std::string> parse(const std::vector<std::string>& arguments);
  static const char* usage();
  /// The data folder in use, as an absolute path: `dataHome`, else the user's data folder for the
  /// program.
  std::filesystem::path effectiveDataHome() const;
};

/// Runs the application the way the phone would: loads the main interface, launches the
/// application with its delegate and feeds it driver commands, printing the screen after each.
/// Besides the input driver's commands it plays what this machine has no such thing for: `push
/// JSON`, `shortcut TYPE`, `open URL`, `background`, `foreground`, `menu` (the swipe that opens the
/// side menu), and the camera's `access` and `capture` (CameraCommands.h). `wait SECONDS` moves the program's clock;
/// network answers are awaited after every command.
class ProgramDriver {
 public:
  /// Sets up the process for `options`: builds the environment (clock, device, data folder, the
  /// keychain scoped to that folder, what the program puts in for the login and the catalogue) and
  /// makes it current while the driver lives, then the application object and the scenes. A test
  /// may hand in the environment to build on (nullptr: the driver's own, and with it the process's
  /// installed slots, empty at the start and ended with the driver); its keychain is scoped the
  /// same way.
  ProgramDriver(ProgramOptions options, std::ostream& out, std::shared_ptr<AppEnvironment> environment = nullptr);
  ~ProgramDriver();
  ProgramDriver(const ProgramDriver&) = delete;
  ProgramDriver& operator=(const ProgramDriver&) = delete;

  /// Makes the window with its navigation controller, launches and prints the first screen.
  void launch(const platform::ui::LaunchOptions& options = {});
  /// One command; false when it failed. "quit" is not a command here.
  bool execute(const std::string& line);
  /// Commands from `in` until its end or "quit" (blank lines and "#" comments skipped); returns the
  /// number of failed commands. `interactive` shows a prompt before each line.
  int run(std::istream& in, bool interactive = false);
  /// Commands typed on the terminal of standard input (ProgramTerminal) until Ctrl-D or "quit", the
  /// main loop running on while the user types: a screen changed meanwhile is printed above the line
  /// being typed, and Ctrl-C ends the wait of a command. A line longer than a command line may be
  /// is refused as in a script. `out` must be standard output.
  void runTerminal();

  const std::shared_ptr<AppEnvironment>& environment() const { return environment_; }
  /// The session coordinator of the run (none before the launch).
  const std::shared_ptr<DataManager>& coordinator() const { return coordinator_; }
  const std::shared_ptr<AppDelegate>& delegate() const { return delegate_; }
  const std::shared_ptr<platform::ui::Window>& window() const { return window_; }
  /// Waits until the share passwords saved and deleted so far are written to the keychain.
  void waitForCredentialWrites() const;
  static std::string help();

 private:
  void addCommands();
  /// Builds the settings and the session's coordinator and hands them to the parts that use them.
  void startSession();
  /// Runs the main loop until no network load is under way and nothing is due, and on the manual
  /// clock until the pictures asked for are decoded and the share passwords written too; on the wall
  /// clock for a short while at most (or until `interrupted_` answers true), the screen showing what
  /// loads.
  void settle();
  /// The signed-in user's share checks under way and waiting.
  std::size_t shareChecksLeft() const;
  /// Ends the signed-in user's share checks under way and waiting, as the user's end does.
  void stopShareChecks();

  ProgramOptions options_;
  /// No environment was handed in: the run plays the whole process and owns its installed slots.
  bool ownsProcess_;
  std::shared_ptr<AppEnvironment> environment_;
  std::optional<AppEnvironment::Scope> scope_;
  std::optional<InstalledScopes> installed_;
  std::ostream& out_;
  platform::ui::InputDriver driver_;
  std::shared_ptr<AppDelegate> delegate_;
  std::shared_ptr<platform::ui::Window> window_;
  std::shared_ptr<platform::URLSession> webSession_;
  std::function<bool()> interrupted_;
  /// The run's picture loader (none before the launch).
  std::shared_ptr<ImageLoader> pictures_;
  std::shared_ptr<DataManager> coordinator_;
  /// The file shares' passwords, written off the main thread for every user of the run; the run
  /// ends once they are written.
  std::shared_ptr<QueuedCredentials> shareCredentials_;
};

/// The program's `main`: options, then the commands of the script or of standard input.
int runProgram(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err,
               bool inputIsTerminal);

}  // namespace brenvold

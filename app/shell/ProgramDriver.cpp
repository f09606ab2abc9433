// SPDX-License-Identifier: Apache-2.0
#include "app/shell/ProgramDriver.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/camera/CameraScenes.h"
#include "app/catalog/ApplicationActionHandler.h"
#include "app/catalog/ComplianceScenes.h"
#include "app/components/InformationScenes.h"
#include "app/components/ShellConfiguration.h"
#include "app/components/ShellNavigation.h"
#include "app/education/EducationScenes.h"
#include "app/education/LessonProfileScenes.h"
#include "app/education/TeacherConsole.h"
#include "app/files/BrenvoldFiles.h"
#include "app/files/FilesScenes.h"
#include "app/files/KeychainAccessor.h"
#include "app/files/QueuedCredentials.h"
#include "app/files/ShareManager.h"
#include "app/files/smbcheck/CoreDumps.h"
#include "app/login/AppLoginCoordinator.h"
#include "app/login/LoginScenes.h"
#include "app/login/WebLoginScenes.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/AppBrenvoldApiDependencies.h"
#include "app/session/AppSettings.h"
#include "app/session/CatalogSession.h"
#include "app/session/DataManager.h"
#include "app/session/FileShares.h"
#include "app/session/SessionModels.h"
#include "app/session/UserSession.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/Application.h"
#include "app/shell/CameraCommands.h"
#include "app/shell/DataHome.h"
#include "app/shell/EducationSessionAdapter.h"
#include "app/shell/MainViewController.h"
#include "app/shell/ProgramLog.h"
#include "app/shell/ProgramTerminal.h"
#include "app/shell/ShortcutItemHelper.h"
#include "app/shell/SignedInUserSession.h"
#include "app/shell/SystemMessages.h"
#include "app/store/StoreScenes.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ConcurrentQueue.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/EnvironmentFlag.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenText.h"
#include "platform/web/WebView.h"

namespace brenvold {
namespace {

/// How long one command may wait for network answers.
constexpr platform::Seconds kNetworkPatience{30};
/// On a terminal, a changed screen is printed once the loop has had nothing to run this long, or
/// at the latest this long after the first change.
constexpr std::chrono::milliseconds kQuietBeforeReprint{250};
constexpr std::chrono::seconds kLongestReprintDelay{2};
/// How long a command waits on the wall clock before the prompt comes back.
constexpr std::chrono::milliseconds kWallClockPatience{600};

std::shared_ptr<MainViewController> mainContainerOnScreen(const platform::ui::Window& window) {
  auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(window.rootViewController());
  return navigation ? std::dynamic_pointer_cast<MainViewController>(navigation->topViewController()) : nullptr;
}

/// Why the disabled menu button #menu under `view` is disabled; empty without one.
std::string menuButtonReason(const platform::ui::View& view) {
  for (const auto& sub : view.subviews()) {
    if (sub->accessibilityIdentifier() == "menu" && !sub->isEnabledForTitle(platform::ui::TitleMatch("menu")))
      return sub->disabledReasonForTitle(platform::ui::TitleMatch("menu"));
    if (auto reason = menuButtonReason(*sub); !reason.empty()) return reason;
  }
  return {};
}

/// The types of the quick actions, as `shortcut` takes them, `between` each two.
std::string quickActionTypes(const std::string& between) {
  std::string list;
  for (const char* type : ShortcutItemHelper::kTypes) list += (list.empty() ? "" : between) + std::string(type);
  return list;
}

}  // namespace

const char* ProgramOptions::usage() {
  return "usage: brenvold [OPTION]...\n"
         "Runs the Brenvold application with its screen as text; commands come from the terminal or a script.\n"
         "\n"
         "  --server URL           the organisation server preset in the login form\n"
         "  --device phone|tablet  the kind of device to play (default: phone)\n"
         "  --data-home DIR        keep settings, files and the log in DIR\n"
         "                         (default: $XDG_DATA_HOME/brenvold or ~/.local/share/brenvold)\n"
         "  --script FILE          read the commands from FILE (implies --manual-clock)\n"
         "  --manual-clock         time moves only with the command \"wait SECONDS\"\n"
         "  --invitation-host HOST take invitation links of HOST\n"
         "  --app-store-lookup URL look up system-app icons at URL in place of the public app store\n"
         "  --verbose              log lines to standard error instead of DATA_HOME/brenvold.log\n"
         "                         (as does the environment variable BRENVOLD_DEBUG=1)\n"
         "  --help                 print this help and exit\n"
         "  --version              print the version and exit\n"
         "\n"
         "A crash writes no core file (the program's memory holds passwords) unless the environment\n"
         "variable BRENVOLD_CORE_DUMPS=1 asks for one.\n"
         "On a terminal the program runs on the wall clock; type \"help\" at its prompt for the commands.\n";
}

std::variant<ProgramOptions, std::string> ProgramOptions::parse(const std::vector<std::string>& arguments) {
  ProgramOptions options;
  const std::vector<std::string> valued{"--server", "--device",          "--data-home",
                                        "--script", "--invitation-host", "--app-store-lookup"};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    if (auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const bool takesValue = std::find(valued.begin(), valued.end(), name) != valued.end();
    if (!takesValue) {
      bool* flag = name == "--help" || name == "-h"      ? &options.help
                   : name == "--version"                 ? &options.version
                   : name == "--manual-clock"            ? &options.manualClock
                   : name == "--verbose" || name == "-v" ? &options.verbose
                                                         : nullptr;
      if (!flag) return "unknown option " + name;
      if (value) return "option " + name + " takes no value";
      *flag = true;
      continue;
    }
    if (!value) {
      if (i + 1 >= arguments.size()) return "option " + name + " needs a value";
      value = arguments[++i];
    }
    if (name == "--server") {
      options.serverUrl = *value;
    } else if (name == "--device") {
      if (*value == "phone")
        options.device = DeviceClass::phone;
      else if (*value == "tablet")
        options.device = DeviceClass::tablet;
      else
        return "option --device takes phone or tablet, not " + *value;
    } else if (name == "--data-home") {
      options.dataHome = *value;
    } else if (name == "--script") {
      options.script = *value;
      options.manualClock = true;
    } else if (name == "--invitation-host") {
      options.invitationHost = *value;
    } else if (name == "--app-store-lookup") {
      options.appStoreLookupUrl = *value;
    }
  }
  return options;
}

std::filesystem::path ProgramOptions::effectiveDataHome() const {
  auto given = dataHome ? *dataHome : DataHome::defaultPath();
  // Absolute: file URLs (the camera's captures, the documents) take no relative path, and the
  // keychain knows the data home's items by it.
  std::error_code error;
  auto path = std::filesystem::absolute(given, error).lexically_normal();
  if (error) return given;
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();  // "home/" is "home"
  return path;
}

std::string ProgramDriver::help() {
  return "Commands (the screen is printed after each but the checks expect and expect-not):\n"
         "  tap TITLE            tap what shows TITLE: a button, bar button, segment, switch (by its #name),\n"
         "                       tappable label, or a row or tile of a list labelled TITLE\n"
         "  tap TITLE #N         the N-th of several things titled TITLE (tap lists them when it is unclear)\n"
         "  type FIELD TEXT      type into a field (by its #name or placeholder); end TEXT with \\n for return;\n"
         "                       TEXT is echoed as ******** when FIELD is a password field or not on screen\n"
         "  select N | S.I       pick row N, or item I of section S, of the first list (\"Cell 2.1\" is S.I)\n"
         "  delete S.I           delete row I of section S of the first list (swipe and confirm)\n"
         "  scroll DIRECTION     up, down, left or right\n"
         "  drag NAME DY         drag the view NAME by DY points down (negative: up)\n"
         "  alert TITLE          choose an action of the alert on top\n"
         "  back                 go back: the Back button or bar item on screen\n"
         "  menu                 swipe the side menu open (close a sheet or alert in front first)\n"
         "  screen               print the screen\n"
         "  expect TEXT          check that TEXT is on screen (a script run fails otherwise); a check\n"
         "                       changes nothing and prints no screen, only a line when it fails\n"
         "  expect-not TEXT      check that TEXT is not on screen\n"
         "  wait SECONDS         let the application's time pass\n"
         "  time HH:MM           with --script or --manual-clock: the clock shows HH:MM of today (the\n"
         "                       device's time zone) from now on; what waits for a time still waits\n"
         "  push JSON            a push notification with this payload arrives\n"
         "  token HEX            the platform hands over the device's push token (hex digits)\n"
         "  shortcut TYPE        the home-screen quick action TYPE is chosen, one of\n"
         "                       " +
         quickActionTypes("\n                       ") +
         "\n"
         "  open URL             a link is opened (https links as universal links)\n"
         "  access camera|microphone grant|deny|restrict\n"
         "                       answer the access prompt on show, else change the access in the settings\n"
         "  capture photo        the camera takes a photo and shows its review (then tap Use or Retake)\n"
         "  capture video SECONDS [START END]\n"
         "                       the camera records a video, trimmed to START..END when given\n"
         "  background           the application goes to the background\n"
         "  foreground           the application comes back to the front\n"
         "  help                 this list\n"
         "  quit                 end (as does Ctrl-D or the end of the input)\n"
         "\n"
         "TITLE and FIELD match what the screen shows as typed, else without regard to case. A command\n"
         "line holds at most 65536 bytes; a longer one is skipped.\n"
         "\n"
         "The screen: one line per view, indented by nesting (a tile inside a row inside a list);\n"
         "\"Cell 2.1\" is item 1 of section 2, #name an element's name, \"disabled\" a control that takes no tap.\n"
         "Only what can be seen is shown. A control character in a text shows as \\u followed by its\n"
         "code (\\u001b), as do the invisible marks that reorder or hide text (\\u202e, \\u200b) and the\n"
         "line and paragraph separators (\\u2028); one past U+FFFF as \\U and eight digits, a byte that\n"
         "is no UTF-8 as \\xNN.\n"
         "The system's own lines follow: Notification \"...\" is a banner that arrived (a push's message, an\n"
         "outcome); it goes with your next command. System asks: camera access (or microphone access) is\n"
         "the system's prompt; answer it with \"access camera grant\" or \"access camera deny\".\n"
         "Time: on a terminal the program runs on the wall clock; a command comes back after a moment\n"
         "at most, showing what still loads, and a screen that changes later is printed on its own.\n"
         "Ctrl-C stops waiting. With --script or --manual-clock time moves only with \"wait\".\n";
}

ProgramDriver::ProgramDriver(ProgramOptions options, std::ostream& out, std::shared_ptr<AppEnvironment> environment)
    : options_(std::move(options)),
      ownsProcess_(environment == nullptr),
      environment_(environment ? std::move(environment) : std::make_shared<AppEnvironment>()),
      out_(out),
      driver_(out) {
  // The settings' problems of this run are told on its screen.
  const std::size_t settingsProblemsBefore = platform::UserDefaults::problemCount();
  // A manual clock, which only `wait` moves, starts at the wall time.
  environment_->clock = options_.manualClock ? std::shared_ptr<platform::Clock>(std::make_shared<platform::ManualClock>(
                                                   platform::Clock::system()->wallNow()))
                                             : platform::Clock::system();
  environment_->device = options_.device == ProgramOptions::DeviceClass::tablet ? platform::DeviceInfo::tablet()
                                                                                : platform::DeviceInfo::phone();
  options_.dataHome = options_.effectiveDataHome();
  environment_->dataHome = options_.dataHome;
  // The keychain items of this data home are its own.
  const auto keychain = environment_->keychain ? environment_->keychain : platform::security::Keychain::shared();
  environment_->keychain = keychain->withScope(options_.dataHome->string());
  shareCredentials_ = std::make_shared<QueuedCredentials>(KeychainAccessor::shared());
  // A run of its own starts from empty slots, as a process does; they end with the run.
  if (ownsProcess_) installed_.emplace();
  // The catalogue's and the store's screens act through the session of the user whose session runs
  // when one is made, and keep their choices in the installation's settings.
  const CatalogScenePorts catalogPorts{.session = [this] { return coordinator_->user()->catalogSession(); },
                                       .settings = [this] { return coordinator_->settings(); }};
  scope_.emplace(environment_);
  // What a save cut short by a killed program left, before any store is read.
  platform::UserDefaults::removeUnfinishedSaves(*options_.dataHome / "defaults", *options_.dataHome);
  if (options_.serverUrl) {
    platform::UserDefaults::standard()->setObject(platform::PropertyList(*options_.serverUrl), "currentUrl");
  }
  // Web pages (single sign-on) are fetched for real, with the shared cookies.
  webSession_ = platform::URLSession::create({}, &platform::RunLoop::main());
  platform::web::WebView::setDefaultURLSession(webSession_);
  platform::ui::Application::setShared(std::make_shared<brenvold::Application>());
  // The phone's system takes install links (its install prompt).
  platform::ui::Application::shared().registerOpenableScheme("itms-services");
  // The login screens act through the coordinator of this run and the installation's settings; the
  // login screen leads into the signed-in screens.
  const LoginServicesSource loginServices = [this] {
    return makeLoginServices(coordinator_, coordinator_->settings());
  };
  registerLoginScenes(loginServices, [this](std::shared_ptr<ShortcutItemHelper> helper) {
    auto main = std::make_shared<MainViewController>(coordinator_);
    main->setShortcutItemHelper(std::move(helper));
    return main;
  });
  registerWebLoginScenes(loginServices);
  registerInformationScenes([this] { return coordinator_->user()->models().serverSettings(); });
  registerComplianceScenes(catalogPorts);
  registerStoreScenes(catalogPorts);
  // The teacher's screens work on the console of the user signed in when they are made.
  const auto console = [this] { return coordinator_->user()->part<TeacherConsole>(); };
  registerEducationScenes(console);
  registerLessonProfileScenes(console);
  // The file screens and the camera work on the user signed in when they are made.
  registerFilesScenes(
      [this] { return dynamic_cast<BrenvoldFiles&>(coordinator_->user()->fileShares()).shareManager(); });
  registerCameraScenes([this] { return std::make_shared<SignedInUserSession>(coordinator_->user()); });
  delegate_ = std::make_shared<AppDelegate>();
  if (options_.invitationHost) delegate_->setInvitationHost(options_.invitationHost);
  driver_.setSettle([this] { settle(); });
  driver_.setSystemScreen(std::make_shared<SystemMessages>(settingsProblemsBefore));
  addCommands();
}

ProgramDriver::~ProgramDriver() {
  // The program leaves: a check that a server holds ends now, as at the user's end, and holds up
  // no end.
  stopShareChecks();
  settle();
  // The keychain can take long for many items (it rewrites its file for each): the person waiting
  // is told why.
  if (shareCredentials_->writesPending()) {
    out_ << "(writing the file shares' passwords to the keychain: the program ends once they are written)\n";
    out_.flush();
  }
  waitForCredentialWrites();
  if (coordinator_) brenvoldkit::setupBrenvoldApi(nullptr);
  // The application object may outlive the run; the delegate, and the session it forwards to, not.
  auto& application = platform::ui::Application::shared();
  if (application.delegate() == delegate_) application.setDelegate(nullptr);
  platform::web::WebView::setDefaultURLSession(nullptr);
  webSession_->invalidateAndCancel();
}

void ProgramDriver::startSession() {
  // The session's root: the settings over this run's defaults and the coordinator, which makes each
  // user's session with the user's file shares and action handler.
  auto settings = AppSettings::slot().getOrMake(
      [] { return std::make_shared<AppSettings>(platform::UserDefaults::standard(), platform::Bundle::main()); });
  // The pictures belong to the user whose session runs (the coordinator says how they are asked for).
  pictures_ = std::make_shared<ImageLoader>(nullptr, environment_->pictureDecodes);
  ImageLoader::slot().set(pictures_);
  // What the areas add to each user's session.
  UserSession::AreaParts areaParts{
      .makeFileShares = [credentials = shareCredentials_](UserSession& user) -> std::shared_ptr<FileShares> {
        return std::make_shared<BrenvoldFiles>(std::make_shared<SignedInUserSession>(user.shared_from_this()),
                                               credentials);
      },
      .makeActionHandler =
          [settings](UserSession& user) {
            return std::make_shared<ApplicationActionHandler>(user.catalogSession(), settings);
          },
      .makeParts = {[lookup = options_.appStoreLookupUrl](UserSession& user) -> std::shared_ptr<UserSessionPart> {
                      return TeacherConsole::make(makeEducationSession(user.shared_from_this(), lookup));
                    },
                    [](UserSession&) { return makeAccessPromptsPart(); }}};
  coordinator_ = DataManager::make(
      settings, {.applicationDelegate = std::static_pointer_cast<brenvold::ApplicationDelegate>(delegate_),
                 .pictures = pictures_,
                 .areaParts = std::move(areaParts)});
  setShellConfiguration(coordinator_->configuration());
  delegate_->setSession(coordinator_, settings);
  AppBrenvoldApiDependencies::setup(coordinator_);
}

void ProgramDriver::launch(const platform::ui::LaunchOptions& options) {
  startSession();
  // The main interface: a window whose root is a navigation controller. Its bar stays hidden: the
  // login screens carry their own back button, and the signed-in container, pushed over the login
  // screen, has bars of its own and no way back to the login but the logout.
  window_ = std::make_shared<platform::ui::Window>();
  auto root = std::make_shared<NavigationController>();
  root->setNavigationBarHidden(true);
  window_->setRootViewController(root);
  window_->makeKeyAndVisible();
  delegate_->setWindow(window_);
  platform::ui::Application::shared().launch(delegate_, options);
  execute("screen");
}

void ProgramDriver::settle() {
  auto& loop = platform::RunLoop::main();
  const auto& transport = platform::HttpTransport::shared();
  // Background work (share checks, video exports) hands its results to the main loop.
  const auto& background = platform::ConcurrentQueue::background();
  const auto& smbChecks = ShareManager::smbCheckQueue();
  const auto idle = [&] {
    return transport.activeLoadCount() == 0 && background.unfinishedCount() == 0 && smbChecks.unfinishedCount() == 0;
  };
  if (!loop.clock()->isManual()) {
    // A person waits a moment at most: what still loads shows as loading, and its screen follows.
    const auto deadline = std::chrono::steady_clock::now() + kWallClockPatience;
    for (;;) {
      const bool quiet = loop.runUntilIdle() == 0 && idle();
      if (quiet || std::chrono::steady_clock::now() >= deadline) return;
      if (interrupted_ && interrupted_()) {
        out_ << "(interrupted: what still loads comes on screen when it arrives)\n";
        return;
      }
      loop.runUntil(idle, platform::Seconds(0.05));
    }
  }
  // A script sees each command's screen as it will stay: its pictures loaded and decoded too, on
  // the queue the loader was handed (a person's command comes back while they decode, and they
  // follow on screen).
  const auto settled = [&] { return idle() && (!pictures_ || pictures_->runningDownloads() == 0); };
  for (;;) {
    loop.runUntilIdle();
    // The user's share checks hold the wait for as long as they move on (each ends within its own
    // timeout): a script waits for a long list once, not at every command.
    const auto checksBefore = shareChecksLeft();
    if (!loop.runUntil(settled, kNetworkPatience)) {
      if (shareChecksLeft() != checksBefore) continue;
      break;
    }
    if (loop.runUntilIdle() == 0 && settled()) break;
  }
  // And the keychain and the settings as they will stay: the passwords saved and deleted by the
  // command are written, and the settings' saves have ended (a failed one comes on screen).
  waitForCredentialWrites();
  platform::UserDefaults::waitForAllSaves();
  loop.runUntilIdle();
}

void ProgramDriver::waitForCredentialWrites() const { shareCredentials_->waitForWrites(); }

std::size_t ProgramDriver::shareChecksLeft() const {
  const auto& user = coordinator_ ? coordinator_->user() : nullptr;
  const auto* files = user ? dynamic_cast<const BrenvoldFiles*>(&user->fileShares()) : nullptr;
  return files ? files->shareManager()->unfinishedChecks() : 0;
}

void ProgramDriver::stopShareChecks() {
  const auto& user = coordinator_ ? coordinator_->user() : nullptr;
  auto* files = user ? dynamic_cast<BrenvoldFiles*>(&user->fileShares()) : nullptr;
  if (files) files->shareManager()->stopChecks();
}

void ProgramDriver::addCommands() {
  addCameraCommands(driver_, [this] { return window_; });
  driver_.addCommand("help", [this](const std::string&) {
    out_ << help();
    return std::string();
  });
  driver_.addCommand("push", [](const std::string& argument) {
    // The application walks payloads recursively.
    if (platform::jsonNestingExceeds(argument, platform::kDefaultJsonMaxDepth)) {
      return "push needs a JSON object nested at most " + std::to_string(platform::kDefaultJsonMaxDepth) + " deep";
    }
    auto payload = nlohmann::json::parse(argument, nullptr, false);
    if (payload.is_discarded() || !payload.is_object()) return std::string("push needs a JSON object");
    platform::ui::Application::shared().deliverRemoteNotification(payload);
    return std::string();
  });
  driver_.addCommand("token", [](const std::string& argument) {
    // What the platform hands over once the device is registered for pushes, at any time.
    if (argument.empty() || argument.size() % 2 != 0 ||
        argument.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      return std::string("token needs hexadecimal digits, two per byte");
    }
    std::vector<std::uint8_t> token;
    for (std::size_t at = 0; at < argument.size(); at += 2) {
      token.push_back(static_cast<std::uint8_t>(std::stoi(argument.substr(at, 2), nullptr, 16)));
    }
    platform::ui::Application::shared().deliverDeviceToken(token);
    return std::string();
  });
  driver_.addCommand("shortcut", [](const std::string& argument) {
    // The home screen offers the application's quick actions only: another type keeps the one
    // chosen before.
    const auto& types = ShortcutItemHelper::kTypes;
    if (std::find(types.begin(), types.end(), argument) == types.end()) {
      return "shortcut needs one of the types " + quickActionTypes(", ");
    }
    platform::ui::ShortcutItem item;
    item.type = argument;
    platform::ui::Application::shared().deliverShortcutItem(item);
    return std::string();
  });
  driver_.addCommand("open", [](const std::string& argument) {
    if (argument.empty()) return std::string("open needs a URL");
    const bool web = argument.rfind("https://", 0) == 0 || argument.rfind("http://", 0) == 0;
    const bool taken = web ? platform::ui::Application::shared().deliverUserActivity(
                                 {platform::ui::UserActivity::browsingWeb, argument})
                           : platform::ui::Application::shared().deliverUrl(argument);
    return taken ? std::string() : std::string("the application did not take the link");
  });
  driver_.addCommand("background", [](const std::string&) {
    platform::ui::Application::shared().enterBackground();
    return std::string();
  });
  driver_.addCommand("foreground", [](const std::string&) {
    platform::ui::Application::shared().enterForeground();
    return std::string();
  });
  driver_.addCommand("time", [](const std::string& argument) {
    auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::RunLoop::main().clock());
    if (!clock) return std::string("time needs the manual clock (--script or --manual-clock)");
    const auto digit = [&](std::size_t at) {
      return argument[at] >= '0' && argument[at] <= '9' ? argument[at] - '0' : -100;
    };
    const int hour = argument.size() == 5 && argument[2] == ':' ? digit(0) * 10 + digit(1) : -1;
    const int minute = argument.size() == 5 ? digit(3) * 10 + digit(4) : -1;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::string("time needs HH:MM, from 00:00 to 23:59");
    const auto calendar = platform::Calendar::current();
    const auto set = calendar.dateBySettingHour(hour, minute, clock->wallNow());
    if (!set) return std::string("no such time today");
    clock->setWallTime(*set);
    return std::string();
  });
  driver_.addCommand("menu", [this](const std::string&) {
    auto container = window_ ? mainContainerOnScreen(*window_) : nullptr;
    if (!container) return std::string("no side menu on screen");
    // The menu would open behind what is presented in front: that is closed first.
    if (auto front = window_->topmostViewController(); front && front->presentingViewController())
      return platform::ui::InputDriver::inFront(*front, "the menu opens once it has gone", "then open the menu");
    // A screen that takes no touches (the shared device being set up) offers no menu either.
    if (const auto top = container->topViewController() ? container->topViewController()->viewIfLoaded() : nullptr;
        top && !top->isUserInteractionEnabled()) {
      const auto reason = menuButtonReason(*top);
      return "the menu does not open now: " + (reason.empty() ? std::string("its screen takes no touches") : reason);
    }
    container->anchorTopViewToRight(false);
    return std::string();
  });
}

bool ProgramDriver::execute(const std::string& line) { return driver_.execute(line); }

int ProgramDriver::run(std::istream& in, bool interactive) { return driver_.run(in, interactive ? "brenvold> " : ""); }

void ProgramDriver::runTerminal() {
  ProgramTerminal terminal(out_, "brenvold> ");
  terminal.setSecretStart([this](const std::string& typed) { return driver_.maskedTextStart(typed); });
  // A paste is shown only as far as the line's echo would show it.
  terminal.setPastedSecretStart(
      [this](const std::string& line, bool ended) { return driver_.echoMaskedStart(line, ended); });
  interrupted_ = [&terminal] { return terminal.interrupted(); };
  driver_.setInterrupted(interrupted_);
  // While no key comes: what fell due or arrived runs, and a screen it changed is shown. A burst of
  // changes (icons arriving one by one) is shown once, when the loop has had nothing to run for a
  // moment, or at the latest a while after the first of them.
  std::optional<platform::Clock::Monotonic> changedSince;
  platform::Clock::Monotonic lastRun{};
  const auto runLoop = [&] {
    auto& loop = platform::RunLoop::main();
    const bool ran = loop.runUntilIdle() > 0;
    const auto now = loop.clock()->now();
    if (ran) {
      lastRun = now;
      if (!changedSince) changedSince = now;
    }
    if (!changedSince || (now - lastRun < kQuietBeforeReprint && now - *changedSince < kLongestReprintDelay)) return;
    changedSince.reset();
    if (auto changed = driver_.screenIfChanged()) terminal.printAbove("-- the screen changed:\n" + *changed);
  };
  std::string line;
  for (;;) {
    const auto read = terminal.readLine(line, runLoop);
    if (read == platform::ui::InputDriver::LineRead::end) break;
    if (read != platform::ui::InputDriver::LineRead::line) {
      out_ << "! " << platform::ui::InputDriver::refusal(read) << "\n" << std::flush;
      continue;
    }
    const auto begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos || line[begin] == '#') continue;
    if (line.substr(begin, 4) == "quit" &&
        (begin + 4 == line.size() || line[begin + 4] == ' ' || line[begin + 4] == '\t'))
      break;
    // A typed password is not kept to be shown again, nor a line that failed while a password field
    // was on screen (the password typed with its field's name forgotten, or on a line of its own).
    const bool guarded = driver_.passwordFieldOnScreen();
    const bool remembered = !driver_.masksEcho(line) && terminal.remember(line);
    if (!execute(line) && guarded && remembered) terminal.forgetLast();
  }
  interrupted_ = nullptr;
  driver_.setInterrupted(nullptr);
}

int runProgram(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err,
               bool inputIsTerminal) {
  CoreDumps::apply(std::getenv(CoreDumps::kEnvironmentVariable));
  // A yes/no setting reads only as its words say: "false" is not taken for yes, nor for no.
  for (const char* flag : {CoreDumps::kEnvironmentVariable, "BRENVOLD_DEBUG"}) {
    if (auto refusal = platform::EnvironmentFlag::refusal(flag)) {
      err << "brenvold: " << *refusal << "\n";
      return 2;
    }
  }
  auto parsed = ProgramOptions::parse(arguments);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    err << "brenvold: " << *error << "\nTry \"brenvold --help\" for the options.\n";
    return 2;
  }
  auto options = std::get<ProgramOptions>(std::move(parsed));
  if (options.help) {
    out << ProgramOptions::usage();
    return 0;
  }
  if (options.version) {
    out << "brenvold "
        << platform::Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString").value_or("?") << "\n";
    return 0;
  }
  std::ifstream script;
  if (options.script) {
    std::error_code ec;
    if (std::filesystem::is_directory(*options.script, ec)) {
      err << "brenvold: cannot read " << options.script->string() << ": it is a folder, not a script\n";
      return 2;
    }
    script.open(*options.script);
    if (!script) {
      err << "brenvold: cannot read the script " << options.script->string() << "\n";
      return 2;
    }
  }
  // Piped commands are a script too.
  const bool interactive = !options.script && inputIsTerminal;
  if (!interactive) options.manualClock = true;
  options.dataHome = options.effectiveDataHome();
  std::string tightened;
  auto home = DataHome::open(*options.dataHome, &tightened);
  if (const auto* error = std::get_if<std::string>(&home)) {
    err << "brenvold: " << *error << "\n";
    return 1;
  }
  if (!tightened.empty()) err << tightened << "\n";
  std::optional<ProgramLog> log;
  try {
    log.emplace(*options.dataHome, options.verbose);
  } catch (const std::exception& error) {
    err << "brenvold: " << error.what() << "\n";
    return 1;
  }
  int status = 0;
  {
    ProgramDriver program(options, out);
    if (interactive) out << "Type \"help\" for the commands, \"quit\" or Ctrl-D to end.\n";
    program.launch();
    if (interactive) {
      program.runTerminal();
    } else {
      const int failed = program.run(options.script ? static_cast<std::istream&>(script) : in, false);
      status = failed == 0 ? 0 : 1;
    }
  }
  // Whichever way the process then ends: what is still owed (a save that failed) is written while
  // the data home is held, and what cannot be is told.
  for (const auto& unsaved : platform::UserDefaults::saveAllBeforeTheEnd()) {
    err << "brenvold: settings lost, not saved at the end: " << unsaved.message << "\n";
    status = 1;
  }
  return status;
}

}  // namespace brenvold

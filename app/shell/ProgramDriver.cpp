// SPDX-License-Identifier: Apache-2.0
#include "app/shell/ProgramDriver.h"

#include <chrono>
#include <fstream>

#include "app/catalog/ApplicationActionHandler.h"
#include "app/catalog/ComplianceScenes.h"
#include "app/components/InformationScenes.h"
#include "app/components/ShellNavigation.h"
#include "app/education/LessonProfileScenes.h"
#include "app/login/LoginScenes.h"
#include "app/login/WebLoginScenes.h"
#include "app/session/SessionPorts.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DataHome.h"
#include "app/shell/Application.h"
#include "app/shell/MainViewController.h"
#include "app/shell/ShortcutItemHelper.h"
#include "app/store/StoreScenes.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/web/WebView.h"

namespace brenvold {
namespace {


/// How long one command may wait for network answers.
constexpr platform::Seconds kNetworkPatience{30};

std::shared_ptr<MainViewController> mainContainerOnScreen(const platform::ui::Window& window) {
  auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(window.rootViewController());
  return navigation ? std::dynamic_pointer_cast<MainViewController>(navigation->topViewController()) : nullptr;
}

}  // namespace

const char* ProgramOptions::usage() {
  return "usage: brenvold [--server URL] [--device phone|tablet] [--data-home DIR] [--script FILE]\n"
         "               [--invitation-host HOST] [--app-store-lookup URL]\n";
}

std::variant<ProgramOptions, std::string> ProgramOptions::parse(const std::vector<std::string>& arguments) {
  ProgramOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const auto& name = arguments[i];
    if (name == "--help" || name == "-h") return std::string(usage());
    if (i + 1 >= arguments.size()) return name + " needs a value\n" + usage();
    const auto& value = arguments[++i];
    if (name == "--server") {
      options.serverUrl = value;
    } else if (name == "--device") {
      if (value == "phone") options.device = DeviceClass::phone;
      else if (value == "tablet") options.device = DeviceClass::tablet;
      else return "--device takes phone or tablet\n" + std::string(usage());
    } else if (name == "--data-home") {
      options.dataHome = value;
    } else if (name == "--script") {
      options.script = value;
    } else if (name == "--invitation-host") {
      options.invitationHost = value;
    } else if (name == "--app-store-lookup") {
      options.appStoreLookupUrl = value;
    } else {
      return "unknown option " + name + "\n" + usage();
    }
  }
  return options;
}

std::string ProgramDriver::help() {
  return "Commands (the screen is printed after each):\n"
         "  tap TITLE            tap a button, bar button, segment, switch or tappable label\n"
         "  type FIELD TEXT      type into a field (by identifier or placeholder); end TEXT with \\n for return\n"
         "  select N | S.I       pick row N, or item I of section S, of the first list\n"
         "  scroll DIRECTION     up, down, left or right\n"
         "  alert TITLE          choose an action of the alert on top\n"
         "  back                 go back in the navigation on screen\n"
         "  menu                 swipe the side menu open\n"
         "  screen               print the screen\n"
         "  expect TEXT          check that TEXT is on screen (a script run fails otherwise)\n"
         "  expect-not TEXT      check that TEXT is not on screen\n"
         "  wait SECONDS         let the application's time pass\n"
         "  push JSON            a push notification with this payload arrives\n"
         "  shortcut TYPE        the home-screen quick action TYPE is chosen\n"
         "  open URL             a link is opened (https links as universal links)\n"
         "  background           the application goes to the background\n"
         "  foreground           the application comes back to the front\n"
         "  help                 this list\n"
         "  quit                 end (as does the end of the input)\n";
}

ProgramDriver::ProgramDriver(ProgramOptions options, std::ostream& out, std::shared_ptr<AppEnvironment> environment)
    : options_(std::move(options)),
      environment_(environment ? std::move(environment) : std::make_shared<AppEnvironment>()),
      out_(out),
      driver_(out) {
  // The program's own clock, which `wait` moves, starting at the wall time.
  environment_->clock = std::make_shared<platform::ManualClock>(platform::Clock::system()->wallNow());
  environment_->device =
      options_.device == ProgramOptions::DeviceClass::tablet ? platform::DeviceInfo::tablet() : platform::DeviceInfo::phone();
  environment_->dataHome = options_.dataHome;
  // The login screen's way into the signed-in screens, and the catalogue's handler of actions.
  environment_->mainScreenFactory.set([](std::shared_ptr<ShortcutItemHelper> helper) {
    auto main = std::make_shared<MainViewController>();
    main->setShortcutItemHelper(std::move(helper));
    return main;
  });
  environment_->makeApplicationActionHandler.set([] { return std::make_shared<ApplicationActionHandler>(); });
  scope_.emplace(environment_);
  if (options_.serverUrl) {
    platform::UserDefaults::standard()->setObject(platform::PropertyList(*options_.serverUrl), "currentUrl");
  }
  // Web pages (single sign-on) are fetched for real, with the shared cookies.
  webSession_ = platform::URLSession::create({}, &platform::RunLoop::main());
  platform::web::WebView::setDefaultURLSession(webSession_);
  platform::ui::Application::setShared(std::make_shared<brenvold::Application>());
  registerLoginScenes();
  registerWebLoginScenes();
  registerInformationScenes();
  registerComplianceScenes();
  registerStoreScenes();
  registerLessonProfileScenes();
  delegate_ = std::make_shared<AppDelegate>();
  if (options_.invitationHost) delegate_->setInvitationHost(options_.invitationHost);
  if (options_.appStoreLookupUrl) delegate_->setAppStoreLookupUrl(options_.appStoreLookupUrl);
  driver_.setSettle(&ProgramDriver::settle);
  addCommands();
}

ProgramDriver::~ProgramDriver() {
  settle();
  platform::web::WebView::setDefaultURLSession(nullptr);
  webSession_->invalidateAndCancel();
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
  for (;;) {
    loop.runUntilIdle();
    if (!loop.runUntil([&] { return transport.activeLoadCount() == 0; }, kNetworkPatience)) return;
    if (loop.runUntilIdle() == 0 && transport.activeLoadCount() == 0) return;
  }
}

void ProgramDriver::addCommands() {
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
  driver_.addCommand("shortcut", [](const std::string& argument) {
    if (argument.empty()) return std::string("shortcut needs a type");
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
  driver_.addCommand("menu", [this](const std::string&) {
    auto container = window_ ? mainContainerOnScreen(*window_) : nullptr;
    if (!container) return std::string("no side menu on screen");
    container->anchorTopViewToRight(false);
    return std::string();
  });
}

bool ProgramDriver::execute(const std::string& line) { return driver_.execute(line); }

int ProgramDriver::run(std::istream& in, bool interactive) { return driver_.run(in, interactive ? "brenvold> " : ""); }

int runProgram(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err,
               bool inputIsTerminal) {
  auto parsed = ProgramOptions::parse(arguments);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    err << *error;
    return 2;
  }
  auto options = std::get<ProgramOptions>(std::move(parsed));
  std::ifstream script;
  if (options.script) {
    std::error_code ec;
    if (std::filesystem::is_directory(*options.script, ec)) {
      err << "cannot read " << options.script->string() << ": it is a folder, not a script\n";
      return 2;
    }
    script.open(*options.script);
    if (!script) {
      err << "cannot read " << options.script->string() << "\n";
      return 2;
    }
  }
  std::string tightened;
  auto home = DataHome::open(options.dataHome.value_or(DataHome::defaultPath()), &tightened);
  if (const auto* error = std::get_if<std::string>(&home)) {
    err << *error << "\n";
    return 2;
  }
  if (!tightened.empty()) err << tightened << "\n";
  const bool interactive = !options.script && inputIsTerminal;
  ProgramDriver program(options, out);
  if (interactive) out << "Type \"help\" for the commands, \"quit\" to end.\n";
  program.launch();
  const int failed = program.run(options.script ? static_cast<std::istream&>(script) : in, interactive);
  return failed == 0 || interactive ? 0 : 1;
}

}  // namespace brenvold

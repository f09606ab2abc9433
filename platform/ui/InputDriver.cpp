// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/InputDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>
#include <functional>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

std::string trim(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

/// The first visible view, in screen-text order, for which `visit` answers true.
std::shared_ptr<View> findView(const std::shared_ptr<View>& view, const std::function<bool(View&)>& visit) {
  if (!view->isVisible()) return nullptr;
  if (visit(*view)) return view;
  for (const auto& sub : std::vector(view->subviews())) {
    if (!view->showsInScreenText(*sub)) continue;
    if (auto found = findView(sub, visit)) return found;
  }
  return nullptr;
}

/// The innermost navigation controller on screen under `controller` that has a screen to go back
/// to: a navigation inside a pushed screen (a menu's content) goes back before the one around it.
std::shared_ptr<NavigationController> innermostNavigationWithHistory(const std::shared_ptr<ViewController>& controller) {
  for (const auto& child : controller->childViewControllers()) {
    auto view = child->viewIfLoaded();
    if (!view || !view->window() || !view->isVisible()) continue;
    if (auto found = innermostNavigationWithHistory(child)) return found;
  }
  // A hidden bar shows no back item (and takes no swipe back).
  auto nav = std::dynamic_pointer_cast<NavigationController>(controller);
  return nav && nav->viewControllers().size() >= 2 && !nav->isNavigationBarHidden() ? nav : nullptr;
}

}  // namespace

std::shared_ptr<View> InputDriver::topLayer(const Window& window) const {
  const auto& layers = window.subviews();
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    if ((*it)->isVisible()) return *it;
  }
  return nullptr;
}

void InputDriver::addCommand(std::string name, Command command) { commands_[std::move(name)] = std::move(command); }

std::string InputDriver::perform(const std::string& command, const std::string& argument) {
  if (auto own = commands_.find(command); own != commands_.end()) return own->second(argument);
  auto& loop = RunLoop::main();
  if (command == "wait") {
    char* end = nullptr;
    double seconds = std::strtod(argument.c_str(), &end);
    if (argument.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > kMaxWait) {
      return "wait needs a number of seconds from 0 to " + ScreenText::number(kMaxWait);
    }
    if (loop.clock()->isManual()) loop.advance(Seconds(seconds));
    else loop.runUntil([] { return false; }, Seconds(seconds));
    return {};
  }
  auto window = Application::shared().keyWindow();
  if (!window) return "no key window";
  if (command == "screen") return {};
  auto layer = topLayer(*window);
  // A tap outside a popover closes it: "back" plays that tap while a popover is in front.
  if (command == "back") {
    const auto top = window->topmostViewController();
    if (top && top->presentingViewController() && top->effectivePresentationStyle() == ModalPresentationStyle::popover) {
      if (auto sheet = std::dynamic_pointer_cast<AlertController>(top)) return sheet->tapOutside() ? "" : "the popover stays";
      top->dismiss(true);
      return {};
    }
  }

  if (command == "tap") {
    if (argument.empty()) return "tap needs a title";
    auto view = layer ? findView(layer, [&](View& v) { return v.matchesTitle(argument); }) : nullptr;
    if (!view) return "nothing titled " + argument;
    if (!view->tapTitle(argument)) return argument + " is not enabled";
    return {};
  }
  if (command == "type") {
    std::string field;
    std::string text;
    if (!argument.empty() && argument.front() == '"') {
      auto close = argument.find('"', 1);
      if (close == std::string::npos) return "unclosed quote";
      field = argument.substr(1, close - 1);
      text = trim(argument.substr(close + 1));
    } else {
      auto space = argument.find(' ');
      field = argument.substr(0, space);
      text = space == std::string::npos ? "" : argument.substr(space + 1);
    }
    bool pressReturn = text.size() >= 2 && text.compare(text.size() - 2, 2, "\\n") == 0;
    if (pressReturn) text.resize(text.size() - 2);
    auto view = layer ? findView(layer, [&](View& v) { return v.matchesField(field); }) : nullptr;
    if (!view) return "no field " + field;
    if (!view->enterText(text)) return "field " + field + " does not take this text";
    if (pressReturn) view->pressReturn();
    return {};
  }
  if (command == "select") {
    char* end = nullptr;
    long index = std::strtol(argument.c_str(), &end, 10);
    long item = 0;
    if (!argument.empty() && *end == '.') item = std::strtol(end + 1, &end, 10);
    if (argument.empty() || *end != '\0' || index < 1 || (argument.find('.') != std::string::npos && item < 1)) {
      return "select needs a number from 1, or SECTION.ITEM";
    }
    auto pick = [&](View& v) {
      return item > 0 ? v.selectIndexPath(static_cast<int>(index), static_cast<int>(item)) : v.selectIndex(static_cast<int>(index));
    };
    auto view = layer ? findView(layer, pick) : nullptr;
    return view ? "" : "nothing to select at " + argument;
  }
  if (command == "scroll") {
    static const std::vector<std::pair<std::string, ScrollDirection>> directions{
        {"up", ScrollDirection::up}, {"down", ScrollDirection::down},
        {"left", ScrollDirection::left}, {"right", ScrollDirection::right}};
    auto it = std::find_if(directions.begin(), directions.end(), [&](const auto& d) { return d.first == argument; });
    if (it == directions.end()) return "scroll needs up, down, left or right";
    auto view = layer ? findView(layer, [&](View& v) { return v.scroll(it->second); }) : nullptr;
    return view ? "" : "nothing scrolls " + argument;
  }
  if (command == "alert") {
    auto alert = std::dynamic_pointer_cast<AlertController>(window->topmostViewController());
    if (!alert) return "no alert on screen";
    return alert->chooseAction(argument) ? "" : "the alert has no enabled action " + argument;
  }
  if (command == "back") {
    auto top = window->topmostViewController();
    auto nav = top ? innermostNavigationWithHistory(top) : nullptr;
    if (!nav) return "nothing to go back to";
    nav->popViewController(true);
    return {};
  }
  return "unknown command " + command;
}

std::string InputDriver::screen() {
  auto window = Application::shared().keyWindow();
  if (!window) return {};
  window->layoutIfNeeded();
  std::string text = ScreenText::render(*window);
  // Windows above the key one (a banner) follow it.
  for (const auto& other : Window::visibleWindows()) {
    if (other == window || other->windowLevel() <= window->windowLevel()) continue;
    text += "== window level " + ScreenText::number(other->windowLevel()) + "\n" + ScreenText::render(*other);
  }
  return text;
}

bool InputDriver::execute(const std::string& line) {
  std::string command = trim(line);
  std::string argument;
  if (auto space = command.find(' '); space != std::string::npos) {
    argument = trim(command.substr(space + 1));
    command = command.substr(0, space);
  }
  out_ << "> " << trim(line) << "\n";
  // A check of the screen on show changes nothing, so the screen is not printed again.
  if (command == "expect" || command == "expect-not") {
    const bool shown = screen().find(argument) != std::string::npos;
    const bool wanted = command == "expect";
    if (argument.empty()) out_ << "! " << command << " needs a text\n";
    else if (shown != wanted) out_ << "! " << (wanted ? "not on screen: " : "on screen: ") << argument << "\n";
    out_.flush();
    return !argument.empty() && shown == wanted;
  }
  std::string error = perform(command, argument);
  RunLoop::main().runUntilIdle();
  if (settle_) settle_();
  if (!error.empty()) out_ << "! " << error << "\n";
  out_ << screen();
  out_.flush();
  return error.empty();
}

InputDriver::LineRead InputDriver::readLine(std::istream& in, std::string& line) {
  line.clear();
  const std::istream::sentry ready(in, /*noskipws=*/true);
  if (!ready) return LineRead::end;
  std::streambuf& buffer = *in.rdbuf();
  std::size_t length = 0;
  for (;; ++length) {
    const int byte = buffer.sbumpc();
    if (byte == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      if (length == 0) return LineRead::end;
      break;
    }
    if (byte == '\n') break;
    if (byte == '\0') {
      line.clear();
      return LineRead::notText;
    }
    if (length < kMaxCommandLine) line.push_back(static_cast<char>(byte));
    else if (length == kMaxCommandLine) std::string().swap(line);
  }
  return length > kMaxCommandLine ? LineRead::tooLong : LineRead::line;
}

int InputDriver::run(std::istream& in, const std::string& prompt) {
  int failed = 0;
  std::string line;
  for (;;) {
    if (!prompt.empty()) out_ << prompt << std::flush;
    const LineRead read = readLine(in, line);
    if (read == LineRead::end) break;
    if (read == LineRead::notText) {
      out_ << "! the input is not text (it holds a NUL byte): stopped\n" << std::flush;
      ++failed;
      break;
    }
    if (read == LineRead::tooLong) {
      out_ << "! command line longer than " << kMaxCommandLine << " bytes: skipped\n" << std::flush;
      ++failed;
      continue;
    }
    std::string command = trim(line);
    if (command.empty() || command.front() == '#') continue;
    if (command == "quit") break;
    if (!execute(command)) ++failed;
  }
  return failed;
}

}  // namespace platform::ui

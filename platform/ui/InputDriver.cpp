// SPDX-License-Identifier: Apache-2.0

#include "platform/ui/InputDriver.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>
#include <variant>
#include <vector>
#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/SystemScreen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

/// What separates the words of a command line (a Tab as a space); a line's end may hold a CR too.
constexpr std::string_view kBlanks = " \t\r";

std::string_view trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

std::string trim(const std::string& text) { return std::string(trimmed(text)); }

/// A command line as the driver reads it, also one typed so far: the command from the first
/// non-blank to the next blank, the argument from the next non-blank on, at `argumentAt`.
struct CommandLine {
  std::string_view command;
  std::string_view argument;
  std::size_t argumentAt = 0;
};

CommandLine splitCommand(std::string_view line) {
  CommandLine split{.argumentAt = line.size()};
  const auto begin = line.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return split;
  const auto end = std::min(line.find_first_of(kBlanks, begin), line.size());
  split.command = line.substr(begin, end - begin);
  split.argumentAt = std::min(line.find_first_not_of(kBlanks, end), line.size());
  split.argument = line.substr(split.argumentAt);
  return split;
}

/// The commands the driver runs itself (`quit` ends the input before it).
constexpr std::string_view kBuiltInCommands[] = {"tap",  "type",   "select", "delete", "scroll",     "drag", "alert",
                                                 "back", "screen", "wait",   "expect", "expect-not", "quit"};

/// `word` with its ASCII capitals made small.
std::string lowered(std::string_view word) {
  std::string lower(word);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

/// Whether `word` is `target` (in lower case) in any case, or it with one slip: a letter left out,
/// added or changed, or two neighbours swapped.
bool withinOneSlip(std::string_view word, std::string_view target) {
  if (word.size() + 1 < target.size() || word.size() > target.size() + 1) return false;
  const std::string lower = lowered(word);
  const std::string_view typed(lower);
  const auto mismatch = std::mismatch(typed.begin(), typed.end(), target.begin(), target.end());
  const auto at = static_cast<std::size_t>(mismatch.first - typed.begin());
  // The rests after the slip match: from `skipTyped` on in the word, from `skipTarget` on in the target.
  const auto restsMatch = [&](std::size_t skipTyped, std::size_t skipTarget) {
    return typed.substr(std::min(at + skipTyped, typed.size())) ==
           target.substr(std::min(at + skipTarget, target.size()));
  };
  const bool swapped = at + 1 < typed.size() && at + 1 < target.size() && typed[at] == target[at + 1] &&
                       typed[at + 1] == target[at] && restsMatch(2, 2);
  return restsMatch(0, 0) || restsMatch(1, 1) || restsMatch(1, 0) || restsMatch(0, 1) || swapped;
}

/// A list position as typed, "N" or "SECTION.ITEM", each from 1; `item` is 0 for "N".
struct TypedPosition {
  int first = 0;
  int item = 0;
};

/// `text` as a position (SECTION.ITEM only when `itemRequired`), or why it is none: `usage` for a
/// text of another form, a range error for a number no list position reaches.
std::variant<TypedPosition, std::string> readPosition(const std::string& text, bool itemRequired,
                                                      const std::string& usage) {
  const auto dot = text.find('.');
  if (dot == std::string::npos && itemRequired) return usage;
  const std::string_view whole(text);
  const std::string_view parts[] = {whole.substr(0, dot), dot == std::string::npos ? "" : whole.substr(dot + 1)};
  const std::size_t count = dot == std::string::npos ? 1 : 2;
  int values[2] = {};
  for (std::size_t i = 0; i < count; ++i) {
    const auto part = parts[i];
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return usage;
    if (std::from_chars(part.data(), part.data() + part.size(), values[i]).ec == std::errc::result_out_of_range) {
      return std::string(part) + " is out of range: list positions run from 1 to " +
             std::to_string(std::numeric_limits<int>::max());
    }
    if (values[i] < 1) return usage;
  }
  return TypedPosition{values[0], values[1]};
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

/// The field called `name` on screen, also one standing in a navigation bar: the bar's items and
/// title view are no subviews of the bar.
std::shared_ptr<View> findField(const std::shared_ptr<View>& layer, const TitleMatch& name) {
  const auto isField = [&](View& v) { return v.matchesField(name); };
  std::shared_ptr<View> inBar;
  auto found = findView(layer, [&](View& v) {
    if (isField(v)) return true;
    auto* bar = dynamic_cast<NavigationBar*>(&v);
    auto top = bar ? bar->topItem() : nullptr;
    if (!top) return false;
    std::vector<std::shared_ptr<View>> views{top->titleView()};
    for (const auto* items : {&top->leftBarButtonItems(), &top->rightBarButtonItems()}) {
      for (const auto& item : *items) views.push_back(item->customView());
    }
    for (const auto& view : views) {
      if (!view) continue;
      inBar = findView(view, isField);
      if (inBar) return true;
    }
    return false;
  });
  return inBar ? inBar : found;
}

/// The parts of "type FIELD TEXT", also of one typed so far: FIELD is quoted when it has blanks; TEXT
/// ending in \n presses return.
struct TypeArgument {
  std::string_view fieldToken;  // as written
  /// With its quote not closed, all that follows the quote.
  std::string_view field;
  bool quoted = false;
  bool quoteOpen = false;
  /// Where TEXT begins in the argument: after FIELD's closing quote (and a blank after it), or after
  /// the blank that ends FIELD. npos while nothing follows FIELD.
  std::size_t textAt = std::string_view::npos;
  /// What goes into the field: after a quoted FIELD, without the blanks before it.
  std::string_view text;
  bool pressReturn = false;
};

TypeArgument parseType(std::string_view argument) {
  TypeArgument typed;
  std::size_t end = 0;  // of FIELD as written
  if (!argument.empty() && argument.front() == '"') {
    typed.quoted = true;
    const auto close = argument.find('"', 1);
    typed.quoteOpen = close == std::string_view::npos;
    end = typed.quoteOpen ? argument.size() : close + 1;
    typed.field = argument.substr(1, end - (typed.quoteOpen ? 1 : 2));
    if (end < argument.size()) {
      typed.textAt = kBlanks.find(argument[end]) == std::string_view::npos ? end : end + 1;
      typed.text = argument.substr(end);
      typed.text.remove_prefix(std::min(typed.text.find_first_not_of(kBlanks), typed.text.size()));
    }
  } else {
    end = std::min(argument.find_first_of(kBlanks), argument.size());
    typed.field = argument.substr(0, end);
    if (end < argument.size()) {
      typed.textAt = end + 1;
      typed.text = argument.substr(typed.textAt);
    }
  }
  typed.fieldToken = argument.substr(0, end);
  typed.pressReturn = typed.text.size() >= 2 && typed.text.substr(typed.text.size() - 2) == "\\n";
  if (typed.pressReturn) typed.text.remove_suffix(2);
  return typed;
}

bool isCell(const View& view) {
  return dynamic_cast<const TableViewCell*>(&view) != nullptr ||
         dynamic_cast<const CollectionViewCell*>(&view) != nullptr;
}

/// The field called `name` on screen: as typed, else without regard to case.
std::shared_ptr<View> findField(const std::shared_ptr<View>& layer, const std::string& name) {
  if (auto field = findField(layer, TitleMatch(name))) return field;
  return findField(layer, TitleMatch(name, true));
}

/// The first visible label under `view` with a text, or the one with text `text`.
std::shared_ptr<Label> labelIn(const std::shared_ptr<View>& view, const TitleMatch* text = nullptr) {
  const auto fits = [&](const std::shared_ptr<Label>& label) {
    return label && label->isVisible() && label->text() && !label->text()->empty() &&
           (!text || text->matches(*label->text()));
  };
  // A row's built-in labels show in the row's own line.
  if (auto row = std::dynamic_pointer_cast<TableViewCell>(view)) {
    for (const auto& label : {row->textLabel(), row->detailTextLabel()}) {
      if (fits(label)) return label;
    }
  }
  auto found = findView(view, [&](View& v) {
    auto* label = dynamic_cast<Label*>(&v);
    return label && label->text() && !label->text()->empty() && (!text || text->matches(*label->text()));
  });
  return std::static_pointer_cast<Label>(found);
}

/// What `title` can mean on screen, in screen order: the controls of that title (buttons, bar items,
/// segments, switches, tappable labels) and the table and collection cells labelled so that hold
/// no such control (the innermost when cells nest).
void collectTargets(const std::shared_ptr<View>& view, const TitleMatch& title,
                    std::vector<std::shared_ptr<View>>& out) {
  if (!view->isVisible()) return;
  if (view->matchesTitle(title)) {
    out.push_back(view);
    return;
  }
  const auto before = out.size();
  for (const auto& sub : std::vector(view->subviews())) {
    if (view->showsInScreenText(*sub)) collectTargets(sub, title, out);
  }
  if (out.size() == before && isCell(*view) && labelIn(view, &title)) out.push_back(view);
}

/// Why the tap on `target`, which answers to `title`, did nothing.
std::string whyNoTap(const std::shared_ptr<View>& target, const TitleMatch& title) {
  const bool busy = HttpTransport::shared().activeLoadCount() > 0;
  const std::string& name = title.text();
  if (!target->isEnabledForTitle(title)) {
    if (auto reason = target->disabledReasonForTitle(title); !reason.empty()) return name + " is disabled: " + reason;
    return name + " is disabled: " +
           (busy ? std::string("the screen waits for the server; try again when it has answered")
                 : std::string(
                       "the screen does not offer it now (a field it needs may be empty, or it is not allowed here)"));
  }
  const std::string waiting = busy ? " while the screen waits for the server" : "";
  for (auto v = target; v; v = v->superview()) {
    if (v->isUserInteractionEnabled()) continue;
    if (v == target) return name + " does not take a tap now: it takes no touches" + waiting;
    const std::string around =
        v->viewController()
            ? std::string("its screen")
            : "the " + v->kind() + (v->accessibilityIdentifier().empty() ? "" : " #" + v->accessibilityIdentifier()) +
                  " around it";
    return name + " does not take a tap now: " + around + " takes no touches" + waiting;
  }
  if (isCell(*target)) return name + " does not take a tap now: its list does not let it be chosen" + waiting;
  return name + " does not take a tap now: it has no action here" + waiting;
}

template <typename List>
std::shared_ptr<List> enclosing(const View& view) {
  for (auto v = view.superview(); v; v = v->superview()) {
    if (auto list = std::dynamic_pointer_cast<List>(v)) return list;
  }
  return nullptr;
}

/// Taps the row or item `cell` shows, as the user's touch would.
bool tapCell(const std::shared_ptr<View>& cell) {
  if (auto row = std::dynamic_pointer_cast<TableViewCell>(cell)) {
    auto table = enclosing<TableView>(*row);
    auto path = table ? table->indexPathForCell(*row) : std::nullopt;
    return path && table->isUserInteractionEnabled() && table->tapRow(*path);
  }
  if (auto item = std::dynamic_pointer_cast<CollectionViewCell>(cell)) {
    auto collection = enclosing<CollectionView>(*item);
    auto path = collection ? collection->indexPathForCell(*item) : std::nullopt;
    return path && collection->isUserInteractionEnabled() && collection->tapItem(*path);
  }
  return false;
}

/// One line naming `view` for a list of choices: its screen line and the cells it sits in.
std::string describe(const std::shared_ptr<View>& view) {
  std::string text = view->kind();
  if (!view->accessibilityIdentifier().empty()) text += " #" + view->accessibilityIdentifier();
  if (auto details = view->screenText(); !details.empty()) text += " " + details;
  bool named = false;
  if (isCell(*view)) {
    if (auto label = labelIn(view)) text += " " + ScreenText::quote(*label->text());
    named = true;
  }
  for (auto v = view->superview(); v; v = v->superview()) {
    if (!isCell(*v)) continue;
    text += " in " + v->kind() + " " + v->screenText();
    // The innermost cell is named by its label; the ones around it by their place.
    if (!named) {
      if (auto label = labelIn(v)) text += " " + ScreenText::quote(*label->text());
      named = true;
    }
  }
  return text;
}

/// The innermost navigation controller on screen under `controller` that has a screen to go back
/// to: a navigation inside a pushed screen (a menu's content) goes back before the one around it.
std::shared_ptr<NavigationController> innermostNavigationWithHistory(
    const std::shared_ptr<ViewController>& controller) {
  for (const auto& child : controller->childViewControllers()) {
    auto view = child->viewIfLoaded();
    // A covered screen (beside an open drawer) is not gone back in.
    const auto around = view ? view->superview() : nullptr;
    if (!view || !view->window() || !view->isVisible() || (around && !around->showsInScreenText(*view))) continue;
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
    if (loop.clock()->isManual())
      loop.advance(Seconds(seconds));
    else if (loop.runUntil([this] { return interrupted_ && interrupted_(); }, Seconds(seconds)))
      return "interrupted";
    return {};
  }
  auto window = Application::shared().keyWindow();
  if (!window) return "no key window";
  if (command == "screen") return {};
  // The views taken are the ones the screen shows: laid out as for the screen, so that a list drawn
  // anew since (a row given other apps) holds the cells it shows.
  window->layoutIfNeeded();
  auto layer = topLayer(*window);
  // A tap outside a popover closes it: "back" plays that tap while a popover is in front.
  if (command == "back") {
    const auto top = window->topmostViewController();
    if (top && top->presentingViewController() &&
        top->effectivePresentationStyle() == ModalPresentationStyle::popover) {
      if (auto sheet = std::dynamic_pointer_cast<AlertController>(top))
        return sheet->tapOutside() ? "" : "the popover stays";
      top->dismiss(true);
      return {};
    }
  }

  if (command == "tap") {
    if (argument.empty()) return "tap needs a title";
    // "TITLE #N" picks the N-th of several controls of that title.
    std::string title = argument;
    std::size_t pick = 0;
    if (auto hash = argument.rfind(" #"); hash != std::string::npos && hash + 2 < argument.size() &&
                                          argument.find_first_not_of("0123456789", hash + 2) == std::string::npos) {
      pick = std::strtoul(argument.c_str() + hash + 2, nullptr, 10);
      title = trim(argument.substr(0, hash));
      if (pick == 0) return "the matches count from #1";
    }
    // As typed, else without regard to case.
    TitleMatch match(title);
    std::vector<std::shared_ptr<View>> targets;
    if (layer) collectTargets(layer, match, targets);
    if (layer && targets.empty()) {
      match = TitleMatch(title, true);
      collectTargets(layer, match, targets);
    }
    named_ = !targets.empty();
    if (targets.empty()) {
      if (std::dynamic_pointer_cast<AlertController>(window->topmostViewController())) {
        return "nothing titled " + title + " on the alert in front (answer it with \"alert TITLE\")";
      }
      return "nothing titled " + title + " (\"help\" says what tap finds)";
    }
    if (pick > targets.size()) {
      return title + " #" + std::to_string(pick) + ": only " + std::to_string(targets.size()) + " on screen";
    }
    if (pick == 0 && targets.size() > 1) {
      std::string list = title + " is on screen " + std::to_string(targets.size()) + " times; say which:";
      for (std::size_t i = 0; i < targets.size(); ++i) {
        list += "\n    tap " + title + " #" + std::to_string(i + 1) + "    " + describe(targets[i]);
      }
      return list;
    }
    const auto& target = targets[pick == 0 ? 0 : pick - 1];
    const bool tapped = isCell(*target) ? tapCell(target) : target->tapTitle(match);
    return tapped ? std::string() : whyNoTap(target, match);
  }
  if (command == "type") {
    const auto typed = parseType(argument);
    if (typed.quoteOpen) return "unclosed quote";
    const std::string field(typed.field);
    auto view = layer ? findField(layer, field) : nullptr;
    named_ = view != nullptr;
    if (!view) {
      // A password typed into the name of a field (its closing quote put after it) is not shown.
      const auto masked = maskedStart(argument, Masks::typedText);
      const std::string name = masked == 0u ? std::string("********")
                               : masked && *masked < typed.fieldToken.size()
                                   ? std::string(trimmed(argument.substr(1, *masked - 1))) + " ********"
                                   : field;
      return "no field " + name + " on screen (a field is named by its #name or its placeholder)";
    }
    if (!view->enterText(std::string(typed.text))) return "field " + field + " does not take this text";
    if (typed.pressReturn) view->pressReturn();
    return {};
  }
  if (command == "select") {
    const auto read = readPosition(argument, false, "select needs a number from 1, or SECTION.ITEM");
    if (const auto* refusal = std::get_if<std::string>(&read)) return *refusal;
    const auto position = std::get<TypedPosition>(read);
    auto pick = [&](View& v) {
      return position.item > 0 ? v.selectIndexPath(position.first, position.item) : v.selectIndex(position.first);
    };
    auto view = layer ? findView(layer, pick) : nullptr;
    return view ? "" : "nothing to select at " + argument;
  }
  if (command == "delete") {
    const auto read = readPosition(argument, true, "delete needs SECTION.ITEM, both from 1");
    if (const auto* refusal = std::get_if<std::string>(&read)) return *refusal;
    const auto position = std::get<TypedPosition>(read);
    auto view =
        layer ? findView(layer, [&](View& v) { return v.deleteIndexPath(position.first, position.item); }) : nullptr;
    return view ? "" : "nothing to delete at " + argument;
  }
  if (command == "scroll") {
    static const std::vector<std::pair<std::string, ScrollDirection>> directions{{"up", ScrollDirection::up},
                                                                                 {"down", ScrollDirection::down},
                                                                                 {"left", ScrollDirection::left},
                                                                                 {"right", ScrollDirection::right}};
    auto it = std::find_if(directions.begin(), directions.end(), [&](const auto& d) { return d.first == argument; });
    if (it == directions.end()) return "scroll needs up, down, left or right";
    auto view = layer ? findView(layer, [&](View& v) { return v.scroll(it->second); }) : nullptr;
    return view ? "" : "nothing scrolls " + argument;
  }
  if (command == "drag") {
    const auto space = argument.find(' ');
    const std::string name = argument.substr(0, space);
    char* end = nullptr;
    const std::string amount = space == std::string::npos ? "" : trim(argument.substr(space + 1));
    const double dy = std::strtod(amount.c_str(), &end);
    if (name.empty() || amount.empty() || *end != '\0' || !std::isfinite(dy)) return "drag needs a name and a distance";
    std::shared_ptr<GestureRecognizer> pan;
    auto view = layer ? findView(layer,
                                 [&](View& v) {
                                   if (v.accessibilityIdentifier() != name) return false;
                                   for (const auto& g : v.gestureRecognizers()) {
                                     if (g->kind() == GestureRecognizer::Kind::pan && g->isEnabled()) pan = g;
                                   }
                                   return pan != nullptr;
                                 })
                      : nullptr;
    if (!view) return "nothing named " + name + " to drag";
    pan->setTranslation({0, 0}, nullptr);
    if (!pan->recognize(GestureRecognizer::State::began)) return name + " does not move";
    pan->setTranslation({0, dy}, nullptr);
    pan->recognize(GestureRecognizer::State::changed);
    pan->recognize(GestureRecognizer::State::ended);
    return {};
  }
  if (command == "alert") {
    auto alert = std::dynamic_pointer_cast<AlertController>(window->topmostViewController());
    if (!alert) return "no alert on screen";
    const bool chosen = alert->chooseAction(argument) || alert->chooseAction(TitleMatch(argument, true));
    return chosen ? "" : "the alert has no enabled action " + argument;
  }
  if (command == "back") {
    auto top = window->topmostViewController();
    auto nav = top ? innermostNavigationWithHistory(top) : nullptr;
    if (!nav) {
      // A screen may carry its own way back.
      for (const char* title : {"Back", "<"}) {
        auto button = layer ? findView(layer, [&](View& v) { return v.matchesTitle(title); }) : nullptr;
        if (button) return button->tapTitle(title) ? "" : "the Back button is disabled now";
      }
      if (top && top->presentingViewController())
        return inFront(*top, "going back works once it has gone", "then go back");
      return "nothing to go back to";
    }
    nav->popViewController(true);
    return {};
  }
  return unknownCommand(command);
}

std::string InputDriver::unknownCommand(const std::string& command) const {
  return "unknown command " + command + " (" + hintFor(command).value_or("\"help\" lists the commands") + ")";
}

std::optional<std::string> InputDriver::hintFor(const std::string& word) const {
  const std::string lower = lowered(word);
  if (lower == "exit" || lower == "q" || lower == "bye") return "\"quit\" or Ctrl-D ends the program";
  if (lower != word && runsCommand(lower)) return "commands are written in small letters: \"" + lower + "\"";
  return std::nullopt;
}

bool InputDriver::runsCommand(std::string_view word) const {
  return commands_.count(std::string(word)) > 0 ||
         std::find(std::begin(kBuiltInCommands), std::end(kBuiltInCommands), word) != std::end(kBuiltInCommands);
}

bool InputDriver::startsCommand(std::string_view word) const {
  const std::string lower = lowered(word);
  const auto starts = [&](std::string_view name) { return name.substr(0, lower.size()) == lower; };
  if (hintFor(std::string(word))) return true;  // answered with a hint, not a password
  for (const auto& [name, command] : commands_)
    if (starts(name)) return true;
  return std::any_of(std::begin(kBuiltInCommands), std::end(kBuiltInCommands), starts);
}

bool InputDriver::passwordFieldOnScreen() const {
  const auto window = Application::shared().keyWindow();
  const auto layer = window ? topLayer(*window) : nullptr;
  return layer && findView(layer, [](View& view) {
                    const auto* field = dynamic_cast<const TextField*>(&view);
                    return field && field->isSecureTextEntry();
                  }) != nullptr;
}

std::string InputDriver::inFront(const ViewController& front, const std::string& once, const std::string& then) {
  const auto named = [](const std::optional<std::string>& text) { return text && !text->empty(); };
  if (const auto* alert = dynamic_cast<const AlertController*>(&front)) {
    const auto& shown = named(alert->title()) ? alert->title() : alert->message();
    const std::string name = "the alert" + (named(shown) ? " " + ScreenText::quote(*shown) : std::string());
    if (alert->actions().empty()) return name + " is in front: " + once;
    std::string answers;
    for (const auto& action : alert->actions()) {
      if (action->title()) answers += (answers.empty() ? "" : ", ") + *action->title();
    }
    return name + " is in front: answer it first (alert " + answers + ")";
  }
  auto shown = &front;
  if (const auto* navigation = dynamic_cast<const NavigationController*>(&front);
      navigation && navigation->topViewController()) {
    shown = navigation->topViewController().get();
  }
  return (named(shown->title()) ? ScreenText::quote(*shown->title()) : std::string("a sheet")) +
         " is in front: close it first, " + then;
}

InputDriver::Masks InputDriver::masksOf(std::string_view command) const {
  const bool own = commands_.count(std::string(command)) > 0;
  if (command == "type") return own ? Masks::nothing : Masks::typedText;
  // A password typed after its field's name with the wrong command word ("tap Password x").
  if (command == "tap") return own ? Masks::nothing : Masks::passwordFields;
  if (own || std::find(std::begin(kBuiltInCommands), std::end(kBuiltInCommands), command) != std::end(kBuiltInCommands))
    return Masks::nothing;
  // A word that runs no command: a `type` misspelt or in capitals types a password all the same; after
  // any other word, a password field's name still says that a password follows.
  return withinOneSlip(command, "type") ? Masks::typedText : Masks::passwordFields;
}

InputDriver::MaskedLine InputDriver::readMasked(std::string_view line) const {
  const auto split = splitCommand(line);
  const auto command = split.command;
  // The reading with the argument from `glue` on in the command word (its end: none glued).
  const auto reading = [&](std::size_t glue, Masks masks) {
    MaskedLine read{.word = command.substr(0, glue), .glued = glue < command.size(), .masks = masks};
    read.argumentAt = read.glued ? line.find_first_not_of(kBlanks) + glue : split.argumentAt;
    read.argument = line.substr(read.argumentAt);
    if (masks != Masks::nothing) read.masked = maskedStart(read.argument, masks);
    return read;
  };
  MaskedLine best = reading(command.size(), masksOf(command));
  if (best.masks == Masks::nothing || best.masked) return best;
  // A word that runs no command and masks nothing: a field's name may be glued to it. A word that
  // starts with `type` (in any case) is read only so; else a start one slip from `type` before a
  // capital or a quote ("tpyePassword", not "tapes").
  std::vector<std::pair<std::size_t, Masks>> glues;
  const bool startsWithType = TitleMatch("type", true).matches(command.substr(0, 4));
  for (std::size_t glue = 3; glue <= 5 && glue < command.size(); ++glue) {
    const char next = command[glue];
    if (startsWithType
            ? glue == 4
            : (next == '"' || (next >= 'A' && next <= 'Z')) && withinOneSlip(command.substr(0, glue), "type"))
      glues.emplace_back(glue, Masks::typedText);
  }
  const auto window = Application::shared().keyWindow();
  if (const auto layer = window ? topLayer(*window) : nullptr) {
    findView(layer, [&](View& view) {
      const auto* field = dynamic_cast<const TextField*>(&view);
      if (!field || !field->isSecureTextEntry()) return false;
      for (const auto& name : {field->accessibilityIdentifier(), field->placeholder().value_or("")}) {
        if (!name.empty() && name.size() <= command.size() &&
            TitleMatch(std::string(command.substr(command.size() - name.size())), true).matches(name))
          glues.emplace_back(command.size() - name.size(), Masks::passwordFields);
      }
      return false;
    });
  }
  for (const auto& [glue, masks] : glues) {
    const auto read = reading(glue, masks);
    if (read.masked && (!best.masked || read.argumentAt + *read.masked < best.argumentAt + *best.masked)) best = read;
  }
  // A lone word that no command starts with while a password field is on screen: the password on a
  // line of its own (its field's name forgotten, or typed on the line before).
  const bool typeGlued =
      std::any_of(glues.begin(), glues.end(), [](const auto& glue) { return glue.second == Masks::typedText; });
  if (!best.masked && !typeGlued && split.argument.empty() && !startsCommand(command) && passwordFieldOnScreen()) {
    const auto wordAt = line.find_first_not_of(kBlanks);
    best = MaskedLine{.word = command.substr(0, 0),
                      .argument = line.substr(wordAt),
                      .argumentAt = wordAt,
                      .glued = true,
                      .masks = Masks::passwordFields,
                      .masked = 0};
  }
  return best;
}

std::string InputDriver::echoOf(std::string_view line) const {
  const auto read = readMasked(line);
  if (read.masks == Masks::nothing) return std::string(line);
  // What goes into a password field is not shown, nor what no field on screen takes: a password
  // typed a step early, or with the field's name mistyped. Nor is an argument whose quote is open.
  if (read.masks == Masks::typedText && parseType(read.argument).quoteOpen) return std::string(read.word) + " ********";
  if (!read.masked || *read.masked >= read.argument.size()) return std::string(line);
  const std::string shown = trim(std::string(read.word) + (read.glued ? "" : " ") +
                                 std::string(trimmed(read.argument.substr(0, *read.masked))));
  return (shown.empty() ? std::string() : shown + " ") + "********" +
         (parseType(read.argument).pressReturn ? "\\n" : "");
}

std::optional<std::size_t> InputDriver::maskedStart(std::string_view argument, Masks masks) const {
  const auto typed = parseType(argument);
  const auto window = Application::shared().keyWindow();
  const auto layer = window ? topLayer(*window) : nullptr;
  const auto fieldNamed = [&](const TitleMatch& name) { return layer ? findField(layer, name) : nullptr; };
  const auto named = [&](std::string_view name) { return layer ? findField(layer, std::string(name)) : nullptr; };
  const bool absentFieldsMask = masks == Masks::typedText;
  // Whether the text for `view` (none: a field not on screen) is masked.
  const auto masksTextOf = [&](const std::shared_ptr<View>& view) {
    const auto* field = dynamic_cast<const TextField*>(view.get());
    return view ? field && field->isSecureTextEntry() : absentFieldsMask;
  };
  // A quoted FIELD may have blanks in it. Unless it names a field on screen, what follows a blank
  // in it is taken for a password after a quote left open (or closed after it) where the name up
  // to the blank is a password field's, or no field's name on screen starts so. Typed so far or
  // whole, a line is masked alike.
  if (typed.quoted && (typed.quoteOpen || !named(typed.field))) {
    for (auto blank = typed.field.find_first_of(kBlanks); blank != std::string_view::npos;
         blank = typed.field.find_first_of(kBlanks, blank + 1)) {
      const auto view = named(typed.field.substr(0, blank));
      if ((view && masksTextOf(view)) ||
          (absentFieldsMask && !fieldNamed(TitleMatch::start(std::string(typed.field.substr(0, blank + 1)))))) {
        return 1 + blank + 1;
      }
    }
  }
  // `type X` alone while a password field is on screen, X no field's name nor the start of one: the
  // password with its field's name forgotten.
  if (absentFieldsMask && !typed.quoted && trimmed(typed.text).empty() && !typed.field.empty() &&
      !fieldNamed(TitleMatch::start(std::string(typed.field))) && passwordFieldOnScreen())
    return 0;
  if (typed.quoteOpen || typed.textAt == std::string_view::npos || !masksTextOf(named(typed.field))) return {};
  return typed.textAt;
}

std::optional<std::size_t> InputDriver::maskedTextStart(const std::string& line) const {
  const auto read = readMasked(line);
  if (!read.masked) return {};
  return read.argumentAt + *read.masked;
}

std::string InputDriver::screen() const {
  auto window = Application::shared().keyWindow();
  if (!window) return {};
  // Layout is a task of the loop, as the platform's layout pass at the end of a loop turn.
  RunLoop::main().runAsTask([&] { window->layoutIfNeeded(); });
  std::string text = ScreenText::render(*window);
  // Windows above the key one (a banner) follow it.
  for (const auto& other : Window::visibleWindows()) {
    if (other == window || other->windowLevel() <= window->windowLevel()) continue;
    text += "== window level " + ScreenText::number(other->windowLevel()) + "\n" + ScreenText::render(*other);
  }
  return system_ ? text + ScreenText::escapeControls(system_->lines()) : text;
}

std::optional<std::size_t> InputDriver::echoMaskedStart(const std::string& line, bool ended) const {
  const auto read = readMasked(line);
  if (read.masked) return read.argumentAt + *read.masked;
  if (read.masks == Masks::typedText && parseType(read.argument).quoteOpen) return read.argumentAt;
  // As `execute` masks a failed line (it fails for certain: its word runs no command), once that word
  // is whole.
  const auto split = splitCommand(line);
  if (split.command.empty() || runsCommand(split.command) || hintFor(std::string(split.command)) ||
      !passwordFieldOnScreen())
    return {};
  const auto wordAt = static_cast<std::size_t>(split.command.data() - line.data());
  if (!ended && wordAt + split.command.size() == line.size()) return {};
  return wordAt;
}

bool InputDriver::masksEcho(const std::string& line) const {
  const auto command = trimmed(line);
  return echoOf(command) != command;
}

namespace {

/// `text` with the first `secret` in it (when there is one) as "********".
std::string withoutSecret(std::string text, std::string_view secret) {
  if (secret.empty()) return text;
  if (const auto at = text.find(secret); at != std::string::npos) text.replace(at, secret.size(), "********");
  return text;
}

}  // namespace

bool InputDriver::execute(const std::string& line) {
  const auto split = splitCommand(trimmed(line));
  const std::string command(split.command), argument(split.argument);
  std::string echo = echoOf(trimmed(line));
  const bool check = command == "expect" || command == "expect-not";
  // While a password field is on screen, a line that cannot run may hold the password: its echo waits
  // for the outcome, and a failure shows it masked. Not for the commands that print as they run.
  const bool guarded = !check && command != "help" && command != "wait" && passwordFieldOnScreen();
  // The masked text, to be kept out of the failure's reason too.
  std::string secret;
  if (const auto start = maskedTextStart(std::string(trimmed(line)))) {
    secret = trim(std::string(trimmed(line).substr(*start)));
    if (secret.size() >= 2 && secret.ends_with("\\n")) secret.resize(secret.size() - 2);
  }
  if (!guarded) out_ << "> " << ScreenText::escapeControls(echo) << "\n";
  // A check of the screen on show changes nothing, so the screen is not printed again.
  if (check) {
    const bool shown = screen().find(argument) != std::string::npos;
    const bool wanted = command == "expect";
    if (argument.empty())
      out_ << "! " << command << " needs a text\n";
    else if (shown != wanted)
      out_ << "! " << (wanted ? "not on screen: " : "on screen: ") << ScreenText::escapeControls(argument) << "\n";
    out_.flush();
    return !argument.empty() && shown == wanted;
  }
  if (system_) system_->userActs();
  // The loop hands the input over as one of its tasks, as the platform delivers a user's event.
  std::string error;
  named_ = false;
  RunLoop::main().runAsTask([&] { error = perform(command, argument); });
  RunLoop::main().runUntilIdle();
  if (settle_) settle_();
  // A line whose word is no command (nor a known slip of one) may be the password itself.
  if (guarded && !error.empty() && !named_ && echo == trimmed(line) && !runsCommand(command) && !hintFor(command)) {
    echo = "********";
    error = unknownCommand("********");
  }
  error = withoutSecret(error, secret);
  if (guarded) out_ << "> " << ScreenText::escapeControls(echo) << "\n";
  if (error.empty()) {
    lastScreen_ = screen();
    out_ << lastScreen_;
  } else if (auto changed = screenIfChanged()) {
    // The reason comes last, where the eye is, not above a whole screen.
    out_ << *changed << "! " << ScreenText::escapeControls(error) << "\n";
  } else {
    // Nothing changed: the screen shown before stands.
    out_ << "! " << ScreenText::escapeControls(error) << "\n";
  }
  out_.flush();
  return error.empty();
}

std::optional<std::string> InputDriver::screenIfChanged() {
  std::string now = screen();
  if (now == lastScreen_) return std::nullopt;
  lastScreen_ = now;
  return now;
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
    if (length < kMaxCommandLine)
      line.push_back(static_cast<char>(byte));
    else if (length == kMaxCommandLine)
      std::string().swap(line);
  }
  return length > kMaxCommandLine ? LineRead::tooLong : LineRead::line;
}

std::string InputDriver::refusal(LineRead read) {
  if (read == LineRead::notText) return "the input is not text (it holds a NUL byte): stopped";
  return "command line longer than " + std::to_string(kMaxCommandLine) + " bytes: skipped";
}

int InputDriver::run(std::istream& in, const std::string& prompt) {
  int failed = 0;
  std::string line;
  for (;;) {
    if (!prompt.empty()) out_ << prompt << std::flush;
    const LineRead read = readLine(in, line);
    if (read == LineRead::end) break;
    if (read == LineRead::notText || read == LineRead::tooLong) {
      out_ << "! " << refusal(read) << "\n" << std::flush;
      ++failed;
      if (read == LineRead::notText) break;
      continue;
    }
    std::string command = trim(line);
    if (command.empty() || command.front() == '#') continue;
    if (splitCommand(command).command == "quit") break;
    if (!execute(command)) ++failed;
  }
  return failed;
}

}  // namespace platform::ui

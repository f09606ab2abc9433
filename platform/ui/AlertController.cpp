// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/AlertController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ScreenText.h"

namespace platform::ui {
namespace {

/// The alert's own view: its line shows the style, title and message.
class AlertControllerView : public View {
 public:
  // Weak, because the controller owns this view and a shared pointer back would keep both alive
  // for good.
  explicit AlertControllerView(std::weak_ptr<const AlertController> alert)
      : View(Screen::main().bounds), alert_(std::move(alert)) {}
  std::string kind() const override {
    auto alert = alert_.lock();
    return alert && alert->preferredStyle() == AlertController::Style::actionSheet ? "ActionSheet" : "Alert";
  }
  std::string screenText() const override {
    auto alert = alert_.lock();
    if (!alert) return {};
    // An alert's title shows even when empty (its message follows); a sheet without title or message
    // shows its actions alone.
    const bool untitled = !alert->title() || alert->title()->empty();
    // Only a missing message counts here: a sheet with an empty title and an empty message still
    // gets its line.
    if (untitled && !alert->message() && alert->preferredStyle() == AlertController::Style::actionSheet) return {};
    // An alert with no title and the message Hi shows a quoted empty title, then message= and the
    // quoted Hi.
    std::string out = ScreenText::quote(alert->title().value_or(""));
    if (alert->message()) out += " message=" + ScreenText::quote(*alert->message());
    return out;
  }

 private:
  std::weak_ptr<const AlertController> alert_;
};

/// One action's button; its line shows the action's style.
class ActionButton : public Button {
 public:
  explicit ActionButton(AlertAction::Style style) : Button(ButtonType::system), style_(style) {}
  std::string kind() const override { return "Action"; }
  std::string screenText() const override {
    switch (style_) {
      case AlertAction::Style::cancel:
        return Button::screenText() + " cancel";
      case AlertAction::Style::destructive:
        return Button::screenText() + " destructive";
      default:
        return Button::screenText();
    }
  }

 private:
  AlertAction::Style style_;
};

}  // namespace

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style)
    : message_(std::move(message)), style_(style) {
  setTitle(std::move(title));
  // Action sheets on a tablet are popovers; elsewhere alerts are shown over everything, like a sheet
  // that does not cover the presenter.
  setModalPresentationStyle(style == Style::actionSheet && Device::current().isPad()
                                ? ModalPresentationStyle::popover
                                : ModalPresentationStyle::overFullScreen);
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
  if (action) actions_.push_back(action);
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure) {
  // An action sheet ignores the call, and configure does not run.
  if (style_ != Style::alert) return;
  auto field = std::make_shared<TextField>();
  if (configure) configure(*field);
  textFields_.push_back(field);
  // Fields come before the action buttons, as loadView() orders them: with the view loaded, a
  // third field goes in at index 2, after two fields and ahead of the first button.
  if (auto view = viewIfLoaded()) view->insertSubview(field, textFields_.size() - 1);
}

void AlertController::loadView() {
  // Needs a controller owned by a shared_ptr; on any other, shared_from_this() throws.
  auto self = std::static_pointer_cast<AlertController>(shared_from_this());
  auto view = std::make_shared<AlertControllerView>(self);
  setView(view);
  for (const auto& field : textFields_) view->addSubview(field);
  for (const auto& action : actions_) {
    auto button = std::make_shared<ActionButton>(action->style());
    button->setTitle(action->title().value_or(""));
    // The button takes the action's state as it is when the view loads; choose() asks the action
    // again at the tap.
    button->setEnabled(action->isEnabled());
    // The controller owns the view, its buttons and so this callback; a shared pointer here would
    // close a cycle.
    button->addTarget(ControlEvent::touchUpInside, [weak = std::weak_ptr<AlertController>(self), action] {
      if (auto alert = weak.lock()) alert->choose(action);
    });
    view->addSubview(button);
  }
}

bool AlertController::chooseAction(const TitleMatch& title) {
  // The first enabled match wins, so a disabled action does not hide a later one with the same
  // title. Actions without a title are passed over.
  for (const auto& action : actions_) {
    if (action->title() && title.matches(*action->title()) && action->isEnabled()) return choose(action);
  }
  return false;
}

bool AlertController::tapOutside() {
  // Only a popover can be left this way; for any other presentation the tap does nothing.
  if (effectivePresentationStyle() != ModalPresentationStyle::popover) return false;
  for (const auto& action : actions_) {
    if (action->style() == AlertAction::Style::cancel) return choose(action);
  }
  // Without a cancel action the sheet goes away and no handler runs.
  dismiss(true);
  return true;
}

bool AlertController::choose(const std::shared_ptr<AlertAction>& action) {
  // One choice per alert: a second tap while the dismissal is still under way must not run another
  // handler.
  if (chosen_ || !action->isEnabled()) return false;
  chosen_ = true;
  // Keeps the alert alive during dismiss(), which may drop the presenter's reference to it.
  auto self = shared_from_this();
  // Holds the action, not the alert, so the handler can run after the alert is gone.
  dismiss(true, [action] {
    if (action->handler()) action->handler()(*action);
  });
  return true;
}

}  // namespace platform::ui

// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryRequestAppViewController.h"

#include "app/catalog/RequestAppViewController.h"
#include "app/session/CatalogSession.h"
#include "app/session/PublicAppModel.h"
#include "app/store/ReadingScreenLayout.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

void AppInventoryRequestAppViewController::loadView() {
  ViewController::loadView();
  containerView_->setFrame(view()->bounds());
  view()->addSubview(containerView_);
  addCancelButton(*this, [this] { cancelButtonPressed(); });
  cancelBarButtonItem = navigationItem()->leftBarButtonItem();
  using platform::ui::BarButtonItem;
  sendBarButtonItem =
      std::make_shared<BarButtonItem>("Send", BarButtonItem::Style::done, [this] { sendButtonPressed(); });
  navigationItem()->setRightBarButtonItem(sendBarButtonItem);
}

void AppInventoryRequestAppViewController::viewDidLoad() {
  if (sendBarButtonItem) sendBarButtonItem->setTitle(localizedStringForKey("Send"));
}

void AppInventoryRequestAppViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (!app) return;
  setTitle(stringWithFormat(platform::Bundle::main().localizedString("RequestTitle"), {app->name().value_or("")}));
}

void AppInventoryRequestAppViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any&) {
  if (segue.identifier() != "EmbedRequestAppView") return;
  const auto form = std::dynamic_pointer_cast<RequestAppViewController>(segue.destination());
  const auto publicApp = std::dynamic_pointer_cast<PublicAppModel>(app);
  if (!form || !publicApp) return;
  form->reinitWithApplication(publicApp);
  segueForm_ = form;
}

void AppInventoryRequestAppViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // One form only: a form already hosted (from the segue or an earlier appearance) is the one
  // the user types into and the one that sends.
  if (!app || requestAppViewController()) return;
  if (const auto handler = session_ ? session_->applicationActionHandler() : nullptr) {
    handler->handleAction(ActionType::request, app, shared_from_this(), true);
  }
}

std::shared_ptr<RequestAppViewController> AppInventoryRequestAppViewController::requestAppViewController() const {
  if (segueForm_) return segueForm_;
  for (const auto& child : childViewControllers()) {
    if (auto form = std::dynamic_pointer_cast<RequestAppViewController>(child)) return form;
  }
  return nullptr;
}

void AppInventoryRequestAppViewController::setIsSending(bool sending) {
  platform::RunLoop::assertMainThread();
  isSending_ = sending;
  const auto item = navigationItem();
  item->setRightBarButtonItem(nullptr);
  auto indicator = std::make_shared<platform::ui::ActivityIndicatorView>();
  indicator->setFrame({0, 0, 20, 20});
  auto indicatorItem = std::make_shared<platform::ui::BarButtonItem>(indicator);
  if (sending) {
    item->setRightBarButtonItem(indicatorItem, true);
    indicator->startAnimating();
  } else {
    indicator->stopAnimating();
    // The sheet stays open until the request is answered, so a refused request can be sent again.
    item->setRightBarButtonItem(sendBarButtonItem);
  }
}

void AppInventoryRequestAppViewController::sendButtonPressed() {
  platform::RunLoop::assertMainThread();
  const auto form = requestAppViewController();
  if (!form) {
    dismiss(true);
    return;
  }
  // The form reports its sending state back through setIsSending and closes the sheet once the
  // request is answered; a request that cannot start leaves the sheet as it is.
  form->onSave();
}

void AppInventoryRequestAppViewController::cancelButtonPressed() { dismiss(true); }

}  // namespace brenvold

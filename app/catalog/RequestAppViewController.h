// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/catalog/ApplicationActionHandler.h"
#include "app/catalog/SelectAppTableCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class PublicAppModel;

/// The form on which a user asks the organisation to add a public store app, with an optional
/// comment. Pushed, or embedded in a screen that shows the sending state. Main thread only.
class RequestAppViewController : public platform::ui::ViewController, public platform::ui::TextViewDelegate {
 public:
  static std::shared_ptr<RequestAppViewController> initWithPublicApplication(
      const std::shared_ptr<PublicAppModel>& app,
      const std::shared_ptr<RequestAppViewControllerEmbeddingView>& embeddingView = nullptr);
  /// Shows another store app in the same form.
  void reinitWithApplication(const std::shared_ptr<PublicAppModel>& app);

  const std::shared_ptr<PublicAppModel>& publicAppModel() const { return publicAppModel_; }
  bool isSending() const { return sending_; }

  void loadView() override;
  void viewWillLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;
  void textViewDidChange(platform::ui::TextView& textView) override;

  void onSave();
  void onCancel();

  /// The store app's row: icon, name, price and its action (hidden while the form is open).
  std::shared_ptr<SelectAppTableCell> topHeaderView = std::make_shared<SelectAppTableCell>("cell", false, false);
  std::shared_ptr<platform::ui::TextView> commentTextView = std::make_shared<platform::ui::TextView>();
  std::shared_ptr<platform::ui::Label> commentPlaceholderLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator =
      std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorView::Style::gray);

 private:
  RequestAppViewController() = default;
  void setup();
  void showApplication();
  void validate();
  void setSending(bool sending);
  void appRequested(const platform::Notification& notification);
  void close();
  void keyboardWillShow(const platform::Notification& notification);
  void keyboardWillHide();

  std::shared_ptr<PublicAppModel> publicAppModel_;
  std::weak_ptr<RequestAppViewControllerEmbeddingView> embeddingView_;
  bool sending_ = false;
  platform::NotificationCenter::ObserverToken requestedToken_, keyboardShowToken_, keyboardHideToken_;
};

}  // namespace brenvold

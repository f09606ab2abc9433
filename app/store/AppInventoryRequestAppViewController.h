// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/catalog/ApplicationActionHandler.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class AppVersionModel;
class CatalogSession;
class RequestAppViewController;

/// The sheet on which a user asks the organisation for a public store app: opened modally in a
/// navigation controller with the version, it hosts one request form (the one the action handler
/// embeds in `containerView()`, or one an "EmbedRequestAppView" segue brought), offers Cancel and
/// Send, and shows a spinner in place of Send while the form's request runs. The form closes the
/// sheet when the request is answered. Main thread only.
class AppInventoryRequestAppViewController : public platform::ui::ViewController,
                                             public ApplicationActionEmbeddingView,
                                             public RequestAppViewControllerEmbeddingView {
 public:
  /// Runs the request through the handler of `session`.
  explicit AppInventoryRequestAppViewController(std::shared_ptr<CatalogSession> session)
      : session_(std::move(session)) {}

  std::shared_ptr<AppVersionModel> app;
  std::shared_ptr<platform::ui::BarButtonItem> sendBarButtonItem;
  std::shared_ptr<platform::ui::BarButtonItem> cancelBarButtonItem;

  std::shared_ptr<platform::ui::View> containerView() const override { return containerView_; }
  bool isSending() const override { return isSending_; }
  /// Replaces Send by a spinner while sending, and brings Send back afterwards.
  void setIsSending(bool sending) override;
  /// The form hosted: the one the segue brought, else the one the handler embedded.
  std::shared_ptr<RequestAppViewController> requestAppViewController() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;

  /// Sends the form's request; closes the sheet only when there is no form to send.
  void sendButtonPressed();
  void cancelButtonPressed();

 private:
  std::shared_ptr<CatalogSession> session_;
  std::shared_ptr<platform::ui::View> containerView_ = std::make_shared<platform::ui::View>();
  std::shared_ptr<RequestAppViewController> segueForm_;
  bool isSending_ = false;
};

}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "app/session/ApplicationActionType.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class AppSettings;
class AppVersionModel;
class CatalogSession;

/// A screen that shows the request or review form inside itself instead of pushing it.
class ApplicationActionEmbeddingView {
 public:
  virtual ~ApplicationActionEmbeddingView() = default;
  /// The view the form's view is placed into.
  virtual std::shared_ptr<platform::ui::View> containerView() const = 0;
};

/// A screen that embeds the request form; the form sets `isSending` while its request runs.
class RequestAppViewControllerEmbeddingView {
 public:
  virtual ~RequestAppViewControllerEmbeddingView() = default;
  virtual bool isSending() const = 0;
  virtual void setIsSending(bool sending) = 0;
};

/// Closes a form the handler opened: embedded, the parent's editing ends and the form dismisses
/// itself; pushed, the navigation's editing ends and the navigation is dismissed when the form is
/// its only screen, else the form is popped.
void closeActionForm(platform::ui::ViewController& form, bool embedded);

/// The one road by which store screens act on an app version: open, install (app deployment or
/// the older install), request, review and unsubscribe. Keeps no state of its own. Main thread only.
class ApplicationActionHandler {
 public:
  /// Acts through `session` (held weakly: the session holds its handler) and reads the device's
  /// enrolment in `settings`.
  ApplicationActionHandler(std::weak_ptr<CatalogSession> session, std::shared_ptr<AppSettings> settings);
  virtual ~ApplicationActionHandler() = default;

  /// Acts on `version` with action `code` from `presenter`. Does nothing (and does not call
  /// `completion`) while the version blocks actions; otherwise calls `completion` right after the
  /// action has started, without waiting for any answer.
  virtual void handleAction(ApplicationActionType code, const std::shared_ptr<AppVersionModel>& version,
                            const std::shared_ptr<platform::ui::ViewController>& presenter, bool animated,
                            const std::function<void()>& completion = {});

 private:
  std::weak_ptr<CatalogSession> session_;
  std::shared_ptr<AppSettings> settings_;
};

}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#include "platform/web/WebScrollView.h"

namespace platform::web {
namespace {
// Holds a page's content size and announces changes through a notification centre that belongs to
// this view.
constexpr const char* kContentSizeChanged = "contentSize";
}

void WebScrollView::setContentSize(ui::Size size) {
  if (size == contentSize_) return;
  // Stored before posting, since observers are handed the member's value, not one from the
  // notification.
  contentSize_ = size;
  observers_.post(kContentSizeChanged, this);
}

NotificationCenter::ObserverToken WebScrollView::observeContentSize(std::function<void(ui::Size)> handler) {
  return observers_.addObserver(kContentSizeChanged, this,
                                [this, handler = std::move(handler)](const Notification&) { handler(contentSize_); });
}

}  // namespace platform::web

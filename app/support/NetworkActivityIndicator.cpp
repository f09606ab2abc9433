// SPDX-License-Identifier: Apache-2.0
#include "app/support/NetworkActivityIndicator.h"

#include "platform/ui/Application.h"

namespace brenvold {
namespace {
// Counts the living instances in one plain counter: construction shows the indicator and adds one,
// destruction takes one off, and the destructor that finds no other instance also hides the
// indicator.
int livingIndicators = 0;
}  // namespace

NetworkActivityIndicator::NetworkActivityIndicator() {
  platform::ui::Application::shared().setNetworkActivityIndicatorVisible(true);
  ++livingIndicators;
}

NetworkActivityIndicator::~NetworkActivityIndicator() {
  if (livingIndicators <= 1) platform::ui::Application::shared().setNetworkActivityIndicatorVisible(false);
  if (livingIndicators > 0) --livingIndicators;
}

int NetworkActivityIndicator::count() { return livingIndicators; }

}  // namespace brenvold

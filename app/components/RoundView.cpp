// SPDX-License-Identifier: Apache-2.0
#include "app/components/RoundView.h"

namespace brenvold {

// Rounds the view by half its width at the moment of the call, so size it first: 40 wide gives 20.
void RoundView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  layer().cornerRadius = frame().width() / 2;
  layer().masksToBounds = radius > 0;
}

}  // namespace brenvold

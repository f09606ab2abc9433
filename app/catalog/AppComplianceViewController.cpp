// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/AppComplianceViewController.h"

#include "app/catalog/AppComplianceListViewController.h"
#include "app/catalog/CatalogImages.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/session/SessionNotifications.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace brenvold {

using platform::Color;
using namespace platform::ui;

namespace {
// Presents the required and the forbidden apps as two pages under a strip of tabs. The constructor
// creates both pages, and loadView builds the strip from their titles and puts the pager below it.
// Control runs both ways: a tapped tab goes through showPage to the pager, while a finished swipe
// comes back through didFinishAnimating to the strip. Both rely on the order of viewControllers_,
// in which a page's index is also its tab's index. While the screen is visible, a change of the
// violations closes it.
constexpr double kTabStripHeight = 29;
}  // namespace

AppComplianceViewController::AppComplianceViewController(std::shared_ptr<ComplianceViolationModel> complianceViolation,
                                                         const std::shared_ptr<CatalogSession>& session)
    : complianceViolation_(std::move(complianceViolation)) {
  // Keeps the content from extending under the navigation bar; the tab strip sits at y 0 and would
  // otherwise be covered.
  setEdgesForExtendedLayout(0);
  auto back = std::make_shared<Button>(Button::ButtonType::custom);
  back->setImage(titleBarImageNamed("ic_title_back.png", session.get()));
  back->setAccessibilityIdentifier("back");
  back->sizeToFit();
  Rect frame = back->frame();
  // sizeToFit takes the size of the image; the extra points enlarge the area that reacts to touch.
  frame.size.width += 8;
  frame.size.height += 4;
  back->setFrame(frame);
  back->setShowsTouchWhenHighlighted(true);
  back->addTarget(ControlEvent::touchUpInside, [this] { onBack(); });
  navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(back));
  setTitle(localizedStringForKey("app_compliance"));
  using Apps = AppComplianceListViewController::Apps;
  const auto& violation = complianceViolation_;
  // Index 0 is the required list and index 1 the forbidden one; tabs and swipes depend on this
  // order. A null violation or an absent list gives an empty page, which shows its own "empty"
  // text, so there are two pages in every case.
  viewControllers_ = {std::make_shared<AppComplianceListViewController>(
                          violation ? violation->appsToInstall.value_or(Apps{}) : Apps{}, true, session),
                      std::make_shared<AppComplianceListViewController>(
                          violation ? violation->appsToUninstall.value_or(Apps{}) : Apps{}, false, session)};
}

void AppComplianceViewController::loadView() {
  ViewController::loadView();
  view()->setBackgroundColor(Color::white(230 / 255.0));
  view()->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
  std::vector<std::string> titles;
  titles.reserve(viewControllers_.size());
  for (const auto& page : viewControllers_) titles.push_back(page->title().value_or(""));
  tabStrip_ = std::make_shared<SegmentedControl>(titles);
  tabStrip_->setSelectedSegmentIndex(0);
  tabStrip_->addTarget(ControlEvent::valueChanged, [this] { showPage(tabStrip_->selectedSegmentIndex()); });
  view()->addSubview(tabStrip_);
  if (!pageViewController_) {
    pageViewController_ = std::make_shared<PageViewController>();
    // shared_from_this needs a controller already owned by a shared_ptr, so this wiring cannot
    // move into the constructor.
    pageViewController_->setDataSource(std::dynamic_pointer_cast<PageViewControllerDataSource>(shared_from_this()));
    pageViewController_->setDelegate(std::dynamic_pointer_cast<PageViewControllerDelegate>(shared_from_this()));
    // Containment has a fixed order: add the child controller, add its view, then tell the child
    // that the move is done.
    addChildViewController(pageViewController_);
    view()->addSubview(pageViewController_->view());
    pageViewController_->view()->setAutoresizingMask(AutoresizingMask::flexibleWidth |
                                                     AutoresizingMask::flexibleHeight);
    pageViewController_->didMoveToParentViewController(shared_from_this());
    // The first page is set without animation and matches segment 0 selected above.
    pageViewController_->setViewControllers({viewControllers_.front()},
                                            PageViewController::NavigationDirection::forward, false);
  }
}

void AppComplianceViewController::viewDidLayoutSubviews() {
  const Rect b = view()->bounds();
  tabStrip_->setFrame(Rect(0, 0, b.width(), kTabStripHeight));
  // The pager takes what the strip leaves: with a view 480 high it starts at 29 and is 451 high.
  pageViewController_->view()->setFrame(Rect(0, kTabStripHeight, b.width(), b.height() - kTabStripHeight));
}

void AppComplianceViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The observer holds only a weak reference, so the registration does not keep the controller
  // alive, and a notification after its end does nothing.
  std::weak_ptr<AppComplianceViewController> weak =
      std::static_pointer_cast<AppComplianceViewController>(shared_from_this());
  changeObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kComplianceViolationsChangedNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->onComplianceViolationsChanged();
      });
}

void AppComplianceViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Dropping the token ends the observation, so a screen that is covered or already leaving does
  // not pop the navigation stack. viewWillAppear registers again.
  changeObserver_.reset();
}

void AppComplianceViewController::onComplianceViolationsChanged() {
  // The pages hold copies of the lists taken at construction, so after a change the screen closes
  // rather than show outdated apps.
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

void AppComplianceViewController::onBack() {
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

// Pages are compared by address, not by content. The result is -1 for a page that is not one of
// the two, and callers have to handle that.
int AppComplianceViewController::indexOf(const ViewController& page) const {
  for (std::size_t i = 0; i < viewControllers_.size(); ++i) {
    if (viewControllers_[i].get() == &page) return static_cast<int>(i);
  }
  return -1;
}

void AppComplianceViewController::showPage(int index) {
  if (index < 0 || index >= static_cast<int>(viewControllers_.size())) return;
  const auto shown = pageViewController_->viewControllers();
  // With no page shown yet, current is -1, so any valid index counts as forward. Otherwise going
  // from 0 to 1 slides forward and from 1 to 0 in reverse; choosing the shown page again does
  // nothing.
  const int current = shown.empty() ? -1 : indexOf(*shown.front());
  if (index == current) return;
  pageViewController_->setViewControllers({viewControllers_[static_cast<std::size_t>(index)]},
                                          index > current ? PageViewController::NavigationDirection::forward
                                                          : PageViewController::NavigationDirection::reverse,
                                          true);
}

std::shared_ptr<ViewController> AppComplianceViewController::viewControllerBefore(PageViewController&,
                                                                                  ViewController& page) {
  const int index = indexOf(page);
  // The test excludes both the first page and the -1 of an unknown page; null tells the pager
  // there is nothing on that side.
  return index > 0 ? viewControllers_[static_cast<std::size_t>(index - 1)] : nullptr;
}

std::shared_ptr<ViewController> AppComplianceViewController::viewControllerAfter(PageViewController&,
                                                                                 ViewController& page) {
  const int index = indexOf(page);
  // The lower bound matters: an unknown page has index -1, and -1 + 1 would otherwise pass the
  // size test and return the first page.
  return index >= 0 && index + 1 < static_cast<int>(viewControllers_.size())
             ? viewControllers_[static_cast<std::size_t>(index) + 1]
             : nullptr;
}

void AppComplianceViewController::didFinishAnimating(PageViewController& pages, bool,
                                                     const std::vector<std::shared_ptr<ViewController>>&,
                                                     bool completed) {
  const auto shown = pages.viewControllers();
  // A swipe does not pass through showPage, so the strip is brought into step here. A swipe that
  // was abandoned leaves the old page and the old tab. If setting the segment fires valueChanged,
  // showPage finds that page already shown and returns.
  if (completed && !shown.empty()) tabStrip_->setSelectedSegmentIndex(indexOf(*shown.front()));
}

}  // namespace brenvold

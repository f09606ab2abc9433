// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include "app/session/App.h"
#include "app/session/ApplicationActionType.h"
#include "app/store/AppInventoryAppActionSupport.h"
#include "app/support/LoadNotificationTarget.h"
#include "platform/foundation/AttributedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {
class NavigationController;
}

namespace brenvold {

// Forward declarations suffice here because the four types appear only behind pointers and
// references. Code that calls into one of them needs its full header.
class AppVersionModel;
class BVTabBarButton;
class CatalogSession;
class JsonRenderingView;

/// One app of the store: icon, name, version, screenshots, description, information, changelog,
/// the buttons acting on the shown version and, for users who may see the review workflow, the
/// strip switching between the app's release, review and development version.
///
/// The store grid pushes it with "AppDetailViewSegue" after setting `setApp`,
/// `setBackButtonTitle` and (when the tapped version's state names one) `setSelectedReleaseStatus`.
/// It leaves through "UndwindToInventorySegue", whose destination answers the unwind action
/// `kUnwindAction`.
class AppInventoryDetailViewController : public platform::ui::ViewController,
                                         public platform::ui::CollectionViewDataSource,
                                         public platform::ui::CollectionViewDelegateFlowLayout,
                                         public LoadNotificationTarget,
                                         public AppInventoryAppActionSupport {
 public:
  static constexpr const char* kStoryboard = "AppInventory";
  static constexpr const char* kSceneIdentifier = "AppInventoryDetailViewController";
  static constexpr const char* kShowScreenshotSegue = "ShowScreenshotSegue";
  static constexpr const char* kContinueReadingSegue = "ContinueReadingSegue";
  static constexpr const char* kPerformActionSegue = "PerformActionSegue";
  static constexpr const char* kRequestAppSegue = "RequestAppSegue";
  static constexpr const char* kChangelogContinueReadingSegue = "ChangelogContinueReadingSegue";
  static constexpr const char* kUnwindSegue = "UndwindToInventorySegue";
  // The trailing colon belongs to the action's name: it is the selector form of a method with one
  // argument, here the segue. The destination has to spell it the same way, colon included.
  static constexpr const char* kUnwindAction = "unwindToInventoryWithSegue:";

  // The control is one unit lower than the section around it (38 - 37 = 1), so raising this value
  // by more than one calls for raising the section height as well.
  static constexpr double kPageControlHeight = 37;
  static constexpr double kPageControlSectionHeight = 38;
  static constexpr double kScreenshotSideInset = 16;
  static constexpr double kDescriptionHeight = 156;
  static constexpr double kChangelogHeight = 306;

  /// The details of versions of the catalogue of `session`, acted on through it.
  explicit AppInventoryDetailViewController(std::shared_ptr<CatalogSession> session);
  ~AppInventoryDetailViewController() override;

  // Set by the presenter before the screen loads.
  const std::optional<App>& app() const { return app_; }
  // Only stores the value: nothing is redrawn and the selected release status stays as it was.
  // After the screen has loaded, a change becomes visible only through a later update of the
  // content. Passing an empty optional leaves the screen without an app, and then
  // `selectedAppVersion` yields null.
  void setApp(std::optional<App> app) { app_ = std::move(app); }
  ReleaseStatus selectedReleaseStatus() const { return selectedReleaseStatus_; }
  /// Stores the status without transition (the presenter, a catalogue reload).
  void setSelectedReleaseStatus(ReleaseStatus status) { selectedReleaseStatus_ = status; }
  const std::string& backButtonTitle() const { return backButtonTitle_; }
  void setBackButtonTitle(std::string title) { backButtonTitle_ = std::move(title); }

  /// The version of `selectedReleaseStatus`; none for archive or without app.
  std::shared_ptr<AppVersionModel> selectedAppVersion() const;
  // Hands out a reference to the field, not a copy, so a caller that wants to compare the old uuid
  // with a new one must copy it before anything stores the next one.
  const std::optional<std::string>& lastSelectedAppVersionUuid() const { return lastSelectedAppVersionUuid_; }
  std::optional<ApplicationActionType> selectedAction() const { return selectedAction_; }
  const std::optional<platform::AttributedString>& changelogText() const { return changelogText_; }
  bool incompatibilityViewHidden() const { return incompatibilityViewHidden_; }
  void setIncompatibilityViewHidden(bool hidden);
  int numberOfScreenshots() const;
  double normedFlexibleHorizontalPadding() const;
  double contentHeight() const;
  /// The branding's secondary tint colour, 0x45A4FF without configuration.
  platform::Color actionColor() const;

  void refresh();
  void updateContent();

  // Actions
  bool showsAllActions() const override { return true; }
  /// The code and title at `position` of the version's action table.
  static std::optional<std::pair<ApplicationActionType, std::string>> actionType(
      int position, const std::shared_ptr<AppVersionModel>& version);
  // The version is an argument, so the caller decides which one is acted on, even if the selection
  // has moved on since. The reference adds no owner: work that finishes after this call returns
  // has to copy the shared pointer to keep the version alive.
  void performAction(ApplicationActionType code, const std::shared_ptr<AppVersionModel>& version);
  /// The sheet of the actions not on the visible buttons, anchored at `sourceView`.
  void showMoreActionsSheet(const std::shared_ptr<AppVersionModel>& version,
                            const std::shared_ptr<platform::ui::View>& sourceView);
  /// Selects a release status as its strip button does: a transition and a refresh on change.
  void selectReleaseStatus(ReleaseStatus status);
  /// Back button and edge pan: restores the themed bar and unwinds to the store.
  void onBack();
  void screenEdgePanned();

  // Navigation bar
  void styleNavigationBar(bool animated);
  // The navigation controller comes in as an argument, so a pointer taken before the unwind can
  // still be used once this screen has left the stack.
  void restoreThemedNavigationBar(const std::shared_ptr<platform::ui::NavigationController>& navigationController);

  // Outlets (the interface file, written as code in loadView).
  std::shared_ptr<platform::ui::ScrollView> contentScrollView;
  // The outlets are null until the view is loaded, while the setters above may run before that.
  // Code reachable from both sides has to check an outlet before using it.
  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::LayoutConstraint> contentViewHeightConstraint;
  std::shared_ptr<platform::ui::View> tabBar;
  std::shared_ptr<BVTabBarButton> firstReleaseStatusButton;
  std::shared_ptr<platform::ui::LayoutConstraint> firstButtonEqualWidthConstraint;
  std::shared_ptr<BVTabBarButton> secondReleaseStatusButton;
  std::shared_ptr<platform::ui::LayoutConstraint> secondButtonEqualWidthConstraint;
  std::shared_ptr<BVTabBarButton> thirdReleaseStatusButton;
  std::shared_ptr<platform::ui::LayoutConstraint> thirdButtonEqualWidthConstraint;
  std::shared_ptr<platform::ui::View> detailHeaderView;
  std::shared_ptr<platform::ui::CollectionView> screenshotsCollectionView;
  std::shared_ptr<platform::ui::View> screenshotsPageControlSection;
  std::shared_ptr<platform::ui::View> descriptionView;
  std::shared_ptr<platform::ui::View> informationHeaderView;
  std::shared_ptr<JsonRenderingView> informationJsonView;
  std::shared_ptr<platform::ui::View> changelogView;
  // The constraints are kept in one list so that a single padding value can be written to them in
  // a loop. A new constraint that should follow the same padding has to be added to this list.
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> normedFlexibleHorizontalPaddingConstraints;
  std::shared_ptr<platform::ui::ImageView> appIconView;
  // Weak, unlike most outlets: this class does not keep the view alive, its superview does. A
  // newly made view must be added to its superview before the local shared pointer ends, or this
  // is empty at once. Each use needs `lock()` and a null check.
  std::weak_ptr<platform::ui::View> incompatibilityView;
  std::weak_ptr<platform::ui::Label> incompatibilityLabel;
  std::weak_ptr<platform::ui::Label> incompatibilityText;
  // Weak as well, so deactivating the constraint may drop its last owner. Lock it into a local
  // shared pointer first if it is to be activated again.
  std::weak_ptr<platform::ui::LayoutConstraint> incompatibilityTopConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> incompatibilityBottomConstraint;
  std::shared_ptr<platform::ui::Label> appNameLabel;
  std::shared_ptr<platform::ui::Label> appVersionLabel;
  std::shared_ptr<platform::ui::Label> developerLabel;
  std::shared_ptr<platform::ui::Label> installedLabel;
  std::shared_ptr<platform::ui::ActivityIndicatorView> installationActivityIndicatorView;
  std::shared_ptr<platform::ui::Button> mainActionButton;
  std::shared_ptr<platform::ui::Button> secondaryActionButton;
  std::shared_ptr<platform::ui::Button> tertiaryActionButton;
  std::shared_ptr<platform::ui::Button> moreActionsButton;
  std::shared_ptr<platform::ui::PageControl> screenshotsPageControl;
  std::shared_ptr<platform::ui::LayoutConstraint> screenshotsCollectionViewHeightConstraint;
  std::shared_ptr<platform::ui::LayoutConstraint> screenshotsPageControlSectionHeightConstraint;
  std::shared_ptr<platform::ui::LayoutConstraint> screenshotsPageControlHeightConstraint;
  std::shared_ptr<platform::ui::LayoutConstraint> descriptionViewHeightConstraint;
  std::shared_ptr<platform::ui::Label> descriptionHeaderLabel;
  std::shared_ptr<platform::ui::Label> descriptionLabel;
  std::shared_ptr<platform::ui::Button> continueReadingButton;
  std::shared_ptr<platform::ui::Label> informationHeaderLabel;
  std::shared_ptr<platform::ui::LayoutConstraint> changelogViewHeightConstraint;
  std::shared_ptr<platform::ui::Label> changelogHeaderLabel;
  std::shared_ptr<platform::ui::Label> changelogLabel;
  std::shared_ptr<platform::ui::Button> changelogContinueReadingButton;

  // Platform entry points
  void loadView() override;
  void viewDidLoad() override;
  // May run many times for one loaded view, for example on return from a pushed screen, whereas
  // `viewDidLoad` runs once per load. Work placed here must bear repetition, such as not
  // registering the same observer twice.
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewWillLayoutSubviews() override;
  // Runs after each layout pass, when the subviews have their final frames. Changing a constraint
  // here starts another pass, so write a constant only when its value really differs, or layout
  // may never settle.
  void viewDidLayoutSubviews() override;
  // The value depends on no state, so switching the app or the release status needs no status bar
  // update. Dark content stays readable only while the bar area behind it is light.
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::ui::StatusBarStyle::darkContent;
  }
  // `std::any` gives its value back only under the exact type it was stored with: a sender passed
  // as `const char*` is not found as `std::string`. The pointer form of `any_cast` then returns
  // null, while the value form throws.
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;
  // The url comes back with the image because loads finish in no fixed order. It allows an image
  // requested for an earlier selection to be told from one that belongs to the version now shown.
  bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) override;

  // The count and the cells must describe the same list: with a count of 3, cells are requested
  // for items 0 to 2. When the list changes, the collection view has to be reloaded before it asks
  // again.
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAt(platform::ui::CollectionView& collectionView,
                                                                  platform::ui::IndexPath indexPath) override;
  void didSelectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;
  // In a flow layout the item plus the section insets must fit across the scroll direction. With
  // horizontal scrolling, the item height plus the top and bottom insets may not exceed the height
  // of the collection view, so change this together with `insetForSectionAt`.
  std::optional<platform::ui::Size> sizeForItemAt(platform::ui::CollectionView& collectionView,
                                                  platform::ui::CollectionViewLayout& layout,
                                                  platform::ui::IndexPath indexPath) override;
  std::optional<platform::ui::EdgeInsets> insetForSectionAt(platform::ui::CollectionView& collectionView,
                                                            platform::ui::CollectionViewLayout& layout,
                                                            int section) override;
  // Line spacing is measured along the scroll direction. With horizontal scrolling the lines are
  // columns, so for a single row this is the gap between neighbouring items.
  std::optional<double> minimumLineSpacingForSectionAt(platform::ui::CollectionView& collectionView,
                                                       platform::ui::CollectionViewLayout& layout,
                                                       int section) override;
  // A scroll can end in two ways. Released without momentum, `willDecelerate` is false and no
  // deceleration callback follows, so this is the last chance to settle the page. With momentum it
  // is true, the offset is still moving, and `scrollViewDidEndDecelerating` reports the end.
  void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

 private:
  // Only declared here. Its definition must come before the first code that calls
  // `releaseStatusButtonConfigurations` or reads a configuration, because a vector of it cannot be
  // used while the type is incomplete.
  struct ReleaseStatusButtonConfiguration;
  std::vector<ReleaseStatusButtonConfiguration> releaseStatusButtonConfigurations();
  bool regularRegular() const;
  bool userMaySeeReview() const;
  void setupReleaseStatusButtons();
  // `position` and `enabledCount` describe the strip as a whole, so the number of enabled entries
  // has to be known before the first button is configured.
  void configureReleaseStatusButton(const std::shared_ptr<BVTabBarButton>& button, int position,
                                    const ReleaseStatusButtonConfiguration& configuration, int enabledCount);
  // This and the following update methods take a reference and so cannot receive a missing
  // version. The caller must test the result of `selectedAppVersion` first, which is null for the
  // archive status or without an app.
  void updateHeader(AppVersionModel& version);
  void updateActionButtons(AppVersionModel& version);
  void updateInstallationActivity(AppVersionModel& version);
  /// `installedLabel` for the version's install state: hidden when it is not installed, "Installing..."
  /// while the main action still offers the install, else "Installed".
  void updateInstalledLabel(AppVersionModel& version);
  void updateScreenshots(AppVersionModel& version);
  void updateDescription(AppVersionModel& version);
  void updateInformation(AppVersionModel& version);
  void updateChangelog(AppVersionModel& version);
  void updateContinueReadingButtons(AppVersionModel& version);
  void updateIncompatibility(AppVersionModel& version);
  void updatePageControlAfterScrolling();
  void setupBackButton();
  // `actionType` returns an empty optional when it has no action for a position, so a press has to
  // be checked against that before an action is performed.
  void pressActionButton(int position);
  void applicationListLoaded();
  void applicationActionTypeChanged(const platform::Notification& notification);
  void leaveToInventory();
  void recheckInstallation();

  // A point on the monotonic clock, so setting the device's time neither shortens nor extends the
  // wait. Compare it only with readings of the same clock; empty means that no timeout is set.
  std::optional<platform::Clock::Monotonic> installedApplicationActivityTimeout_;
  // A scheduled timer is normally held by its run loop too, so resetting this pointer alone does
  // not stop it. Invalidate it before replacing it and before this object goes away, if its
  // callback refers to the controller.
  std::shared_ptr<platform::RunLoop::Timer> installationRecheckTimer_;
  // Shared ownership keeps the session alive as long as this screen exists, even if the presenter
  // lets go of it first.
  std::shared_ptr<CatalogSession> session_;
  std::optional<App> app_;
  // Applies when the presenter names no status, so the screen then opens on the release version.
  ReleaseStatus selectedReleaseStatus_ = ReleaseStatus::release;
  std::optional<std::string> lastSelectedAppVersionUuid_;
  std::string backButtonTitle_;
  std::optional<ApplicationActionType> selectedAction_;
  // Keyed by the address of the button, which the map does not own. If the buttons are recreated,
  // old entries must go, since a new button could reuse an address. The vectors do own their
  // constraints, so a deactivated one stays reachable until its entry is replaced. Reading with
  // `[]` adds an empty entry for an unknown button.
  std::map<const BVTabBarButton*, std::vector<std::shared_ptr<platform::ui::LayoutConstraint>>>
      dynamicConstraintsOfReleaseStatusButtons_;
  // Empty means that there is no text at all, which differs from a text of length zero. Test the
  // optional before reading it.
  std::optional<platform::AttributedString> changelogText_;
  bool incompatibilityViewHidden_ = true;
  // Keep the two tokens last: members are destroyed in reverse order of declaration, so these go
  // before every other field of this class, while the state an observer might read still exists.
  platform::NotificationCenter::ObserverToken listLoadedObserver_;
  platform::NotificationCenter::ObserverToken actionTypeObserver_;
};

}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryDetailViewController.h"

#include <algorithm>
#include <cmath>

#include "app/catalog/ApplicationActionHandler.h"
#include "app/catalog/CatalogImages.h"
#include "app/components/BVTabBarButton.h"
#include "app/components/JsonRenderingView.h"
#include "app/components/MarkdownText.h"
#include "app/components/NavigationBarAppearances.h"
#include "app/components/ShellConfiguration.h"
#include "app/components/ViewLayout.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/olderclient/ImageLoader.h"
#include "app/olderclient/UserModel.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/PublicAppModel.h"
#include "app/session/ReviewWorkflowModel.h"
#include "app/store/AppInventoryDetailSegues.h"
#include "app/store/AppInventoryViewControllerDataSource.h"
#include "app/store/LabelTruncation.h"
#include "app/store/ScreenshotCollectionViewCell.h"
#include "app/support/DeviceUtility.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/foundation/TextCompare.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TextMeasurer.h"

namespace brenvold {

using platform::Color;
using namespace platform::ui;

namespace {

// Builds and runs the detail page of one app, whose release, review and development versions share
// the same views. loadView creates the sections once; refresh and updateContent then rewrite them
// from the version that app_ and selectedReleaseStatus_ pick, largely by changing height
// constraints, and viewDidLayoutSubviews stacks the sections at those heights. Tab presses, action
// changes, a reloaded app list and the delayed callback after an action lead back to refresh.
// Button presses go through performAction, while a timer and a deadline decide how long the
// installing spinner stays.
constexpr double kDetailHeaderHeight = 150;
constexpr double kInformationHeaderHeight = 44;
constexpr double kTabBarHeight = 44;
constexpr double kIncompatibilitySpacing = 8;
// Counted from the last time the session reported the version as installing, not from the start of
// the installation.
constexpr platform::Seconds kInstallingDeadline{60};
constexpr platform::Seconds kInstallingRecheck{5};

/// Height of styled text laid out at `width` with unlimited height, in its largest font.
double styledTextHeight(const platform::AttributedString& text, double width) {
  platform::Font font = platform::Font::systemFont(14);
  double largest = 0;
  for (const auto& run : text.runs()) {
    if (run.attributes.font && run.attributes.font->pointSize > largest) {
      largest = run.attributes.font->pointSize;
      font = *run.attributes.font;
    }
  }
  return TextMeasurer::layout(text.string(), font, width).size.height;
}

std::shared_ptr<Label> detailLabel(View& parent, const std::string& identifier, double size = 15) {
  auto label = std::make_shared<Label>();
  label->setAccessibilityIdentifier(identifier);
  label->setFont(platform::Font::systemFont(size));
  parent.addSubview(label);
  return label;
}

std::shared_ptr<Button> detailButton(View& parent, const std::string& identifier) {
  auto button = std::make_shared<Button>(Button::ButtonType::system);
  button->setAccessibilityIdentifier(identifier);
  parent.addSubview(button);
  return button;
}

// The constraint is returned already active. Callers keep it and change its constant later, which
// is how the page grows and shrinks its sections.
std::shared_ptr<LayoutConstraint> heightConstraint(const std::shared_ptr<View>& view, double height) {
  auto constraint = LayoutAnchor(view, LayoutAttribute::height).constraintEqualToConstant(height);
  constraint->setActive(true);
  return constraint;
}

}  // namespace

// What one tab of the strip needs, rebuilt on each setup. The width constraint serves as a
// pattern: configureReleaseStatusButton derives a new one from it with the multiplier that fits
// the number of tabs shown.
struct AppInventoryDetailViewController::ReleaseStatusButtonConfiguration {
  ReleaseStatus status;
  bool isEnabled = false;
  std::shared_ptr<LayoutConstraint> equalWidthConstraint;
  std::function<void(Button&)> pressHandler;
};

AppInventoryDetailViewController::AppInventoryDetailViewController(std::shared_ptr<CatalogSession> session)
    : session_(std::move(session)) {}

AppInventoryDetailViewController::~AppInventoryDetailViewController() {
  // The recheck timer repeats, so the run loop would go on firing it after the screen is gone; its
  // callback holds the screen only weakly.
  if (installationRecheckTimer_) installationRecheckTimer_->invalidate();
}

// MARK: - Derived values

std::shared_ptr<AppVersionModel> AppInventoryDetailViewController::selectedAppVersion() const {
  return app_ ? app_->version(selectedReleaseStatus_) : nullptr;
}

bool AppInventoryDetailViewController::regularRegular() const {
  const auto traits = traitCollection();
  return traits.horizontalSizeClass == UserInterfaceSizeClass::regular &&
         traits.verticalSizeClass == UserInterfaceSizeClass::regular;
}

// Extra side padding for a screen that is regular in both directions: 40 in portrait, 80 in
// landscape. Other size classes get 0, so there the fixed insets alone apply.
double AppInventoryDetailViewController::normedFlexibleHorizontalPadding() const {
  if (!regularRegular()) return 0;
  return DeviceUtility::currentlyPortrait() ? 40 : 80;
}

int AppInventoryDetailViewController::numberOfScreenshots() const {
  const auto version = selectedAppVersion();
  return version ? static_cast<int>(version->screenshotUrls().size()) : 0;
}

// Adds up the frames, not the constraints, so the sum is right only after the sections have been
// placed. Hidden sections are counted too; the screenshot, description and changelog sections drop
// out because their height is set to 0 when they have no content.
double AppInventoryDetailViewController::contentHeight() const {
  double height = 0;
  for (const auto& section :
       std::vector<std::shared_ptr<View>>{detailHeaderView, screenshotsCollectionView, screenshotsPageControlSection,
                                          descriptionView, informationHeaderView, informationJsonView, changelogView}) {
    if (section) height += section->frame().height();
  }
  return height;
}

Color AppInventoryDetailViewController::actionColor() const {
  const auto configuration = shellConfiguration();
  return configuration ? configuration->secondaryTintColor() : colorWithRGBHex(0x45A4FF);
}

// The notice and its labels are held weakly because the header's view tree owns them, so each
// pointer is locked before use.
void AppInventoryDetailViewController::setIncompatibilityViewHidden(bool hidden) {
  incompatibilityViewHidden_ = hidden;
  if (auto label = incompatibilityLabel.lock()) label->setHidden(hidden);
  if (auto text = incompatibilityText.lock()) text->setHidden(hidden);
  if (auto view = incompatibilityView.lock()) view->setHidden(hidden);
}

// Either right is enough, and the answer covers both the review and the development tab as well as
// the strip itself. Without a session or a user it is false.
bool AppInventoryDetailViewController::userMaySeeReview() const {
  const auto& session = session_;
  const auto user = session ? session->userModel() : nullptr;
  return user && (user->allowReviewView() || user->allowDevelopmentView());
}

// MARK: - Interface file

void AppInventoryDetailViewController::loadView() {
  ViewController::loadView();
  auto root = view();
  root->setBackgroundColor(colorWithRGBHex(0xFAFAFA));

  // The width of 320 in the frames here is only a starting value; viewDidLayoutSubviews sets the
  // real one.
  tabBar = std::make_shared<View>(Rect(0, 0, 320, kTabBarHeight));
  tabBar->setAccessibilityIdentifier("releaseStatusStrip");
  root->addSubview(tabBar);
  // The nib is registered under a name known to the whole process, so a second detail screen must
  // not register it again.
  if (!platform::ui::Nib::exists(BVTabBarButton::nibName)) BVTabBarButton::registerNib();
  // Makes one tab and also hands back its one-third width constraint through the reference
  // parameter. viewDidLoad switches that constraint off, and it then serves as the pattern for the
  // tab's later widths.
  auto makeStatusButton = [this](std::shared_ptr<LayoutConstraint>& widthTemplate) {
    auto button = BVTabBarButton::make(Rect(0, 0, 106, kTabBarHeight));
    tabBar->addSubview(button);
    widthTemplate = LayoutAnchor(button, LayoutAttribute::width)
                        .constraintEqualTo(LayoutAnchor(tabBar, LayoutAttribute::width), 0, 1.0 / 3);
    widthTemplate->setActive(true);
    return button;
  };
  firstReleaseStatusButton = makeStatusButton(firstButtonEqualWidthConstraint);
  secondReleaseStatusButton = makeStatusButton(secondButtonEqualWidthConstraint);
  thirdReleaseStatusButton = makeStatusButton(thirdButtonEqualWidthConstraint);

  contentScrollView = std::make_shared<ScrollView>();
  root->addSubview(contentScrollView);
  contentView = std::make_shared<View>();
  contentScrollView->addSubview(contentView);
  // Starts at 0 like the other content heights below; the real values arrive with updateContent
  // and the first layout pass.
  contentViewHeightConstraint = heightConstraint(contentView, 0);

  detailHeaderView = std::make_shared<View>(Rect(0, 0, 320, kDetailHeaderHeight));
  contentView->addSubview(detailHeaderView);
  appIconView = std::make_shared<ImageView>();
  appIconView->setAccessibilityIdentifier("appIcon");
  detailHeaderView->addSubview(appIconView);
  appNameLabel = detailLabel(*detailHeaderView, "appName", 17);
  appVersionLabel = detailLabel(*detailHeaderView, "appVersion", 13);
  developerLabel = detailLabel(*detailHeaderView, "developer", 13);
  installedLabel = detailLabel(*detailHeaderView, "installed", 13);
  installedLabel->setText(localizedStringForKey("Installed"));
  installedLabel->setHidden(true);
  mainActionButton = detailButton(*detailHeaderView, "mainAction");
  installationActivityIndicatorView = std::make_shared<ActivityIndicatorView>();
  installationActivityIndicatorView->setHidesWhenStopped(true);
  detailHeaderView->addSubview(installationActivityIndicatorView);
  secondaryActionButton = detailButton(*detailHeaderView, "secondaryAction");
  tertiaryActionButton = detailButton(*detailHeaderView, "tertiaryAction");
  moreActionsButton = detailButton(*detailHeaderView, "moreActions");
  moreActionsButton->setTitle("…");
  // The number is a position in the version's unfiltered action list, the same one that
  // updateActionButtons uses for the titles, so a button's title and its effect stay in step.
  mainActionButton->addTarget(ControlEvent::touchUpInside, [this] { pressActionButton(0); });
  secondaryActionButton->addTarget(ControlEvent::touchUpInside, [this] { pressActionButton(1); });
  tertiaryActionButton->addTarget(ControlEvent::touchUpInside, [this] { pressActionButton(2); });
  moreActionsButton->addTarget(ControlEvent::touchUpInside, [this] {
    // The version is looked up at the time of the press, so the sheet follows the tab that is
    // selected then.
    if (auto version = selectedAppVersion()) showMoreActionsSheet(version, moreActionsButton);
  });
  // The incompatibility notice is only referenced weakly: the header owns it.
  auto notice = std::make_shared<View>();
  notice->setAccessibilityIdentifier("incompatibility");
  detailHeaderView->addSubview(notice);
  incompatibilityView = notice;
  incompatibilityLabel = detailLabel(*notice, "incompatibilityHeading");
  incompatibilityText = detailLabel(*notice, "incompatibilityText");
  auto top = heightConstraint(notice, 0);
  auto bottom = heightConstraint(notice, 0);
  incompatibilityTopConstraint = top;
  incompatibilityBottomConstraint = bottom;
  notice->addConstraint(top);
  notice->addConstraint(bottom);

  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->setScrollDirection(CollectionViewFlowLayout::ScrollDirection::horizontal);
  screenshotsCollectionView = std::make_shared<CollectionView>(Rect(0, 0, 320, 0), layout);
  screenshotsCollectionView->setAccessibilityIdentifier("screenshots");
  screenshotsCollectionView->registerCellClass<ScreenshotCollectionViewCell>(
      ScreenshotCollectionViewCell::kReuseIdentifier);
  contentView->addSubview(screenshotsCollectionView);
  screenshotsCollectionViewHeightConstraint = heightConstraint(screenshotsCollectionView, 0);

  screenshotsPageControlSection = std::make_shared<View>();
  contentView->addSubview(screenshotsPageControlSection);
  // The section keeps a height of 1 even when no page control is shown.
  screenshotsPageControlSectionHeightConstraint = heightConstraint(screenshotsPageControlSection, 1);
  screenshotsPageControl = std::make_shared<PageControl>();
  screenshotsPageControlSection->addSubview(screenshotsPageControl);
  screenshotsPageControlHeightConstraint = heightConstraint(screenshotsPageControl, 0);

  descriptionView = std::make_shared<View>();
  contentView->addSubview(descriptionView);
  descriptionViewHeightConstraint = heightConstraint(descriptionView, 0);
  descriptionHeaderLabel = detailLabel(*descriptionView, "descriptionHeader", 17);
  descriptionLabel = detailLabel(*descriptionView, "description", 14);
  // Zero lines means no limit; the label's frame cuts the text off, and the continue-reading
  // button then leads to the rest.
  descriptionLabel->setNumberOfLines(0);
  continueReadingButton = detailButton(*descriptionView, "continueReading");
  continueReadingButton->addTarget(ControlEvent::touchUpInside, [this] { triggerSegue(kContinueReadingSegue); });

  informationHeaderView = std::make_shared<View>(Rect(0, 0, 320, kInformationHeaderHeight));
  contentView->addSubview(informationHeaderView);
  informationHeaderLabel = detailLabel(*informationHeaderView, "informationHeader", 17);
  informationJsonView = std::make_shared<JsonRenderingView>();
  informationJsonView->setAccessibilityIdentifier("information");
  contentView->addSubview(informationJsonView);

  changelogView = std::make_shared<View>();
  contentView->addSubview(changelogView);
  changelogViewHeightConstraint = heightConstraint(changelogView, 0);
  changelogHeaderLabel = detailLabel(*changelogView, "changelogHeader", 17);
  changelogLabel = detailLabel(*changelogView, "changelog", 14);
  changelogLabel->setNumberOfLines(0);
  changelogContinueReadingButton = detailButton(*changelogView, "changelogContinueReading");
  changelogContinueReadingButton->addTarget(ControlEvent::touchUpInside,
                                            [this] { triggerSegue(kChangelogContinueReadingSegue); });

  // These leading constraints are collected so that viewWillLayoutSubviews can give them all the
  // current padding at once.
  for (const std::shared_ptr<View>& padded :
       std::vector<std::shared_ptr<View>>{screenshotsCollectionView, descriptionView, changelogView}) {
    auto padding = LayoutAnchor(padded, LayoutAttribute::leading)
                       .constraintEqualTo(LayoutAnchor(contentView, LayoutAttribute::leading), 0);
    padding->setActive(true);
    normedFlexibleHorizontalPaddingConstraints.push_back(padding);
  }

  auto edgePan = std::make_shared<GestureRecognizer>(GestureRecognizer::Kind::screenEdgePan,
                                                     [this](GestureRecognizer&) { screenEdgePanned(); });
  root->addGestureRecognizer(edgePan);
}

// MARK: - Life cycle

void AppInventoryDetailViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // The one-third widths must be off before tabs are configured: with two tabs shown, each gets
  // half the strip, which would conflict with an active one-third constraint.
  LayoutConstraint::deactivate(
      {firstButtonEqualWidthConstraint, secondButtonEqualWidthConstraint, thirdButtonEqualWidthConstraint});
  for (const auto& button : {firstReleaseStatusButton, secondReleaseStatusButton, thirdReleaseStatusButton}) {
    button->setHidden(true);
  }
  const Color color = actionColor();
  mainActionButton->setBackgroundColor(color);
  secondaryActionButton->setTitleColor(color);
  tertiaryActionButton->setTitleColor(color);
  moreActionsButton->setTintColor(color);
  continueReadingButton->setTitleColor(color);
  changelogContinueReadingButton->setTitleColor(color);
  for (const auto& button : {mainActionButton, secondaryActionButton, tertiaryActionButton}) {
    // Action titles are localized and vary in length, so they may shrink to half their size before
    // being cut off.
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setMinimumScaleFactor(0.5);
  }
  hideShadowImageInNavigationBar(*this);
  // The screen owns the observer, so a strong capture in the callback would form a cycle and the
  // screen would never be released. shared_from_this also requires that a shared pointer already
  // owns the screen when it loads.
  std::weak_ptr<AppInventoryDetailViewController> weak =
      std::static_pointer_cast<AppInventoryDetailViewController>(shared_from_this());
  listLoadedObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      ApplicationListModel::kApplicationListLoadedNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->applicationListLoaded();
      });
  // The strip asks this screen for its cells and sizes, so both links are set before updateContent
  // reloads it.
  screenshotsCollectionView->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(weak.lock()));
  screenshotsCollectionView->setDelegate(std::static_pointer_cast<CollectionViewDelegateFlowLayout>(weak.lock()));
  setupBackButton();
  updateContent();
}

void AppInventoryDetailViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Needed on each appearance, not just the first: viewWillDisappear dropped the action observer,
  // and refresh registers it again while catching up on changes missed in between.
  refresh();
  styleNavigationBar(animated);
  if (auto sliding = slidingViewController(*this)) sliding->setStatusBarStyle(preferredStatusBarStyle());
}

void AppInventoryDetailViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Action changes are not followed while the screen is covered. The observer for reloaded app
  // lists stays, so the screen can still replace its app or leave.
  actionTypeObserver_.reset();
}

void AppInventoryDetailViewController::viewWillLayoutSubviews() {
  ViewController::viewWillLayoutSubviews();
  // Depends on size class and orientation, so it is worked out again before each layout pass;
  // after a turn from portrait to landscape on a regular screen it goes from 40 to 80.
  const double padding = normedFlexibleHorizontalPadding();
  for (const auto& constraint : normedFlexibleHorizontalPaddingConstraints) constraint->setConstant(padding);
  // Cell sizes, spacing and insets depend on the same traits, and the flow layout would otherwise
  // keep the values it has already computed.
  screenshotsCollectionView->collectionViewLayout()->invalidateLayout();
}

void AppInventoryDetailViewController::viewDidLayoutSubviews() {
  // Constraints are not solved here: the sections stack at the heights their constraints hold.
  const double width = view()->bounds().width();
  const bool stripShown = tabBar && !tabBar->isHidden();
  tabBar->setFrame(Rect(0, 0, width, kTabBarHeight));
  // The visible strip takes its 44 points from the scroll view: at a view height of 568 the scroll
  // view starts at 44 and is 524 high. With the strip hidden it fills the whole view.
  contentScrollView->setFrame(
      Rect(0, stripShown ? kTabBarHeight : 0, width, view()->bounds().height() - (stripShown ? kTabBarHeight : 0)));
  double y = 0;
  // Each call starts where the previous one ended, so the order of the calls is the order on the
  // page. With screenshots on a compact screen the strip sits at 150, below the header, and the
  // page control section at 150 + 275 = 425.
  auto place = [&](const std::shared_ptr<View>& section, double height) {
    section->setFrame(Rect(0, y, width, height));
    y += height;
  };
  place(detailHeaderView, kDetailHeaderHeight);
  place(screenshotsCollectionView, screenshotsCollectionViewHeightConstraint->constant());
  place(screenshotsPageControlSection, screenshotsPageControlSectionHeightConstraint->constant());
  place(descriptionView, descriptionViewHeightConstraint->constant());
  place(informationHeaderView, kInformationHeaderHeight);
  place(informationJsonView, std::max(0.0, informationJsonView->intrinsicContentSize().height));
  place(changelogView, changelogViewHeightConstraint->constant());
  const double labelWidth = std::max(0.0, width - 2 * kScreenshotSideInset);
  // Leaves 30 points free above and 30 below the text, inside the section's fixed height.
  descriptionLabel->setFrame(Rect(kScreenshotSideInset, 30, labelWidth, kDescriptionHeight - 60));
  changelogLabel->setFrame(Rect(kScreenshotSideInset, 30, labelWidth, kChangelogHeight - 60));
  // Whether a text is cut off is known only now that the labels have their width.
  if (const auto version = selectedAppVersion()) updateContinueReadingButtons(*version);
  // contentHeight reads the frames, so this must follow the last place call; the constraint, the
  // content frame and the scrollable size all take the same sum.
  contentViewHeightConstraint->setConstant(contentHeight());
  contentView->setFrame(Rect(0, 0, width, contentHeight()));
  contentScrollView->setContentSize(Size(width, contentHeight()));
  ViewController::viewDidLayoutSubviews();
}

// MARK: - Content

void AppInventoryDetailViewController::refresh() {
  updateContent();
  tabBar->setHidden(!userMaySeeReview());
  // The new section heights reach the frames only with the next layout pass, so this sum is
  // provisional until viewDidLayoutSubviews sets it again.
  contentViewHeightConstraint->setConstant(contentHeight());
}

// Rewrites the whole page for the selected version. Without a version it stops after clearing the
// tabs, the observer and any old deadline, so nothing keeps following the version shown before.
void AppInventoryDetailViewController::updateContent() {
  // The controls do not exist before loadView has run; viewDidLoad calls this method again once
  // they do.
  if (!isViewLoaded()) return;
  setupReleaseStatusButtons();
  // Dropped before the version check, so at most one version is observed and none when nothing is
  // selected.
  actionTypeObserver_.reset();
  const auto version = selectedAppVersion();
  const auto uuid = version ? version->uuid() : std::nullopt;
  // The install deadline belongs to the version it was set for.
  if (uuid != lastSelectedAppVersionUuid_) installedApplicationActivityTimeout_.reset();
  lastSelectedAppVersionUuid_ = uuid;
  if (!version) return;
  setTitle(version->name());
  updateHeader(*version);
  updateScreenshots(*version);
  updateDescription(*version);
  updateInformation(*version);
  updateChangelog(*version);
  updateContinueReadingButtons(*version);
  updateInstallationActivity(*version);
  std::weak_ptr<AppInventoryDetailViewController> weak =
      std::static_pointer_cast<AppInventoryDetailViewController>(shared_from_this());
  // Registered anew on each update, because the selected version may be a different object after a
  // tab change or a reloaded list.
  actionTypeObserver_ = version->addActionTypeChangedObserver([weak](const platform::Notification& notification) {
    if (auto self = weak.lock()) self->applicationActionTypeChanged(notification);
  });
  updateIncompatibility(*version);
  // The methods above only change constraint constants; the sections move when
  // viewDidLayoutSubviews runs.
  view()->setNeedsLayout();
}

void AppInventoryDetailViewController::updateHeader(AppVersionModel& version) {
  platform::ui::ImagePtr icon;
  // The loader may hand the icon back at once. Otherwise the placeholder shows until imageLoaded
  // receives the icon for this URL.
  if (version.iconUrl()) icon = ImageLoader::instance().loadImageWithURL(*version.iconUrl(), this);
  appIconView->setImage(icon ? icon : catalogImageNamed("ic_list_noicon.png"));
  appNameLabel->setText(version.name());
  // The short version wins over the plain one, and the bundle version is added only to it: "2.1"
  // and "45" give "2.1  (45)". With neither version text the label is empty.
  std::string versionText = version.version().value_or("");
  if (const auto& shortVersion = version.bundleShortVersionString()) {
    versionText = *shortVersion;
    if (const auto bundle = version.bundleVersion()) versionText += "  (" + *bundle + ")";
  }
  appVersionLabel->setText(versionText);
  developerLabel->setText(version.developerName());
  updateInstalledLabel(version);
  updateActionButtons(version);
}

// Also called at the end of updateInstallationActivity, because the text may have to change from
// Installing... to Installed once the spinner stops.
void AppInventoryDetailViewController::updateInstalledLabel(AppVersionModel& version) {
  const bool installed = version.detectInstallationStatus() != CatalogSession::kNotInstalled;
  installedLabel->setHidden(!installed);
  if (!installed) return;
  // Counted as installed while the device has not reported it yet: the page would say Installed
  // beside Install.
  const auto main = actionType(0, version.shared_from_this());
  const bool stillInstall = main && main->first == ActionType::install;
  installedLabel->setText(localizedStringForKey(stillInstall ? "Installing..." : "Installed"));
}

// Sets the heights for three cases: no screenshots collapses the strip, one shows the strip
// without a page control, and two or more show both.
void AppInventoryDetailViewController::updateScreenshots(AppVersionModel& version) {
  const int count = static_cast<int>(version.screenshotUrls().size());
  screenshotsPageControl->setNumberOfPages(count);
  screenshotsPageControl->setCurrentPage(0);
  if (count > 0) {
    // Must hold a cell and the section's top inset of 8: 290 + 8 = 298 fits into 330, and 255 + 8
    // = 263 fits into 275. Keep it in step with sizeForItemAt.
    screenshotsCollectionViewHeightConstraint->setConstant(regularRegular() ? 330 : 275);
    screenshotsCollectionView->setHidden(false);
    const bool paged = count >= 2;
    screenshotsPageControlHeightConstraint->setConstant(paged ? kPageControlHeight : 0);
    screenshotsPageControl->setHidden(!paged);
    screenshotsPageControlSectionHeightConstraint->setConstant(paged ? kPageControlSectionHeight : 1);
  } else {
    screenshotsCollectionViewHeightConstraint->setConstant(0);
    screenshotsCollectionView->setHidden(true);
    screenshotsPageControlHeightConstraint->setConstant(0);
    screenshotsPageControl->setHidden(true);
    screenshotsPageControlSectionHeightConstraint->setConstant(1);
  }
  // Also needed for the same number of screenshots, since the URLs may belong to another version.
  screenshotsCollectionView->reloadData();
}

void AppInventoryDetailViewController::updateDescription(AppVersionModel& version) {
  descriptionHeaderLabel->setText(localizedStringForKey("Description"));
  const auto& description = version.appDescription();
  // A missing text and an empty one are treated alike: the section is hidden and its height goes
  // to 0, so the page closes the gap.
  if (description && !description->empty()) {
    descriptionLabel->setText(description);
    continueReadingButton->setTitle(localizedStringForKey("Continue Reading"));
    descriptionView->setHidden(false);
    descriptionViewHeightConstraint->setConstant(kDescriptionHeight);
  } else {
    descriptionView->setHidden(true);
    descriptionViewHeightConstraint->setConstant(0);
  }
}

// The result depends on the label frames, so the call from updateContent can only work with the
// old ones; viewDidLayoutSubviews calls again once the new frames are set. A version without the
// text leaves that button alone, since its whole section is hidden.
void AppInventoryDetailViewController::updateContinueReadingButtons(AppVersionModel& version) {
  if (version.appDescription() && !version.appDescription()->empty()) {
    continueReadingButton->setHidden(!isTextTruncated(*descriptionLabel));
  }
  if (version.changelog() && !version.changelog()->empty()) {
    // The changelog may mix fonts, so its height is measured from the styled text instead of using
    // the description's truncation test.
    const double height = changelogText_ ? styledTextHeight(*changelogText_, changelogLabel->frame().width()) : 0;
    changelogContinueReadingButton->setHidden(!(height > changelogLabel->frame().height()));
  }
}

void AppInventoryDetailViewController::updateInformation(AppVersionModel& version) {
  informationHeaderLabel->setText(localizedStringForKey("Information"));
  // Stays empty when there is no information or it cannot be written out; the view is then loaded
  // without a document instead of keeping the one from another version.
  std::optional<std::string> json;
  try {
    const auto information = version.informationJson();
    if (!information.is_null()) json = information.dump();
  } catch (const nlohmann::json::exception&) {
    json.reset();  // text that is not UTF-8 cannot be written
  }
  informationJsonView->load(std::move(json), "#/information");
  // Must follow load, as the height depends on the new content. viewDidLayoutSubviews reads that
  // height when it places the section.
  informationJsonView->fitToContent();
}

void AppInventoryDetailViewController::updateChangelog(AppVersionModel& version) {
  changelogHeaderLabel->setText(localizedStringForKey("Changelog"));
  const auto& changelog = version.changelog();
  // The empty check also protects the call to front() below, which is undefined for an empty
  // string.
  if (!changelog || changelog->empty()) {
    changelogView->setHidden(true);
    changelogViewHeightConstraint->setConstant(0);
    return;
  }
  // Changelogs of native apps are rendered as Markdown in any case, those of other types only when
  // they start with '#'. The rest is shown as written, in one 14-point font.
  if (version.type() == "NATIVE" || changelog->front() == '#') {
    auto rendered = renderMarkdown(*changelog);
    if (rendered.ok()) {
      auto text = std::move(rendered).value();
      increaseFontSize(text, 3);
      // Only the colour is set here, so the fonts that rendering chose for headings and body text
      // stay.
      platform::TextAttributes colour;
      colour.foregroundColor = colorWithRGBHex(0x3C3C3C);
      text.addAttributes(colour);
      changelogText_ = std::move(text);
    }
  } else {
    platform::TextAttributes plain;
    plain.font = platform::Font::systemFont(14);
    plain.foregroundColor = colorWithRGBHex(0x3C3C3C);
    changelogText_ = platform::AttributedString(*changelog, plain);
  }
  // The styled text is kept in changelogText_ as well, where the height check and the changelog
  // reader pick it up.
  changelogLabel->setAttributedText(changelogText_);
  changelogContinueReadingButton->setTitle(localizedStringForKey("Continue Reading"));
  changelogView->setHidden(false);
  changelogViewHeightConstraint->setConstant(kChangelogHeight);
}

// Shows one reason at most, in a fixed order: expired profile, then wrong device, then system
// version. An expired app that also needs a newer system therefore reports only the profile.
void AppInventoryDetailViewController::updateIncompatibility(AppVersionModel& version) {
  const bool expired = version.isExpired();
  const bool device = version.isSuitableForDevice();
  if (!expired && device && version.isSuitableForOSVersion()) {
    setIncompatibilityViewHidden(true);
    return;
  }
  setIncompatibilityViewHidden(false);
  if (auto top = incompatibilityTopConstraint.lock()) top->setConstant(kIncompatibilitySpacing);
  if (auto bottom = incompatibilityBottomConstraint.lock()) bottom->setConstant(kIncompatibilitySpacing);
  auto text = incompatibilityText.lock();
  if (!text) return;
  text->setFont(platform::Font::systemFont(15));
  if (expired) {
    text->setText(localizedStringForKey("Provisioning profile expired!"));
  } else if (!device) {
    text->setText(localizedStringForKey("App is only available for iPad!"));
  } else if (const auto& os = version.osVersion()) {
    text->setText(stringWithFormat(localizedStringForKey("App requires iOS %@"), {*os}));
  } else {
    text->setText(localizedStringForKey("App requires a newer iOS version!"));
  }
}

// MARK: - Actions

std::optional<std::pair<ApplicationActionType, std::string>> AppInventoryDetailViewController::actionType(
    int position, const std::shared_ptr<AppVersionModel>& version) {
  // The negative check must come before the cast, because -1 would turn into a huge unsigned
  // position.
  if (!version || position < 0) return std::nullopt;
  return unfilteredAction(*version, static_cast<std::size_t>(position));
}

// Fills the three direct buttons from positions 0 to 2 of the action list, then decides which
// buttons show and whether they can be pressed.
void AppInventoryDetailViewController::updateActionButtons(AppVersionModel& version) {
  auto shared = version.shared_from_this();
  if (const auto main = actionType(0, shared)) {
    mainActionButton->setTitle(main->second);
    // An app that has already been requested gets the page's own background colour, so its main
    // button no longer stands out as something to press.
    mainActionButton->setBackgroundColor(main->first == ActionType::requested ? colorWithRGBHex(0xFAFAFA)
                                                                              : actionColor());
  }
  const auto secondary = actionType(1, shared);
  if (secondary) secondaryActionButton->setTitle(secondary->second);
  secondaryActionButton->setHidden(!secondary);
  const auto tertiary = actionType(2, shared);
  if (tertiary) tertiaryActionButton->setTitle(tertiary->second);
  tertiaryActionButton->setHidden(!tertiary);

  const std::size_t count = version.actionTypes() ? version.actionTypes()->count() : 0;
  // On a compact screen the more button appears from three actions on, beside the three direct
  // buttons. On a regular one three actions fit the buttons, so it appears only with a fourth.
  const std::size_t moreThreshold = regularRegular() ? 4 : 3;
  // Public apps have their own rule for enabling the buttons and are not asked for hasActions; the
  // visibility of their main button is left as it is.
  const auto* publicApp = dynamic_cast<const PublicAppModel*>(&version);
  const bool enabled = publicApp ? publicApp->actionButtonEnabled() : version.canDoAction();
  for (const auto& button : {mainActionButton, secondaryActionButton, tertiaryActionButton, moreActionsButton}) {
    button->setEnabled(enabled);
    // Set on enabled buttons as well, so a reason from an earlier state does not stay behind.
    button->setDisabledReason(AppInventoryViewControllerDataSource::disabledActionReason(version));
  }
  const bool actions = publicApp || version.hasActions();
  if (!publicApp) mainActionButton->setHidden(!actions);
  secondaryActionButton->setHidden(!actions || count < 2);
  tertiaryActionButton->setHidden(!actions || count < 3);
  moreActionsButton->setHidden(count < moreThreshold);
}

// Looks the action up again at the time of the press instead of remembering it from the last
// update; nothing happens if that position no longer has one.
void AppInventoryDetailViewController::pressActionButton(int position) {
  const auto version = selectedAppVersion();
  const auto action = actionType(position, version);
  if (!version || !action) return;
  performAction(action->first, version);
}

// Shared end point of the direct buttons and the sheet. Codes that need a screen of their own are
// handled first and return; what is left goes to the session's action handler.
void AppInventoryDetailViewController::performAction(ApplicationActionType code,
                                                     const std::shared_ptr<AppVersionModel>& version) {
  const auto& session = session_;
  if (code == ActionType::request) {
    performSegue(kRequestAppSegue, shared_from_this());
    return;
  }
  // With an active review workflow, a version that is already ready to release gets a message
  // instead of the approval form. In other cases approve falls through to the form below.
  if (code == ActionType::approve && version) {
    const auto workflow = session ? session->reviewWorkflowModel() : nullptr;
    if (workflow && workflow->workflowActive() && version->isStatusReadyToRelease()) {
      showReadyToReleaseMessage(*version);
      return;
    }
  }
  if (code == ActionType::approve || code == ActionType::reject) {
    // Must be set before the segue starts, because prepare reads it to fill the form and then
    // clears it.
    selectedAction_ = code;
    performSegue(kPerformActionSegue, shared_from_this());
    return;
  }
  // showAddToHomeScreen tells whether it took care of the action; if it returns false, the general
  // handler below gets it.
  if (code == ActionType::addHomeScreen && selectedAppVersion() && showAddToHomeScreen(selectedAppVersion())) {
    return;
  }
  const auto handler = session ? session->applicationActionHandler() : nullptr;
  if (!handler || !version) return;
  auto self = std::static_pointer_cast<AppInventoryDetailViewController>(shared_from_this());
  // The refresh comes one second after the handler's callback, which gives the new state time to
  // settle. The user token ties it to the account that started the action.
  handler->handleAction(code, version, self, true, [self, user = userToken(session)] {
    // The deferred refresh keeps the screen alive until it has run, or until its user leaves.
    postToMainAfter(platform::Seconds(1), user, [self] { self->refresh(); });
  });
}

// Called on each content update and each timer tick. The spinner runs in two phases: while the
// session reports an installation, and after that until the main action is no longer Install or
// the deadline has passed.
void AppInventoryDetailViewController::updateInstallationActivity(AppVersionModel& version) {
  const auto& session = session_;
  const auto now = platform::RunLoop::main().clock()->now();
  if (session && session->isInstallingApp(version)) {
    installationActivityIndicatorView->startAnimating();
    // The title is made invisible instead of being removed, so the button keeps its size under the
    // spinner.
    mainActionButton->setTitleColor(Color::clear());
    // Moved forward on each call that still finds the app installing. If the last such call is at
    // second 105, the deadline is 165, however long the installation has taken.
    installedApplicationActivityTimeout_ =
        now + std::chrono::duration_cast<platform::Clock::Monotonic::duration>(kInstallingDeadline);
    // One repeating timer is enough; without this check each refresh during an installation would
    // add another.
    if (!installationRecheckTimer_ || !installationRecheckTimer_->isValid()) {
      std::weak_ptr<AppInventoryDetailViewController> weak =
          std::static_pointer_cast<AppInventoryDetailViewController>(shared_from_this());
      installationRecheckTimer_ = platform::RunLoop::main().scheduleTimer(kInstallingRecheck, true, [weak] {
        if (auto self = weak.lock()) self->recheckInstallation();
      });
    }
    return;
  }
  // Reported as no longer installing: the device may not have finished yet, so the spinner stays
  // while the main action is still Install, until the deadline passes.
  const auto main = actionType(0, version.shared_from_this());
  // No timer is started here: the one from the first phase is still ticking and will end this
  // phase too. Public apps skip the wait, so their spinner stops as soon as the session no longer
  // reports an installation.
  if (installedApplicationActivityTimeout_ && now < *installedApplicationActivityTimeout_ && main &&
      main->first == ActionType::install && version.type() != "PUBLIC") {
    installationActivityIndicatorView->startAnimating();
    mainActionButton->setTitleColor(Color::clear());
    return;
  }
  installedApplicationActivityTimeout_.reset();
  // The pointer stays set, but the timer is no longer valid, so the next installation schedules a
  // new one.
  if (installationRecheckTimer_) installationRecheckTimer_->invalidate();
  installationActivityIndicatorView->stopAnimating();
  mainActionButton->setTitleColor(Color::whiteColor());
  // The label may still say Installing... from the last content update, and no other update is
  // bound to follow.
  updateInstalledLabel(version);
}

void AppInventoryDetailViewController::recheckInstallation() {
  if (auto version = selectedAppVersion()) {
    updateInstallationActivity(*version);
  } else if (installationRecheckTimer_) {
    // Without a selected version there is nothing to follow, and the timer would tick for as long
    // as the screen lives.
    installationRecheckTimer_->invalidate();
  }
}

// MARK: - Release-status strip

std::vector<AppInventoryDetailViewController::ReleaseStatusButtonConfiguration>
AppInventoryDetailViewController::releaseStatusButtonConfigurations() {
  std::weak_ptr<AppInventoryDetailViewController> weak =
      std::static_pointer_cast<AppInventoryDetailViewController>(shared_from_this());
  // Builds the press handler for one status. It captures the screen weakly, because the screen
  // owns the buttons that keep the handler.
  auto handler = [weak](ReleaseStatus status) {
    return [weak, status](Button&) {
      if (auto self = weak.lock()) self->selectReleaseStatus(status);
    };
  };
  const bool rights = userMaySeeReview();
  // The order must match the button list in setupReleaseStatusButtons, which pairs the two by
  // position. Release needs only an existing version; the other two also need the review right.
  return {
      {ReleaseStatus::release, app_ && app_->releaseVersion != nullptr, firstButtonEqualWidthConstraint,
       handler(ReleaseStatus::release)},
      {ReleaseStatus::review, rights && app_ && app_->reviewVersion != nullptr, secondButtonEqualWidthConstraint,
       handler(ReleaseStatus::review)},
      {ReleaseStatus::development, rights && app_ && app_->developmentVersion != nullptr,
       thirdButtonEqualWidthConstraint, handler(ReleaseStatus::development)},
  };
}

void AppInventoryDetailViewController::setupReleaseStatusButtons() {
  const std::vector<std::shared_ptr<BVTabBarButton>> buttons{firstReleaseStatusButton, secondReleaseStatusButton,
                                                             thirdReleaseStatusButton};
  // All tabs are cleared first, so without a selected version the strip stays empty and no old
  // handler can be pressed.
  for (const auto& button : buttons) {
    button->buttonPressHandler = nullptr;
    button->setHidden(true);
  }
  // Each setup makes new constraints, so those of the last one must go first; otherwise they would
  // pile up with every refresh and conflict when the number of tabs changes.
  for (const auto& [button, constraints] : dynamicConstraintsOfReleaseStatusButtons_) {
    LayoutConstraint::deactivate(constraints);
    for (const auto& constraint : constraints) tabBar->removeConstraint(constraint);
  }
  if (!selectedAppVersion()) return;
  const auto configurations = releaseStatusButtonConfigurations();
  const int enabled = static_cast<int>(
      std::count_if(configurations.begin(), configurations.end(), [](const auto& c) { return c.isEnabled; }));
  for (std::size_t position = 0; position < buttons.size(); ++position) {
    configureReleaseStatusButton(buttons[position], static_cast<int>(position), configurations[position], enabled);
  }
}

// The position is the tab's fixed place in the strip, not its rank among the visible ones: with
// only release and development enabled, development still has position 2.
void AppInventoryDetailViewController::configureReleaseStatusButton(
    const std::shared_ptr<BVTabBarButton>& button, int position, const ReleaseStatusButtonConfiguration& configuration,
    int enabledCount) {
  button->setSelected(configuration.status == selectedReleaseStatus_);
  const std::string title = localizedStringForKey(configuration.status == ReleaseStatus::release  ? "Release"
                                                  : configuration.status == ReleaseStatus::review ? "Review"
                                                                                                  : "Develop");
  button->setButtonTitle(platform::localizedUppercase(title));
  button->buttonPressHandler = configuration.isEnabled ? configuration.pressHandler : nullptr;
  button->setHidden(!configuration.isEnabled);
  // A disabled tab is hidden and gets no constraints, so it takes no part in sharing the width.
  if (!configuration.isEnabled) return;
  // One or two tabs are half the strip wide, three a third each: at a width of 320 that is 160 or
  // about 107. A single tab is thus not stretched over the whole strip, but centred below.
  const double multiplier = enabledCount == 1 || enabledCount == 2 ? 0.5
                            : enabledCount == 3                    ? 0.333
                                                                   : 1.0 / enabledCount;
  std::vector<std::shared_ptr<LayoutConstraint>> made{withMultiplier(*configuration.equalWidthConstraint, multiplier)};
  if (enabledCount == 1) {
    made.push_back(LayoutAnchor(tabBar, LayoutAttribute::centerX)
                       .constraintEqualTo(LayoutAnchor(button, LayoutAttribute::centerX)));
  } else if (position == 0) {
    // Keeps the first tab from starting more than 1 point left of the strip.
    made.push_back(LayoutAnchor(tabBar, LayoutAttribute::leading)
                       .constraintLessThanOrEqualTo(LayoutAnchor(button, LayoutAttribute::leading), 1));
  } else if (position == 2) {
    // Lets the last tab end at most 2 points beyond the strip's right edge.
    made.push_back(LayoutAnchor(button, LayoutAttribute::trailing)
                       .constraintLessThanOrEqualTo(LayoutAnchor(tabBar, LayoutAttribute::trailing), 2));
  }
  for (const auto& constraint : made) {
    tabBar->addConstraint(constraint);
    constraint->setActive(true);
  }
  // The key is the button's address, which stays valid because the screen holds the buttons. The
  // entry lets the next setup take these constraints off again.
  dynamicConstraintsOfReleaseStatusButtons_[button.get()] = made;
}

void AppInventoryDetailViewController::selectReleaseStatus(ReleaseStatus status) {
  const ReleaseStatus previous = selectedReleaseStatus_;
  selectedReleaseStatus_ = status;
  // A press on the tab already shown changes nothing, so neither the slide nor the refresh runs.
  if (status == previous) return;
  // The slide follows the order of the status values: a lower one enters from the left, a higher
  // one from the right. It is added before refresh so that the new content moves in with it.
  contentView->layer().addAnimation(Transition{"push", status < previous ? "fromLeft" : "fromRight", 0.2, ""},
                                    kTransitionKey);
  refresh();
}

// MARK: - Notifications

void AppInventoryDetailViewController::applicationActionTypeChanged(const platform::Notification& notification) {
  const auto* version = static_cast<const AppVersionModel*>(notification.object);
  const auto changedApp = version ? version->appUuid() : std::nullopt;
  const auto shownApp = app_ ? app_->appUuid : std::nullopt;
  if (changedApp == shownApp) refresh();
}

// Swaps the shown app for its counterpart in the reloaded list and tries to keep the user on the
// same version. If neither the selected status nor the version last shown can be found, the screen
// closes.
void AppInventoryDetailViewController::applicationListLoaded() {
  if (!app_) {
    leaveToInventory();
    return;
  }
  // A public app is not looked up in the session's list, where its absence would close the page;
  // it is only redrawn.
  if (std::dynamic_pointer_cast<PublicAppModel>(selectedAppVersion())) {
    refresh();
    return;
  }
  if (!app_->appUuid) {
    leaveToInventory();
    return;
  }
  const auto& session = session_;
  const auto list = session ? session->applicationList() : nullptr;
  std::optional<App> reloaded;
  if (list) {
    const auto& apps = list->apps().apps();
    // The entry is copied out, so app_ does not depend on the list staying as it is.
    if (auto found = apps.find(*app_->appUuid); found != apps.end()) reloaded = found->second;
  }
  // Stays empty when there is no list or the app is gone from it, and the checks below then lead
  // to leaveToInventory.
  app_ = reloaded;
  if (app_ && app_->version(selectedReleaseStatus_)) {
    refresh();
    return;
  }
  if (app_) {
    // The selected status has no version any more, but the version itself may have moved: if the
    // one shown under review now stands under release, its id matches there and the page follows
    // it to that tab.
    for (const auto& version : {app_->releaseVersion, app_->reviewVersion, app_->developmentVersion}) {
      if (!version || version->uuid() != lastSelectedAppVersionUuid_) continue;
      // The status comes from the version's own text. If that text is not a known status, the
      // search ends and the screen closes.
      if (const auto status = releaseStatusFromText(version->releaseStatus())) {
        selectedReleaseStatus_ = *status;
        refresh();
        return;
      }
      break;
    }
  }
  leaveToInventory();
  // No version is selected at this point, so this clears the tabs and the action observer that
  // belonged to the vanished one.
  refresh();
}

// MARK: - Screenshot strip

int AppInventoryDetailViewController::numberOfItemsInSection(CollectionView&, int) { return numberOfScreenshots(); }

std::shared_ptr<CollectionViewCell> AppInventoryDetailViewController::cellForItemAt(CollectionView& collectionView,
                                                                                    IndexPath indexPath) {
  auto dequeued = collectionView.dequeueReusableCell(ScreenshotCollectionViewCell::kReuseIdentifier, indexPath);
  auto cell = std::dynamic_pointer_cast<ScreenshotCollectionViewCell>(dequeued);
  if (!cell) return std::make_shared<CollectionViewCell>();
  const auto version = selectedAppVersion();
  // The strip may ask with an index from before a change of version, so the range is checked;
  // outside it the cell is returned unfilled.
  if (version && indexPath.item >= 0 && static_cast<std::size_t>(indexPath.item) < version->screenshotUrls().size()) {
    const auto& url = version->screenshotUrls()[static_cast<std::size_t>(indexPath.item)];
    // This URL is the cell's identity: imageLoaded uses it to find the cell for a late image, and
    // prepare uses it to find the viewer's start page.
    cell->screenshotIdentifier = url;
    cell->showImage(ImageLoader::instance().loadImageWithURL(url, this));
  }
  return cell;
}

// Both heights must fit the strip heights set in updateScreenshots.
std::optional<Size> AppInventoryDetailViewController::sizeForItemAt(CollectionView&, CollectionViewLayout&, IndexPath) {
  return regularRegular() ? Size(163, 290) : Size(144, 255);
}

std::optional<double> AppInventoryDetailViewController::minimumLineSpacingForSectionAt(CollectionView&,
                                                                                       CollectionViewLayout&, int) {
  return regularRegular() ? 24 : 10;
}

// The side inset grows with the screen's flexible padding: on a regular screen in portrait it is
// the fixed inset plus 40.
std::optional<EdgeInsets> AppInventoryDetailViewController::insetForSectionAt(CollectionView&, CollectionViewLayout&,
                                                                              int) {
  const double side = kScreenshotSideInset + normedFlexibleHorizontalPadding();
  return EdgeInsets{8, side, 0, side};
}

// A drag can end without any deceleration, so the page is updated here as well as after the strip
// has come to rest.
void AppInventoryDetailViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
  if (&scrollView == screenshotsCollectionView.get()) updatePageControlAfterScrolling();
}

void AppInventoryDetailViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
  if (&scrollView == screenshotsCollectionView.get()) updatePageControlAfterScrolling();
}

// Works out the page from the scroll offset, as the strip does not stop at page borders. The
// division below is reached only with at least one screenshot and a positive width.
void AppInventoryDetailViewController::updatePageControlAfterScrolling() {
  const int count = numberOfScreenshots();
  const double offset = screenshotsCollectionView->contentOffset().x;
  const double contentWidth = screenshotsCollectionView->contentSize().width;
  if (count == 0 || contentWidth <= 0) {
    screenshotsPageControl->setCurrentPage(0);
  } else if (offset + screenshotsCollectionView->frame().width() >= contentWidth) {
    // At the right end the last page is set directly, because several cells fit side by side and
    // the offset alone would never reach the last one.
    screenshotsPageControl->setCurrentPage(count - 1);
  } else {
    // Each screenshot gets an equal share of the content width, rounded up: with 5 screenshots
    // over 800 points a share is 160, so offset 170 gives 1.06 and page 2, counted from 0. A
    // negative offset from overscrolling counts as 0.
    const double page = std::ceil(std::max(0.0, offset) / (contentWidth / count));
    screenshotsPageControl->setCurrentPage(static_cast<int>(std::min<double>(page, count - 1)));
  }
}

// Receives images that were not ready when they were asked for. The URL decides where one belongs,
// so an image for a version no longer shown matches neither the icon nor a cell and is ignored.
bool AppInventoryDetailViewController::imageLoaded(const ImagePtr& image, const std::string& url) {
  const auto version = selectedAppVersion();
  if (version && version->iconUrl() == url) {
    // A failed icon load leaves the placeholder from updateHeader in place.
    if (image) appIconView->setImage(image);
    return true;
  }
  if (!image) return true;
  // Only visible cells need the image now; others ask the loader for it when cellForItemAt fills
  // them. The loop does not stop at the first match, since the same URL may be listed twice.
  for (const auto& visible : screenshotsCollectionView->visibleCells()) {
    auto cell = std::dynamic_pointer_cast<ScreenshotCollectionViewCell>(visible);
    if (!cell || cell->screenshotIdentifier != url) continue;
    cell->showImage(image);
    if (const auto path = screenshotsCollectionView->indexPathForCell(*cell)) {
      screenshotsCollectionView->reloadItems({*path});
    }
  }
  return true;
}

}  // namespace brenvold

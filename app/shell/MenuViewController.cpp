// SPDX-License-Identifier: Apache-2.0
#include "app/shell/MenuViewController.h"

#include <cmath>

#include <unicode/unistr.h>

#include "app/components/ShellNavigation.h"
#include "app/config/Configuration.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/UserModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/SessionNotifications.h"
#include "app/session/ShellSession.h"
#include "app/shell/MainViewController.h"
#include "app/shell/MenuSectionHeader.h"
#include "app/shell/MenuTableCell.h"
#include "app/support/DeviceUtility.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "app/support/ViewControllerAdditions.h"
#include "kit/accounts/UserInfoWrapper.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Font.h"
#include "platform/foundation/LocalizableKey.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextCompare.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

using platform::Color;
using platform::ui::IndexPath;
using platform::ui::Rect;
using platform::ui::ViewController;
namespace Autoresizing = platform::ui::AutoresizingMask;

namespace {

// Builds the side menu and turns a chosen row into a screen. MenuBuildInput::current reads the
// session into plain values, MainMenu::build makes sections and rows from them and notes where
// special rows stand, and the controller shows the result in a table. A tap and the select methods
// both end in chooseItem, which puts the row's screen on top of the sliding container or posts the
// row's notification. The menu is built once, in the constructor; a newly loaded app list only
// refreshes the cells.
constexpr const char* kMenuLog = "Menu";
constexpr double kTitleBarHeight = 74;
constexpr double kHeaderHeight = 32;

// ICU changes the case of letters beyond ASCII too, and the text may grow: "Straße" becomes
// "STRASSE".
std::string upperCased(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toUpper().toUTF8String(out);
  return out;
}

// An equal version passes, so 12.0.0 meets a minimum of 12.0.0.
bool systemVersionAtLeast(const std::string& systemVersion, const char* minimum) {
  return platform::compareVersions(systemVersion, minimum) != std::strong_ordering::less;
}

// Takes a level from 0 to 255: 60 gives a white value of about 0.235.
Color menuGrey(int level, double alpha = 1) { return Color::white(level / 255.0, alpha); }

/// The session's configuration, else the shipped one.
std::shared_ptr<const Configuration> menuConfiguration(const ShellSession& session) {
  if (auto configuration = session.configuration()) return configuration;
  // Made and read from the file on each call, so callers that need several values should keep the
  // result.
  auto shipped = std::make_shared<Configuration>();
  shipped->readConfigurationFile();
  return shipped;
}

/// "%@ (%@)": the bundle's build version and the day the program file was last changed.
std::string footerVersionText() {
  const auto& bundle = platform::Bundle::main();
  // Stays empty when the file's date cannot be read; a build version of 120 then gives "120 ()".
  std::string date;
  if (auto modified = platform::FileManager::defaultManager().modificationDate(bundle.executablePath());
      modified.ok()) {
    date = platform::DateFormatter("yyyy-MM-dd").stringFromDate(modified.value());
  }
  return platform::formatLocalized("%@ (%@)", {bundle.buildVersion().value_or(""), date});
}

}  // namespace

// Takes a snapshot, so the rows do not follow later changes in the session. Parts the session
// lacks leave their fields as MenuBuildInput starts them.
MenuBuildInput MenuBuildInput::current(const ShellSession& session) {
  MenuBuildInput input;
  input.showTeacherView = session.showTeacherView();
  input.isShared = session.isShared();
  input.isEnrolled = session.isEnrolled();
  if (const auto authorization = session.currentAuthorization()) {
    // An authorization can come without an organization or a user, so each is tested before its
    // name is read.
    if (authorization->organization) input.organizationName = authorization->organization->name;
    if (authorization->user) input.userFullName = authorization->user->fullName();
  }
  if (const auto user = session.userModel()) {
    input.showAppstore = user->showAppstore();
    input.allowReviewView = user->allowReviewView();
    input.allowDevelopmentView = user->allowDevelopmentView();
    input.showUpdatesView = user->showUpdatesView();
    input.allowAppstoreSearch = user->allowAppstoreSearch();
  }
  if (const auto settings = session.serverSettings()) input.faqCount = settings->faqs().size();
  // A row for a storyboard that the program does not carry would open nothing, so its presence is
  // part of the input.
  input.hasFilesStoryboard = platform::ui::Storyboard::exists("Brenvold Files");
  input.hasCameraStoryboard = platform::ui::Storyboard::exists("Camera");
  input.systemVersion = platform::ui::Device::current().systemVersion;
  return input;
}

// The order of the calls is the order on screen: lessons, shared device, organization, user,
// files, support. The organization, user and support sections are added in each case; if the
// organization has no rows, its section stays empty and headerShown keeps its title off the
// screen.
MainMenu MainMenu::build(const MenuBuildInput& input, const Configuration& configuration) {
  MainMenu menu;
  // The section joins the menu at once, before it has rows, because `here` counts the sections to
  // find its index.
  const auto section = [&](const std::optional<std::string>& title) {
    auto added = MainMenuSection::sectionWithTitle(title ? std::optional(upperCased(*title)) : std::nullopt);
    menu.sections.push_back(added);
    return added;
  };
  // Gives the position the next row will get. It must be called before addItem and only for the
  // section added last, since the section index comes from the number of sections. With three
  // sections, the last holding one row, it gives section 2, row 1.
  const auto here = [&](const std::shared_ptr<MainMenuSection>& in) {
    return IndexPath(static_cast<int>(menu.sections.size()) - 1, static_cast<int>(in->items().size()));
  };
  // `title` is a localization key, looked up here, and not the text to show.
  const auto storyboardItem = [](const char* storyboard, std::string icon, const char* title, bool navigation,
                                 CountListType type = CountListTypes::none) {
    return MainMenuItem::itemWithStoryboardName(storyboard, std::move(icon), localizedStringForKey(title), navigation,
                                                type);
  };
  const auto logoutItem = [&] {
    return MainMenuItem::itemWithNotifyCommand(constBrenvoldLogoutNotification, configuration.iconMenuLogout(),
                                               localizedStringForKey("Logout"));
  };

  if (input.showTeacherView) {
    section(localizedStringForKey("Education"))
        ->addItem(storyboardItem("Manage Lessons", configuration.iconMenuEducation(),
                                 platform::localizableKey("Lesson"), true));
  }
  if (input.isShared) {
    auto shared = section(localizedStringForKey("Brenvold Shared Device"));
    menu.sharedDeviceItemIndexPath = here(shared);
    shared->addItem(storyboardItem("Shared Device", configuration.iconMenuSharedDevice(),
                                   platform::localizableKey("Overview"), false));
    // Posts the same notification as the logout row of the user section; only the label differs.
    shared->addItem(MainMenuItem::itemWithNotifyCommand(constBrenvoldLogoutNotification, configuration.iconMenuLogout(),
                                                        localizedStringForKey("Logout from device")));
  }

  auto organization = section(input.organizationName);
  // Any one of the three rights is enough for the Apps row.
  if (input.showAppstore || input.allowReviewView || input.allowDevelopmentView) {
    // This row and the two below open the same storyboard. Each item keeps a screen of its own,
    // and the count type handed over on choosing tells that screen which list it is for.
    organization->addItem(storyboardItem("AppInventory", configuration.iconMenuApps(), platform::localizableKey("Apps"),
                                         true, CountListTypes::allApps));
  }
  if (input.showUpdatesView) {
    // The row is 1 when the Apps row was added above and 0 otherwise, so the position is taken
    // here and not fixed.
    menu.updateItemIndexPath = here(organization);
    organization->addItem(storyboardItem("AppInventory", configuration.iconMenuUpdates(),
                                         platform::localizableKey("Updates"), true, CountListTypes::updates));
  }
  if (input.allowAppstoreSearch) {
    organization->addItem(storyboardItem("AppInventory", configuration.iconMenuRequest(),
                                         platform::localizableKey("RequestPublicApp"), true,
                                         CountListTypes::publicAppRequests));
  }

  auto user = section(input.userFullName);
  // An enrolled device gets the compliance row in place of logout.
  if (input.isEnrolled) {
    menu.complianceItemIndexPath = here(user);
    user->addItem(
        storyboardItem("Compliance", configuration.iconMenuCompliance(), platform::localizableKey("compliance"), true));
  } else {
    user->addItem(logoutItem());
  }

  // Stays null when there is no files section; the Camera row then joins the user's section. Being
  // added at the end, it does not shift the compliance position noted above.
  std::shared_ptr<MainMenuSection> files;
  if (input.hasFilesStoryboard && systemVersionAtLeast(input.systemVersion, "12.0.0")) {
    files = section(localizedStringForKey("Brenvold Files"));
    files->addItem(
        storyboardItem("Brenvold Files", configuration.iconMenuFiles(), platform::localizableKey("Shares"), true));
  }
  if (input.hasCameraStoryboard && systemVersionAtLeast(input.systemVersion, "13.0")) {
    // Passed as a ready image, so the cell draws it through its symbol view and tints it for the
    // theme.
    auto symbol = std::make_shared<const platform::ui::Image>(std::string("camera"), platform::ui::Size{28, 22});
    (files ? files : user)
        ->addItem(MainMenuItem::itemWithStoryboardName("Camera", symbol, localizedStringForKey("Camera"), false));
  }

  auto support = section(localizedStringForKey("Support"));
  if (input.faqCount > 0) {
    support->addItem(storyboardItem("Faq", configuration.iconMenuFaq(), platform::localizableKey("FAQ"), true));
  }
  // Contact and Imprint are added without a condition, so the menu has a row with a screen
  // whatever the input is.
  support->addItem(
      storyboardItem("Support", configuration.iconMenuContact(), platform::localizableKey("Contact"), true));
  support->addItem(
      storyboardItem("Imprint", configuration.iconMenuImprint(), platform::localizableKey("Imprint"), true));
  return menu;
}

// `session` must not be null: it is read while the arguments are made, before the other
// constructor runs.
MenuViewController::MenuViewController(const std::shared_ptr<ShellSession>& session)
    : MenuViewController(session, MenuBuildInput::current(*session), menuConfiguration(*session)) {}

MenuViewController::MenuViewController(std::shared_ptr<ShellSession> session, const MenuBuildInput& input,
                                       std::shared_ptr<const Configuration> configuration)
    : session_(std::move(session)) {
  // Must come first, since the lines below read the configuration. Null stands for the session's
  // own or the shipped one.
  if (!configuration) configuration = menuConfiguration(*session_);
  lightTheme_ = configuration->isLightTheme();
  selectedColor_ = configuration->tintColor();
  // The sections do not change after this, which keeps the noted positions and the chosen row
  // valid.
  menu_ = MainMenu::build(input, *configuration);
  auto& center = platform::NotificationCenter::defaultCenter();
  // The tokens die with the menu, so the handlers may hold `this`.
  logoutObserver_ = center.addObserver(constBrenvoldLogoutNotification, nullptr,
                                       [this](const platform::Notification&) { onLogout(); });
  listObserver_ = center.addObserver(ApplicationListModel::kApplicationListLoadedNotification, nullptr,
                                     [this](const platform::Notification&) { applicationListLoaded(); });
  setEdgesForExtendedLayout(platform::ui::RectEdge::none);
}

void MenuViewController::loadView() {
  ViewController::loadView();
  auto root = view();
  const double w = root->bounds().width();
  const double h = root->bounds().height();
  const bool notched = DeviceUtility::runsOnAnyIphoneXModel();
  root->setBackgroundColor(lightTheme_ ? menuGrey(242) : menuGrey(60));

  // Height of the strip at the top. mainView_ starts below it, so the frames of the views inside
  // count from there.
  const double e = notched ? 16 : 4;
  auto strip = std::make_shared<platform::ui::View>(Rect(0, 0, w, e));
  strip->setAutoresizingMask(Autoresizing::flexibleWidth);
  strip->setBackgroundColor(lightTheme_ ? Color::whiteColor() : menuGrey(60));
  root->addSubview(strip);

  mainView_ = std::make_shared<platform::ui::View>(Rect(0, e, w, h - e));
  mainView_->setAutoresizingMask(Autoresizing::flexibleWidth | Autoresizing::flexibleHeight);
  mainView_->setBackgroundColor(Color::clear());
  mainView_->setClipsToBounds(true);
  root->addSubview(mainView_);

  // Height of the footer.
  const double f = notched ? 34 : 21;
  const double indent = notched ? 4 : 0;

  // Takes off 73 and not the bar's 74, so the table reaches one point under the footer. With a
  // height of 800, e = 4 and f = 21, the table is 702 high and ends at 776; the footer runs from
  // 775 to 796, the bottom of mainView_.
  tableView_ = std::make_shared<platform::ui::TableView>(Rect(0, kTitleBarHeight, w, h - e - f - 73));
  tableView_->setAccessibilityIdentifier("menu");
  tableView_->setAutoresizingMask(Autoresizing::flexibleWidth | Autoresizing::flexibleHeight);
  // Works only once a shared_ptr owns the controller, so the table is connected here and not in
  // the constructor.
  auto self = std::static_pointer_cast<MenuViewController>(shared_from_this());
  tableView_->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(self));
  tableView_->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(self));
  tableView_->setSeparatorStyle(platform::ui::TableView::SeparatorStyle::none);
  // The cells are clear, so this is the colour seen behind them.
  tableView_->setBackgroundColor(root->backgroundColor());
  tableView_->setScrollsToTop(false);
  tableView_->setCellLayoutMarginsFollowReadableWidth(false);
  mainView_->addSubview(tableView_);

  auto bar = std::make_shared<platform::ui::NavigationBar>();
  bar->setFrame(Rect(0, 0, w, kTitleBarHeight));
  bar->setAutoresizingMask(Autoresizing::flexibleWidth);
  bar->setTintColor(Color::whiteColor());
  bar->setTranslucent(false);
  auto barBackground = std::make_shared<platform::ui::View>(Rect(0, 0, w, kTitleBarHeight));
  barBackground->setBackgroundColor(lightTheme_ ? Color::clear() : menuGrey(60));
  bar->addSubview(barBackground);
  bar->setBarTintColor(lightTheme_ ? Color::whiteColor() : menuGrey(60));
  mainView_->addSubview(bar);

  menuTitleView_ = std::make_shared<platform::ui::View>(Rect(0, 0, w, kTitleBarHeight));
  menuTitleView_->setBackgroundColor(Color::clear());
  menuTitleView_->setAutoresizingMask(Autoresizing::flexibleLeftMargin | Autoresizing::flexibleRightMargin);
  bar->addSubview(menuTitleView_);
  const auto configuration = menuConfiguration(*session_);
  if (const auto& logoName = configuration->menuLogo()) {
    // With no such image the bar stays empty.
    if (auto logo = platform::ui::Image::named(*logoName)) {
      auto logoView = std::make_shared<platform::ui::ImageView>(logo);
      logoView->setBackgroundColor(Color::clear());
      const auto size = logo->size();
      // Centred across the width and, in height, in the part of the bar below e. With e = 4 and a
      // logo 30 high, y is 4 + (70 - 30) / 2 = 24.
      logoView->setFrame(
          Rect((w - size.width) / 2, e + (kTitleBarHeight - e - size.height) / 2, size.width, size.height));
      menuTitleView_->addSubview(logoView);
    }
  }
  setMenuTitleFrame();

  // Placed by the table's end and added after it, so the footer's top line covers the table's last
  // point.
  auto footer = std::make_shared<platform::ui::View>(Rect(0, tableView_->frame().maxY() - 1, kMenuWidth, f));
  footer->setAutoresizingMask(Autoresizing::flexibleWidth | Autoresizing::flexibleTopMargin);
  footer->setBackgroundColor(lightTheme_ ? Color::whiteColor() : menuGrey(16));
  // The indent moves the left edge only: 8 + 254 and 12 + 250 both end at 262.
  versionLabel_ = std::make_shared<platform::ui::Label>(Rect(8 + indent, 1, 254 - indent, 17));
  versionLabel_->setAutoresizingMask(Autoresizing::flexibleWidth | Autoresizing::flexibleHeight);
  versionLabel_->setBackgroundColor(Color::clear());
  versionLabel_->setTextColor(lightTheme_ ? menuGrey(112) : menuGrey(160));
  versionLabel_->setFont(platform::Font::systemFont(9));
  versionLabel_->setTextAlignment(platform::TextAlignment::left);
  footer->addSubview(versionLabel_);
  auto line = std::make_shared<platform::ui::View>(Rect(0, 0, kMenuWidth, 1));
  line->setAutoresizingMask(Autoresizing::flexibleWidth);
  line->setBackgroundColor(lightTheme_ ? menuGrey(217) : Color::clear());
  footer->addSubview(line);
  mainView_->addSubview(footer);
}

void MenuViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The day is formatted when the footer first shows, not when the menu is built behind the first
  // screen: the first date formatting of a process loads its calendar data (milliseconds).
  if (versionLabel_ && !versionLabel_->text()) versionLabel_->setText(footerVersionText());
}

// Centres the title view on the part of the menu the drawer reveals. The view is as wide as the
// whole screen area, so where that is wider than kMenuWidth the offset is negative and the logo
// moves left.
void MenuViewController::setMenuTitleFrame() {
  if (!menuTitleView_) return;
  auto frame = menuTitleView_->frame();
  // Whole points: the spare width is cut to a whole number and halved as one.
  const auto whole = static_cast<long>(kMenuWidth - frame.width());
  // Both cuts go towards zero: a spare width of -55.5 becomes -55, then -27.
  const long half = whole / 2;
  frame.origin.x = static_cast<double>(half);
  menuTitleView_->setFrame(frame);
}

// The container can only be found once the menu sits in it, so the drawer's width is set at
// layout, and again on each pass. Without a container only the title is moved.
void MenuViewController::viewWillLayoutSubviews() {
  if (auto sliding = slidingViewController(*this)) {
    sliding->setAnchorRightRevealAmount(kMenuWidth);
    sliding->setUnderLeftWidthLayout(platform::ui::SlidingViewController::UnderLeftWidthLayout::fullWidth);
  }
  setMenuTitleFrame();
}

int MenuViewController::numberOfSections(platform::ui::TableView&) { return static_cast<int>(menu_.sections.size()); }

int MenuViewController::numberOfRowsInSection(platform::ui::TableView&, int section) {
  // An unknown section has no rows, which keeps the index below in range.
  if (section < 0 || section >= static_cast<int>(menu_.sections.size())) return 0;
  return static_cast<int>(menu_.sections[section]->items().size());
}

std::shared_ptr<platform::ui::TableViewCell> MenuViewController::cellForRowAt(platform::ui::TableView& tableView,
                                                                              IndexPath indexPath) {
  // A reused cell still fits, because theme, selection colour and session stay the same for the
  // life of the menu.
  auto cell = std::dynamic_pointer_cast<MenuTableCell>(tableView.dequeueReusableCell(kCellIdentifier));
  if (!cell) cell = std::make_shared<MenuTableCell>(kCellIdentifier, lightTheme_, selectedColor_, session_);
  // The position is not checked here, so it must lie within the counts that the two methods above
  // report.
  cell->setMenuItem(menu_.sections[indexPath.section]->items()[indexPath.row()]);
  return cell;
}

std::optional<double> MenuViewController::heightForRowAt(platform::ui::TableView&, IndexPath) { return 44; }

// Asked for both the height and the view of a header, so the two agree. A title over no rows is
// not shown, as for an organization whose user has no rights to apps.
bool MenuViewController::headerShown(int section) const {
  if (section < 0 || section >= static_cast<int>(menu_.sections.size())) return false;
  const auto& shown = menu_.sections[section];
  return shown->title() && !shown->title()->empty() && !shown->items().empty();
}

std::optional<double> MenuViewController::heightForHeaderInSection(platform::ui::TableView&, int section) {
  return headerShown(section) ? kHeaderHeight : 0;
}

std::shared_ptr<platform::ui::View> MenuViewController::viewForHeaderInSection(platform::ui::TableView&, int section) {
  if (!headerShown(section)) return nullptr;
  // Each section's header is made once and kept; a reload only sets its section again.
  auto& header = sectionHeaders_[section];
  if (!header) {
    header = std::make_shared<MenuSectionHeader>(Rect(0, 0, view()->bounds().width(), kHeaderHeight), lightTheme_);
    header->setClipsToBounds(true);
  }
  header->setMenuSection(menu_.sections[section]);
  return header;
}

void MenuViewController::didSelectRowAt(platform::ui::TableView&, IndexPath indexPath) { chooseItem(indexPath); }

// Gives the item's kept screen or makes it now, and null when that fails. A storyboard's screen is
// used as it comes; a class's screen is put into a styled navigation controller when the item asks
// for navigation.
std::shared_ptr<ViewController> MenuViewController::screenOf(MainMenuItem& item) {
  if (item.viewController()) return item.viewController();
  std::shared_ptr<ViewController> screen;
  if (item.storyboardName()) {
    auto storyboard = platform::ui::Storyboard::storyboardWithName(*item.storyboardName());
    screen = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
    if (!screen) platform::Log::error(kMenuLog, "No screen in storyboard \"" + *item.storyboardName() + "\"");
  } else if (item.viewControllerClass()) {
    screen = item.viewControllerClass()();
    if (screen && item.hasNavigation()) {
      auto navigation = std::make_shared<NavigationController>(screen);
      const auto configuration = menuConfiguration(*session_);
      const auto& bar = navigation->navigationBar();
      bar->setTranslucent(false);
      platform::TextAttributes title;
      title.font = platform::Font::systemFont(DeviceUtility::runOnIPad() ? 18 : 16);
      title.foregroundColor = configuration->isLightTheme() ? configuration->titleColor() : Color::whiteColor();
      bar->setTitleTextAttributes(title);
      bar->setBarTintColor(configuration->navBarColor());
      screen = navigation;
    }
  }
  // Null is stored as well, which leaves the item as it was, so the next choice tries again.
  item.setViewController(screen);
  return screen;
}

// Positions outside the menu are ignored. A row with a screen changes the top view and closes the
// drawer; a row with a notification only posts it.
void MenuViewController::chooseItem(IndexPath indexPath) {
  if (indexPath.section < 0 || indexPath.section >= static_cast<int>(menu_.sections.size())) return;
  const auto& items = menu_.sections[indexPath.section]->items();
  if (indexPath.row() < 0 || indexPath.row() >= static_cast<int>(items.size())) return;
  const auto item = items[indexPath.row()];
  auto sliding = slidingViewController(*this);

  if (item->storyboardName() || item->viewControllerClass()) {
    // The row already on top is not installed again: its screen is reset without animation and the
    // drawer closes.
    if (indexPath.row() == selectedRow_ && indexPath.section == selectedSection_) {
      if (item->viewController()) resetContentAnimated(*item->viewController(), false);
    } else {
      auto screen = screenOf(*item);
      // Leaves before the choice is recorded, so the former screen stays on top and the row can be
      // tried again.
      if (!screen) return;
      std::shared_ptr<ViewController> content = screen;
      // The list mode is meant for the screen inside the navigation controller, not for the
      // controller around it.
      if (item->hasNavigation()) {
        if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(screen)) {
          content = navigation->topViewController();
        }
      }
      if (auto listScreen = std::dynamic_pointer_cast<MenuListModeScreen>(content)) {
        // Set before the screen goes on top, so that it knows its list by the time it shows.
        listScreen->setCountListType(item->countListType());
      }
      if (sliding) {
        // Puts the container's pan gesture on the new screen, so that dragging it moves the
        // drawer.
        screen->view()->addGestureRecognizer(sliding->panGesture());
        sliding->setTopViewController(screen);
      }
      // Recorded even without a container, so a second choice of the same row takes the reset
      // branch above.
      selectedRow_ = indexPath.row();
      selectedSection_ = indexPath.section;
    }
    if (sliding) sliding->resetTopView(true);
  } else if (item->notifyCommand()) {
    // The recorded row stays as it was, since no screen changes.
    platform::NotificationCenter::defaultCenter().post(*item->notifyCommand());
  }
}

// Only marks the row and opens nothing. The table is made in loadView, and the starting row is
// selected before the menu has been shown, so the view is loaded first.
void MenuViewController::selectRowAtIndexPath(IndexPath indexPath) {
  loadViewIfNeeded();
  tableView_->selectRow(indexPath, false, platform::ui::ScrollPosition::none);
}

// Marking a row in code does not choose it, so both steps are needed.
void MenuViewController::selectAndChoose(IndexPath indexPath) {
  selectRowAtIndexPath(indexPath);
  chooseItem(indexPath);
}

// Skips rows that post a notification, so the menu cannot start by logging the user out.
void MenuViewController::selectFirstItem() {
  for (int s = 0; s < static_cast<int>(menu_.sections.size()); ++s) {
    const auto& items = menu_.sections[s]->items();
    for (int r = 0; r < static_cast<int>(items.size()); ++r) {
      if (items[r]->storyboardName() || items[r]->viewControllerClass()) {
        selectAndChoose(IndexPath(s, r));
        return;
      }
    }
  }
}

// Asks the session again, since the right may have gone after the menu was built. Without an
// updates row nothing happens.
void MenuViewController::selectUpdateItem() {
  const auto user = session_->userModel();
  if (user && user->showUpdatesView() && menu_.updateItemIndexPath) selectAndChoose(*menu_.updateItemIndexPath);
}

void MenuViewController::selectComplianceItem() {
  // Needs both the present state and a row, which exists only if the device was enrolled when the
  // menu was built.
  if (session_->isEnrolled() && menu_.complianceItemIndexPath) {
    selectAndChoose(*menu_.complianceItemIndexPath);
  }
}

void MenuViewController::selectSharedDeviceItem() {
  // Here too the state may have changed since the menu was built, so the noted position alone is
  // not enough.
  if (session_->isShared() && menu_.sharedDeviceItemIndexPath) {
    selectAndChoose(*menu_.sharedDeviceItemIndexPath);
  }
}

// Dismisses the whole container, and with it the menu and the shown screen.
void MenuViewController::onLogout() {
  if (auto sliding = slidingViewController(*this)) sliding->dismiss(true);
}

void MenuViewController::applicationListLoaded() {
  // The list can load before the menu's view does. There is nothing to refresh then, as the cells
  // read the counts when they are made.
  if (!tableView_) return;
  // Read before the reload, which drops the table's selection.
  const auto selected = tableView_->indexPathForSelectedRow();
  tableView_->reloadData();
  if (!selected) return;
  // Marks the row again a moment after the reload, without choosing it, so the shown screen is
  // left alone. The weak pointer keeps the wait from holding the menu alive.
  postToMainAfter(platform::Seconds(0.1), weak_from_this(), [indexPath = *selected](ViewController& self) {
    static_cast<MenuViewController&>(self).selectRowAtIndexPath(indexPath);
  });
}

}  // namespace brenvold

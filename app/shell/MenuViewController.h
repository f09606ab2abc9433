// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/MainMenuSection.h"
#include "platform/foundation/Color.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class Configuration;
class MenuSectionHeader;
class ShellSession;

/// What the menu is built from: the user's rights, the device state and the configuration.
struct MenuBuildInput {
  bool showTeacherView = false;
  bool isShared = false;
  bool isEnrolled = false;
  /// Section titles from the current authorization; none without one.
  std::optional<std::string> organizationName;
  std::optional<std::string> userFullName;
  bool showAppstore = false;
  bool allowReviewView = false;
  bool allowDevelopmentView = false;
  bool showUpdatesView = false;
  bool allowAppstoreSearch = false;
  bool hasFilesStoryboard = false;
  bool hasCameraStoryboard = false;
  std::string systemVersion;
  std::size_t faqCount = 0;

  /// Read from the session, the newer session state, the storyboards and the device.
  static MenuBuildInput current(const ShellSession& session);
};

/// The menu's sections and where its special items went.
struct MainMenu {
  std::vector<std::shared_ptr<MainMenuSection>> sections;
  std::optional<platform::ui::IndexPath> updateItemIndexPath;
  std::optional<platform::ui::IndexPath> complianceItemIndexPath;
  std::optional<platform::ui::IndexPath> sharedDeviceItemIndexPath;

  static MainMenu build(const MenuBuildInput& input, const Configuration& configuration);
};

/// The side menu: the drawer of the main container. Built once at creation; choosing a row shows
/// that item's screen in the container's top view or posts the item's command.
class MenuViewController : public platform::ui::ViewController,
                           public platform::ui::TableViewDataSource,
                           public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "MenuTableCell";
  static constexpr double kMenuWidth = 270;

  /// Builds the menu from what `session` says now (`MenuBuildInput::current`) and its configuration.
  explicit MenuViewController(const std::shared_ptr<ShellSession>& session);
  MenuViewController(std::shared_ptr<ShellSession> session, const MenuBuildInput& input,
                     std::shared_ptr<const Configuration> configuration);

  bool lightTheme() const { return lightTheme_; }
  const platform::Color& selectedColor() const { return selectedColor_; }
  int selectedSection() const { return selectedSection_; }
  int selectedRow() const { return selectedRow_; }
  const std::vector<std::shared_ptr<MainMenuSection>>& menuSections() const { return menu_.sections; }
  const std::optional<platform::ui::IndexPath>& updateItemIndexPath() const { return menu_.updateItemIndexPath; }
  const std::optional<platform::ui::IndexPath>& complianceItemIndexPath() const {
    return menu_.complianceItemIndexPath;
  }
  const std::optional<platform::ui::IndexPath>& sharedDeviceItemIndexPath() const {
    return menu_.sharedDeviceItemIndexPath;
  }
  const std::shared_ptr<platform::ui::View>& mainView() const { return mainView_; }
  const std::shared_ptr<platform::ui::View>& menuTitleView() const { return menuTitleView_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  /// The footer's build and day, set when the menu first shows.
  const std::shared_ptr<platform::ui::Label>& versionLabel() const { return versionLabel_; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  /// Centres the title view within the menu's width.
  void setMenuTitleFrame();

  // Programmatic choices: select the row without animation, then choose it.
  void selectFirstItem();
  void selectUpdateItem();
  void selectComplianceItem();
  void selectSharedDeviceItem();
  /// Selects the row in the table without choosing its item.
  void selectRowAtIndexPath(platform::ui::IndexPath indexPath);

  // Table
  int numberOfSections(platform::ui::TableView& tableView) override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView& tableView,
                                                            platform::ui::IndexPath indexPath) override;
  std::optional<double> heightForRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;
  std::optional<double> heightForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  void didSelectRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;

 private:
  void chooseItem(platform::ui::IndexPath indexPath);
  void selectAndChoose(platform::ui::IndexPath indexPath);
  /// The item's screen, made on first need; nullptr (logged) when its storyboard is unknown.
  std::shared_ptr<platform::ui::ViewController> screenOf(MainMenuItem& item);
  void onLogout();
  void applicationListLoaded();
  bool headerShown(int section) const;

  std::shared_ptr<ShellSession> session_;
  bool lightTheme_ = true;
  platform::Color selectedColor_;
  int selectedSection_ = -1;
  int selectedRow_ = -1;
  MainMenu menu_;
  std::map<int, std::shared_ptr<MenuSectionHeader>> sectionHeaders_;
  std::shared_ptr<platform::ui::View> mainView_;
  std::shared_ptr<platform::ui::View> menuTitleView_;
  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<platform::ui::Label> versionLabel_;
  platform::NotificationCenter::ObserverToken logoutObserver_;
  platform::NotificationCenter::ObserverToken listObserver_;
};

}  // namespace brenvold

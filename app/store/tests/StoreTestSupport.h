// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "app/session/AppVersionModel.h"

namespace brenvold::storetest {

/// A catalogue version whose fields a test sets directly.
class TestVersion : public AppVersionModel {
 public:
  using AppVersionModel::blockAction_;
  using AppVersionModel::editDetails;
  using AppVersionModel::editRare;
  using AppVersionModel::name_;
  using AppVersionModel::setReleaseStatus;
  using AppVersionModel::uuid_;
  using AppVersionModel::version_;

  /// A version with the status, type and these action codes in order (titles are the codes' keys).
  /// It belongs to the catalogue of `session`.
  static std::shared_ptr<TestVersion> make(std::optional<std::string> status,
                                           std::initializer_list<ApplicationActionType> codes,
                                           std::optional<std::string> type = "NATIVE",
                                           std::weak_ptr<CatalogSession> session = {}) {
    // The new version is owned by the caller alone; nothing in this helper registers it with the
    // session's list of applications, so a test adds it wherever it should show up.
    auto version = std::make_shared<TestVersion>();
    // Only a weak reference goes in, so the version does not keep its session alive; with the
    // default argument there is no session to lock at all.
    version->setSession(std::move(session));
    version->setReleaseStatus(std::move(status));
    version->setType(std::move(type));
    // The increment comes first, so the first two versions made get "v-1" and "v-2".
    version->setUuid("v-" + std::to_string(++counter()));
    // An empty code list still sets an action list, one with no entries.
    ActionTypes actions;
    for (auto code : codes) actions.set(code, std::string(actionTypeString(code)));
    version->setActionTypes(std::move(actions));
    return version;
  }

 private:
  // One counter serves the whole test program and is not reset between tests, so a version's
  // number depends on what ran before it; compare against the version's own uuid, not a literal.
  static int& counter() {
    static int value = 0;
    return value;
  }
};

}  // namespace brenvold::storetest

#include <any>
#include <vector>

#include "app/olderclient/ImageLoader.h"
#include "app/session/tests/FakeCatalogSession.h"
#include "app/store/AppInventoryViewControllerDataSource.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Nib.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold::storetest {

/// A list page as the tiles see it: shows `apps` as tiles, records the actions it is asked to run.
class TilePage : public platform::ui::ViewController,
                 public AppInventoryListPage,
                 public AppInventoryViewControllerDataSource,
                 public platform::ui::CollectionViewDataSource {
 public:
  // Handed out by reference through applications(), so a test's later edits are what the next call
  // sees.
  std::vector<std::shared_ptr<AppVersionModel>> apps;
  // Filled in call order by performAction(), which runs nothing itself.
  std::vector<std::pair<ApplicationActionType, std::shared_ptr<AppVersionModel>>> performed;
  InstallDeadlines deadlines;
  std::shared_ptr<platform::ui::CollectionView> grid;
  std::shared_ptr<CatalogSession> session;
  /// Segues this page prepared: identifier and sender.
  std::vector<std::pair<std::string, std::any>> prepared;

  // Wiring happens here and not in a constructor because the grid needs a shared pointer to the
  // page, and the page's own shared_from_this() calls need an owner too. A page built any other
  // way has a null grid.
  static std::shared_ptr<TilePage> make(std::shared_ptr<CatalogSession> session) {
    auto page = std::make_shared<TilePage>();
    page->session = std::move(session);
    auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
    layout->setItemSize({160, 190});
    // The width of 400 takes two tiles of 160 side by side (320) but not three (480); the great
    // height leaves room for many rows without scrolling.
    page->grid = std::make_shared<platform::ui::CollectionView>(platform::ui::Rect(0, 0, 400, 4000), layout);
    page->grid->registerCell(AppInventoryCollectionViewCell::kReuseIdentifier,
                             [] { return AppInventoryCollectionViewCell::fromNib(); });
    page->grid->setDataSource(page);
    return page;
  }
  void loadView() override {
    // The base call must come first, as it sets up the view the grid is added to.
    platform::ui::ViewController::loadView();
    view()->addSubview(grid);
  }
  /// The tile of item `item`, as the grid shows it now.
  std::shared_ptr<AppInventoryCollectionViewCell> tileAt(int item) {
    // Pending layout is finished before the lookup, so the cell reflects it. The result is null
    // when the grid has no such cell or it is of another class.
    grid->layoutIfNeeded();
    return std::dynamic_pointer_cast<AppInventoryCollectionViewCell>(grid->cellForItem({0, item}));
  }

  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override {
    // The sender is copied, so a shared pointer inside it keeps its object alive for as long as
    // the record exists.
    prepared.emplace_back(segue.identifier(), sender);
  }
  bool showsAllActions() const override { return false; }
  std::shared_ptr<platform::ui::ViewController> sheetPresenter() override { return shared_from_this(); }
  void performAction(ApplicationActionType code, const std::shared_ptr<AppVersionModel>& version) override {
    performed.emplace_back(code, version);
  }
  InstallDeadlines& installingApplications() override { return deadlines; }
  const std::vector<std::shared_ptr<AppVersionModel>>& applications() const override { return apps; }
  std::shared_ptr<platform::ui::CollectionView> tilesCollectionView() const override { return grid; }
  std::shared_ptr<AppInventoryListPage> actionPage() const override {
    // In a const method shared_from_this() yields a pointer to const, hence the two casts;
    // dropping const is valid because make() creates the page as a non-const object.
    return std::const_pointer_cast<TilePage>(std::static_pointer_cast<const TilePage>(shared_from_this()));
  }
  std::shared_ptr<CatalogSession> catalogSession() const override { return session; }
  std::weak_ptr<AppInventoryViewControllerDataSource> weakDataSource() override {
    return std::static_pointer_cast<TilePage>(shared_from_this());
  }
  bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) override {
    iconLoaded(image, url);
    return true;
  }
  // The section is ignored; tileAt() looks in section 0 only.
  int numberOfItemsInSection(platform::ui::CollectionView&, int) override { return static_cast<int>(apps.size()); }
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAt(platform::ui::CollectionView& view,
                                                                  platform::ui::IndexPath indexPath) override {
    return tile(view, indexPath, std::static_pointer_cast<TilePage>(shared_from_this()));
  }
};

/// A tile page shown in a window over a fake catalogue session, offline (icon URLs start no
/// download) and with fresh interface files.
class TilePageTest : public platform::ui::testing::UiTest {
 protected:
  // The members are already built when this body runs. Showing the page comes last, so its tiles
  // are made after the interface files are reset and the network is marked unreachable.
  TilePageTest() {
    platform::ui::Nib::resetForTesting();
    platform::NetworkReachability::setInternetReachable(false);
    window = show(page);
  }
  ~TilePageTest() override {
    // Queued work is drained while the page still exists and the network still counts as
    // unreachable; only then is the process-wide reachability restored for later tests.
    platform::RunLoop::main().runUntilIdle();
    platform::NetworkReachability::setInternetReachable(true);
    ImageLoader::resetForTesting();  // icons a test cached
  }

  // Must stay declared above the page, whose initializer reads it: members are initialized in
  // declaration order.
  std::shared_ptr<catalogtest::FakeCatalogSession> session = catalogtest::makeFakeSession();
  std::shared_ptr<TilePage> page = TilePage::make(session);

  /// A version of the session's catalogue (see TestVersion::make).
  std::shared_ptr<TestVersion> makeVersion(std::optional<std::string> status,
                                           std::initializer_list<ApplicationActionType> codes,
                                           std::optional<std::string> type = "NATIVE") {
    return TestVersion::make(std::move(status), codes, std::move(type), session);
  }
  // Declared last, so it is released before the page and the session.
  std::shared_ptr<platform::ui::Window> window;
};

}  // namespace brenvold::storetest

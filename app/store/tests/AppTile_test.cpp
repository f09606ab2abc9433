// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/config/ColorHex.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/ModernDataManager.h"
#include "app/session/PublicAppModel.h"
#include "app/session/tests/FakeCatalogSession.h"
#include "app/store/tests/StoreTestSupport.h"
#include "app/support/StringHelpers.h"
#include "kit/devices/Device.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

using catalogtest::FakeCatalogSession;
using storetest::TestVersion;
using storetest::TilePage;
namespace A = ActionType;
namespace CS = platform::ui::ControlState;

// The tests give versions to the page inherited from storetest::TilePageTest, let its grid build
// real tiles and then read the tiles' controls. A tile takes its look from the version and from
// the fake session when the grid loads it, so a test changes those first and reloads afterwards.
class AppTileTest : public storetest::TilePageTest {
 protected:
  // Replaces the page's whole list, so index 0 is the given version even when an earlier call
  // showed another one. The grid may hand back the tile it used before.
  std::shared_ptr<AppInventoryCollectionViewCell> showOne(const std::shared_ptr<AppVersionModel>& version) {
    page->apps = {version};
    page->grid->reloadData();
    return page->tileAt(0);
  }
};

// Walks a table of version states and compares both buttons and the badge with each row. The rows
// share one session but get a new version each, so only session state can carry over from row to
// row.
TEST_F(AppTileTest, ButtonsFollowTheVersionState) {
  using Setup = std::function<void(TestVersion&, FakeCatalogSession&)>;
  // The titles are optionals because no title and an empty title are different results here. The
  // badge flag decides two checks: whether the incompatibility view is visible and which colour
  // the disabled title has.
  struct Case {
    const char* name;
    std::optional<std::string> status;
    std::initializer_list<ApplicationActionType> codes;
    Setup setup;
    bool actionHidden;
    bool actionEnabled;
    std::optional<std::string> title;          // normal state
    std::optional<std::string> disabledTitle;  // disabled state
    bool moreHidden;
    bool badge;
  };
  const auto none = [](TestVersion&, FakeCatalogSession&) {};
  // Status 0 is expected to read "Installed" and status 1, in the next setup, "Installing...".
  // Both are set on the session, not on the version.
  const auto installed = [](TestVersion&, FakeCatalogSession& s) { s.installationStatus = 0; };
  const auto installing = [](TestVersion&, FakeCatalogSession& s) { s.installationStatus = 1; };
  // The expiration date equals the session's current time, which pins the boundary: a version
  // counts as expired from that very moment. The device restriction is set as well, so the row
  // also proves that "Expired" wins over "iPad only".
  const auto expiredTabletOnly = [](TestVersion& v, FakeCatalogSession& s) {
    v.editRare().expirationDate = s.now;
    v.editRare().deviceType = "tablet";
  };
  const auto tabletOnly = [](TestVersion& v, FakeCatalogSession&) { v.editRare().deviceType = "tablet"; };
  // The required system version turns up in the expected disabled title: 99.1 gives "iOS 99.1". It
  // has to stay above the system version the tests run with.
  const auto newerSystem = [](TestVersion& v, FakeCatalogSession&) { v.editRare().osVersion = "99.1"; };
  // The expected result is a visible but disabled button that keeps its own title and has no
  // badge, so an action that cannot run is told apart from an incompatible version.
  const auto webLinkWithoutUrl = [](TestVersion& v, FakeCatalogSession&) { v.setType("WEBCLIP"); };
  // With {install, approve} install goes on the main button and approve leaves the more button
  // visible, while {open} alone hides the more button. With ARCHIVE or no status the main button
  // is hidden although install is offered, and the more button stays to reach the actions.
  const Case cases[] = {
      {"main and more", "RELEASE", {A::install, A::approve}, none, false, true, "Install", "Install", false, false},
      {"main only", "REVIEW", {A::open}, none, false, true, "Open", "Open", true, false},
      {"approve only", "REVIEW", {A::approve}, none, true, true, std::nullopt, std::nullopt, false, false},
      // Without a main action the button has nothing to do: disabled, it shows "Installed".
      {"approve only, installed",
       "REVIEW",
       {A::approve},
       installed,
       false,
       false,
       std::nullopt,
       "Installed",
       false,
       false},
      {"installing", "RELEASE", {A::install}, installing, false, true, "Install", "Installing...", true, false},
      {"archive", "ARCHIVE", {A::install, A::open}, none, true, true, std::nullopt, std::nullopt, false, false},
      {"no status", std::nullopt, {A::install}, none, true, true, std::nullopt, std::nullopt, false, false},
      {"expired beats device",
       "RELEASE",
       {A::install},
       expiredTabletOnly,
       false,
       false,
       "Install",
       "Expired",
       true,
       true},
      {"tablet only", "RELEASE", {A::install}, tabletOnly, false, false, "Install", "iPad only", true, true},
      {"newer system", "RELEASE", {A::install}, newerSystem, false, false, "Install", "iOS 99.1", true, true},
      {"cannot act",
       "RELEASE",
       {A::addHomeScreen, A::delete_},
       webLinkWithoutUrl,
       false,
       false,
       "AddHomeScreen",
       "AddHomeScreen",
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The session outlives a row, so the status is put back before the row's own setup runs.
    // Without this the "installing" row would leave status 1 behind for the "archive" row.
    session->installationStatus = CatalogSession::kNotInstalled;
    auto version = makeVersion(c.status, c.codes);
    // Has to run before showOne, because the tile is checked as the reload left it, with no second
    // reload after a change.
    c.setup(*version, *session);
    auto tile = showOne(version);
    // A missing tile ends the whole test, not just this row, since the lines below dereference it.
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->actionButton->isHidden(), c.actionHidden);
    EXPECT_EQ(tile->actionButton->isEnabled(), c.actionEnabled);
    EXPECT_EQ(tile->actionButton->titleForState(CS::normal), c.title);
    // The disabled title is compared for enabled buttons too. In the "installing" row the button
    // stays enabled with "Install" as its normal title, and only the disabled title says
    // "Installing...".
    EXPECT_EQ(tile->actionButton->titleForState(CS::disabled), c.disabledTitle);
    EXPECT_EQ(tile->moreButton->isHidden(), c.moreHidden);
    EXPECT_EQ(tile->incompatibilityView->isHidden(), !c.badge);
    // Titles on badged tiles use 0xDB2600 and the others 0x969696. The colour belongs to the
    // disabled state, so it can be checked even while the button is enabled.
    EXPECT_EQ(tile->actionButton->titleColorForState(CS::disabled), colorWithRGBHex(c.badge ? 0xDB2600 : 0x969696));
  }
}

// Status 1 alone gives "Installing...", as in the table above. Here the device record already
// lists an app with the version's bundle identifier, and that match turns the title into
// "Installed".
TEST_F(AppTileTest, InstallingVersionWithTheSameAppInstalledSaysInstalled) {
  auto modern = std::make_shared<ModernDataManager>(nullptr, UserLifetime::make()->token());
  // The record must be set before the installed app is added, because the app is pushed through
  // managedDevice().device.
  modern->setDeviceRecord(std::make_shared<brenvoldkit::Device>());
  brenvoldkit::InstalledApp app;
  app.identifier = "com.example.mail";
  modern->managedDevice().device->installedApps.push_back(app);
  session->newer = modern;
  session->installationStatus = 1;
  auto version = makeVersion("RELEASE", {A::update});
  // Must equal the identifier in the installed app list; the expected title depends on this match.
  version->setBundleId("com.example.mail");
  EXPECT_EQ(showOne(version)->actionButton->titleForState(CS::disabled), "Installed");
}

// Covers the text under the app name: a version string for in-house versions, a price for public
// apps. The function is called directly, so no tile or reload is involved.
TEST_F(AppTileTest, VersionAndPriceLine) {
  auto version = makeVersion("RELEASE", {A::install});
  version->version_ = "1.0 (42)";
  EXPECT_EQ(AppInventoryCollectionViewCell::versionText(*version), "1.0 (42)");
  // Both strings are present now, and the short one wins: "1.0" is shown instead of "1.0 (42)".
  version->editRare().bundleShortVersionString = "1.0";
  EXPECT_EQ(AppInventoryCollectionViewCell::versionText(*version), "1.0");
  version->setVersion(std::nullopt);
  // Both sources must be gone to reach the last case, which gives an empty string.
  version->editRare().bundleShortVersionString.reset();
  EXPECT_EQ(AppInventoryCollectionViewCell::versionText(*version), "");

  // Fixes the number format, so the expected texts do not depend on the machine: German formatting
  // turns 1.5 into "1,50" with a decimal comma and two decimals.
  platform::Locale::setCurrentForTesting(platform::Locale("de_DE"));
  auto priced = PublicAppModel::initWithJson({{"id", "7"}, {"price", {{"value", 1.5}, {"currencyCode", "EUR"}}}});
  // Without a currency code the number stands alone, so 2 becomes "2,00". A price of 0, as in the
  // next model, becomes the localized "Free" even though it has no currency either.
  auto unpriced = PublicAppModel::initWithJson({{"id", "8"}, {"price", {{"value", 2}}}});
  auto free = PublicAppModel::initWithJson({{"id", "9"}, {"price", {{"value", 0}}}});
  EXPECT_EQ(AppInventoryCollectionViewCell::versionText(*priced), "1,50 EUR");
  EXPECT_EQ(AppInventoryCollectionViewCell::versionText(*unpriced), "2,00");
  EXPECT_EQ(AppInventoryCollectionViewCell::versionText(*free), localizedStringForKey("Free"));
  // The override is process-wide. Clearing it keeps German number formatting out of the tests that
  // run later.
  platform::Locale::setCurrentForTesting(std::nullopt);
}

// Install stands second among the codes and still becomes the main button, so the choice does not
// simply take the first code. The sheet then offers the others in their given order, Approve
// before Reject.
TEST_F(AppTileTest, MainButtonRunsTheMainTileActionAndTheSheetTheOthers) {
  auto version = makeVersion("RELEASE", {A::approve, A::install, A::reject});
  version->name_ = "Mail";
  auto tile = showOne(version);
  // The tile as the text screen shows it (spinners hide while stopped).
  EXPECT_EQ(platform::ui::ScreenText::render(*page->grid),
            "CollectionView\n"
            "  Cell 1.1\n"
            "    ImageView #appIcon none\n"
            "    Label #appName \"Mail\"\n"
            "    Label #version \"\"\n"
            "    Button #action \"Install\"\n"
            "    Button #more \"…\"\n");
  tile->actionButton->tap();
  // The page records a pair of action code and version for each action it is asked to perform. The
  // size is asserted first because the next lines index into the list.
  ASSERT_EQ(page->performed.size(), 1u);
  EXPECT_EQ(page->performed[0].first, A::install);
  EXPECT_EQ(page->performed[0].second, version);

  tile->moreButton->tap();
  auto sheet = std::dynamic_pointer_cast<platform::ui::AlertController>(page->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "Mail");
  std::vector<std::string> titles;
  for (const auto& action : sheet->actions()) titles.push_back(action->title().value_or(""));
  // Install is absent because the main button already offers it. Cancel comes last and is the
  // entry with the cancel style.
  EXPECT_EQ(titles, (std::vector<std::string>{"Approve", "Reject", localizedStringForKey("Cancel")}));
  EXPECT_EQ(sheet->actions().back()->style(), platform::ui::AlertAction::Style::cancel);
  sheet->chooseAction("Reject");
  // Drains the main run loop before the check, so an action that is only posted when the choice is
  // made has run by then.
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(page->performed.size(), 2u);
  EXPECT_EQ(page->performed[1].first, A::reject);
}

// The status is ARCHIVE, for which the tile shows no main action, so install is not held back from
// the sheet as it was in the test above.
TEST_F(AppTileTest, SheetOfAVersionWithoutTileActionsListsEveryTitledAction) {
  auto version = makeVersion("ARCHIVE", {A::install, A::approve});
  ActionTypes actions = *version->actionTypes();
  // An action with an empty title is left out of the sheet. Of the three expected entries, Install
  // and Approve are the first two, and no entry appears for delete_.
  actions.set(A::delete_, "");
  version->setActionTypes(actions);
  auto sheet = moreActionsSheet(*version, {}, nullptr, [](ApplicationActionType) {});
  ASSERT_EQ(sheet->actions().size(), 3u);
  EXPECT_EQ(sheet->actions()[0]->title(), "Install");
  EXPECT_EQ(sheet->actions()[1]->title(), "Approve");
}

// The codes returned here are the ones the sheet must not repeat. For approve, reject, install and
// open, false yields approve and reject, and true adds install, so open stays available in the
// sheet either way.
TEST_F(AppTileTest, DetailSheetLeavesOutItsButtonsCodes) {
  auto version = makeVersion("ARCHIVE", {A::approve, A::reject, A::install, A::open});
  EXPECT_EQ(detailSheetExcludedCodes(*version, false), (std::vector<ApplicationActionType>{A::approve, A::reject}));
  EXPECT_EQ(detailSheetExcludedCodes(*version, true),
            (std::vector<ApplicationActionType>{A::approve, A::reject, A::install}));
  auto single = makeVersion("RELEASE", {A::open});
  // With a single code the flag cannot add more than there is: the result is just open, without
  // padding or a repeated code.
  EXPECT_EQ(detailSheetExcludedCodes(*single, true), (std::vector<ApplicationActionType>{A::open}));
}

TEST_F(AppTileTest, SheetIsAPopoverOnTheMoreButtonOnTablets) {
  // Set before the tile is shown and tapped, so both steps already see a tablet.
  platform::DeviceInfo::setCurrentForTesting(platform::DeviceInfo::tablet());
  auto version = makeVersion("RELEASE", {A::install, A::approve});
  auto tile = showOne(version);
  tile->moreButton->tap();
  auto sheet = page->presentedViewController();
  // The first half of the condition guards the second: without a presented sheet the popover is
  // not asked for.
  ASSERT_TRUE(sheet && sheet->popoverPresentationController());
  EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), tile->moreButton);
}

// Adds control over time to the tile tests. The spinner has two phases: while the session reports
// the installation, and afterwards, when a deadline kept by the page under the version's uuid can
// hold it.
class InstallSpinnerTest : public AppTileTest {
 protected:
  // True only when the indicator runs and both buttons are hidden. A false result does not tell
  // which part differs, so the tests check the parts one by one where the spinner should have
  // stopped.
  bool spinning(const std::shared_ptr<AppInventoryCollectionViewCell>& tile) {
    return tile->installActivityIndicator->isAnimating() && tile->actionButton->isHidden() &&
           tile->moreButton->isHidden();
  }
  // Moves the main run loop forward, which lets the tile's re-tests become due without the test
  // sleeping.
  void advance(double seconds) { platform::RunLoop::main().advance(platform::Seconds(seconds)); }
};

TEST_F(InstallSpinnerTest, KeepsSpinningForSixtySecondsAfterTheLastReportWhileInstallIsTheMainAction) {
  auto version = makeVersion("RELEASE", {A::install, A::approve});
  // The set holds the version's plain pointer, so the version has to stay alive while it is
  // listed.
  session->installing.insert(version.get());
  auto tile = showOne(version);
  EXPECT_TRUE(spinning(tile));
  // The deadline already exists while the installation is still being reported. It is what keeps
  // the tile spinning once the report is gone.
  ASSERT_EQ(page->deadlines.count(version->uuid().value_or("")), 1u);

  // The page reloads when the installation report changes; from then on the tile re-tests itself.
  session->installing.clear();
  page->grid->reloadData();
  // Re-tested every 5 seconds (the grid lays out between, as the screen would): spinning up to the
  // deadline, stopped at the first test after it.
  for (int second = 5; second <= 60; second += 5) {
    // Twelve steps of 5 seconds reach second 60, and the tile must still spin there: the deadline
    // itself counts as spinning. The step after the loop, at second 65, is the first test past it.
    advance(5);
    EXPECT_TRUE(spinning(page->tileAt(0))) << second;
  }
  advance(5);
  // The tile is fetched again because a reload may have put a different cell at this place.
  tile = page->tileAt(0);
  EXPECT_FALSE(tile->installActivityIndicator->isAnimating());
  EXPECT_FALSE(tile->actionButton->isHidden());
  EXPECT_FALSE(tile->moreButton->isHidden());
  EXPECT_EQ(page->deadlines.count(version->uuid().value_or("")), 0u);
  // The number of grid updates serves as a probe for re-tests. The 30 seconds that follow would
  // hold six more of them, so an unchanged count shows that none reloaded the grid.
  const auto reloads = page->grid->updates().size();
  advance(30);
  // The result is dropped. The call is made for the layout it brings, as in the loop above.
  page->tileAt(0);
  EXPECT_EQ(page->grid->updates().size(), reloads);  // the re-test ended
}

// Three ways to end the spinner early: the main action changes, the version has no action, or the
// app is public. All three spin while the session reports the installation and differ only once
// the report is gone.
TEST_F(InstallSpinnerTest, StopsAtOnceWhenInstallIsNoLongerTheMainActionOrThereIsNoneOrTheAppIsPublic) {
  auto version = makeVersion("RELEASE", {A::install});
  session->installing.insert(version.get());
  showOne(version);
  session->installing.clear();
  page->grid->reloadData();
  // Confirms that the spinner outlives the report before the action changes. Otherwise the check
  // further down could pass without testing the change.
  ASSERT_TRUE(spinning(page->tileAt(0)));
  ActionTypes opened;
  opened.set(A::open, "Open");
  // Replaces the whole set, so install is gone and open becomes the main action.
  version->setActionTypes(opened);
  // One re-test is enough. About 55 of the 60 seconds are left, so it is the changed action that
  // ends the spinner and not the deadline.
  advance(5);
  auto tile = page->tileAt(0);
  EXPECT_FALSE(tile->installActivityIndicator->isAnimating());
  EXPECT_EQ(tile->actionButton->titleForState(CS::normal), "Open");
  EXPECT_TRUE(page->deadlines.empty());

  // A version that offers no action at all: nothing says the install still runs.
  auto bare = makeVersion("RELEASE", {});
  session->installing.insert(bare.get());
  EXPECT_TRUE(spinning(showOne(bare)));
  session->installing.clear();
  // The reload itself stops the spinner here, with no time advanced: without an install action no
  // deadline is kept.
  page->grid->reloadData();
  EXPECT_FALSE(page->tileAt(0)->installActivityIndicator->isAnimating());
  EXPECT_TRUE(page->deadlines.empty());

  // Install is the main action again, so only the "PUBLIC" type separates this version from the
  // first one, which went on spinning after its report ended.
  auto store = makeVersion("RELEASE", {A::install}, "PUBLIC");
  session->installing.insert(store.get());
  EXPECT_TRUE(spinning(showOne(store)));
  session->installing.clear();
  page->grid->reloadData();
  EXPECT_FALSE(page->tileAt(0)->installActivityIndicator->isAnimating());
}

// Cells are reused for other versions, so whatever the previous version left running must be
// cleared when a new one is set.
TEST_F(InstallSpinnerTest, ReusedTileStopsThePreviousVersionsSpinner) {
  auto first = makeVersion("RELEASE", {A::install});
  auto second = makeVersion("RELEASE", {A::open});
  auto tile = AppInventoryCollectionViewCell::fromNib();
  tile->setApp(first);
  // Started by hand, so the spinner runs without any report or deadline behind it, and only the
  // change of version can stop it.
  tile->installActivityIndicator->startAnimating();
  page->apps = {second};
  // The factory hands out this one tile instead of making a new one, which forces the reuse. The
  // assertion after the reload makes sure that it really happened.
  page->grid->registerCell(AppInventoryCollectionViewCell::kReuseIdentifier, [tile] { return tile; });
  page->grid->reloadData();
  ASSERT_EQ(page->tileAt(0), tile);
  EXPECT_EQ(tile->app(), second);
  EXPECT_FALSE(tile->installActivityIndicator->isAnimating());
}

// Shows three tiles at once: an icon in the cache, one still on its way and a version without an
// icon address.
TEST_F(AppTileTest, IconComesFromTheCacheOrSpinsUntilItArrives) {
  auto cached = makeVersion("RELEASE", {A::install});
  cached->setIconUrl("https://img.example/cached.png");
  auto image = platform::ui::Image::fromPixels(1, 1, {0, 0, 0, 255});
  // The cache key is the MD5 of the icon address, not the address itself. The image has to be in
  // the cache before the reload for the tile to show it at once.
  ImageLoader::instance().addImageToMemCache(image, MD5(*cached->iconUrl()));
  auto pending = makeVersion("RELEASE", {A::install});
  pending->setIconUrl("https://img.example/pending.png");
  auto plain = makeVersion("RELEASE", {A::install});
  page->apps = {cached, pending, plain};
  page->grid->reloadData();

  EXPECT_EQ(page->tileAt(0)->appIcon(), image);
  EXPECT_FALSE(page->tileAt(0)->appIconRefresher->isAnimating());
  // The tile notes the address it waits for before any image is there. This is how a later arrival
  // finds the tiles it belongs to.
  EXPECT_EQ(page->tileAt(1)->appIconIdentifier(), pending->iconUrl());
  EXPECT_FALSE(page->tileAt(1)->appIcon());
  EXPECT_EQ(page->tileAt(2)->appIconIdentifier(), std::nullopt);  // no placeholder image in the tests

  const auto before = page->grid->updates().size();
  // The cache is filled before the notice is sent, because the reloaded tile looks there for its
  // icon.
  ImageLoader::instance().addImageToMemCache(image, MD5(*pending->iconUrl()));
  page->imageLoaded(image, *pending->iconUrl());
  ASSERT_EQ(page->grid->updates().size(), before + 1);
  EXPECT_EQ(page->tileAt(1)->appIcon(), image);
  // No tile waits for this address, so the grid must not be updated at all.
  page->imageLoaded(image, "https://img.example/other.png");
  EXPECT_EQ(page->grid->updates().size(), before + 1);
}

// An icon that failed to load shows the placeholder: asking the loader again would fail again, and
// its notice would reload the tile again, without end.
TEST_F(AppTileTest, AnIconThatFailedToLoadShowsThePlaceholderAndIsNotAskedForAgain) {
  // The tests have no placeholder image of their own, so one is registered under the name the tile
  // looks up.
  platform::ui::Image::registerNamed(AppInventoryCollectionViewCell::kNoIconImageName, {40, 40});
  auto broken = TestVersion::make("RELEASE", {A::install});
  broken->setIconUrl("https://img.example/broken.png");
  auto tile = showOne(broken);
  EXPECT_TRUE(tile->appIconRefresher->isAnimating());

  const auto before = page->grid->updates().size();
  // A null image reports the failure. The grid is updated exactly once, and the reloaded tile must
  // settle on the placeholder instead of spinning again.
  EXPECT_TRUE(page->imageLoaded(nullptr, *broken->iconUrl()));
  ASSERT_EQ(page->grid->updates().size(), before + 1);
  tile = page->tileAt(0);
  ASSERT_TRUE(tile->appIcon());
  EXPECT_EQ(tile->appIcon()->name(), "ic_list_noicon");
  EXPECT_FALSE(tile->appIconRefresher->isAnimating());
  // The address stays on the tile although the placeholder is shown.
  EXPECT_EQ(tile->appIconIdentifier(), broken->iconUrl());
  // Registered images are shared between tests, and the icon test above counts on there being no
  // placeholder.
  platform::ui::Image::resetCatalogForTesting();
}

// Only the angular style changes the corner radius, from 12 to 0. No branding, the rounded style
// and the unknown style all give 12, and the icon keeps its radius of 14 throughout.
TEST_F(AppTileTest, AngularStyleSquaresTheTileButKeepsTheIconRound) {
  const auto version = makeVersion("RELEASE", {A::install});
  struct Case {
    std::optional<AppInventoryTileStyle> style;
    double radius;
  };
  for (const Case c : {Case{std::nullopt, 12}, Case{AppInventoryTileStyle::rounded, 12},
                       Case{AppInventoryTileStyle::unknown, 12}, Case{AppInventoryTileStyle::angular, 0}}) {
    // Clears the branding of the previous round, so the case without a style really runs without a
    // configuration.
    session->branding = nullptr;
    if (c.style) {
      auto configuration = std::make_shared<Configuration>(Configuration::Resources{});
      configuration->setAppInventoryTileStyle(*c.style);
      // The tint differs from the default 0x45A4FF, so the colour check can tell a branded tile
      // from an unbranded one.
      configuration->setSecondaryTintColor(colorWithRGBHex(0x123456));
      session->branding = configuration;
    }
    // The page brands the tile it shows (one reused tile: a branding replaces the one before).
    auto tile = showOne(version);
    EXPECT_EQ(tile->contentView()->layer().cornerRadius, c.radius);
    EXPECT_TRUE(tile->contentView()->clipsToBounds());
    EXPECT_EQ(tile->appIconView->layer().cornerRadius, 14);
    EXPECT_EQ(tile->actionButton->titleColorForState(CS::normal), colorWithRGBHex(c.style ? 0x123456 : 0x45A4FF));
    // Both buttons follow one colour, branded or not, so the expected value is read from the other
    // button.
    EXPECT_EQ(tile->moreButton->tintColor(), tile->actionButton->titleColorForState(CS::normal));
  }
}

}  // namespace
}  // namespace brenvold

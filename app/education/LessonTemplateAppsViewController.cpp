// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplateAppsViewController.h"

#include "app/components/DataSourceAdapter.h"
#include "app/components/DecoratingAdapter.h"
#include "app/components/ShowAlert.h"
#include "app/education/AppSelectionCell.h"
#include "app/education/EducationStyle.h"
#include "app/education/LessonTemplateDataController.h"
#include "app/education/NoContentCell.h"
#include "app/education/PostingTo.h"
#include "app/education/TeacherConsole.h"
#include "app/support/MainQueue.h"
#include "kit/catalog/AppBaseInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {

// Shows the rows of one app source as a searchable grid and hands the choice back to the source
// when the screen goes away. loadView builds the views, and viewDidLoad then connects them to
// dataSource and dataController, which both have to be set by then for rows to appear. Typed text
// goes down to the source, while loading changes and failures come back through the observer calls
// to the spinner and an alert. A newly created web link joins the source's rows on a later
// main-queue step and runs through the same search.
constexpr double kSearchBarHeight = 56;

}  // namespace

// The adapter exists from construction with no sections, so adapter() gives a usable object before
// the view loads; viewDidLoad puts the one section in.
LessonTemplateAppsViewController::LessonTemplateAppsViewController()
    : adapter_(std::make_shared<CollectionViewAdapter>(CollectionViewAdapter::Sections{})) {}

void LessonTemplateAppsViewController::loadView() {
  ViewController::loadView();
  const auto root = view();
  // The frames given here are provisional: viewWillLayoutSubviews sets the real ones for the
  // search bar and the grid.
  searchBar = std::make_shared<platform::ui::SearchBar>(Rect(0, 0, root->bounds().width(), kSearchBarHeight));
  searchBar->setAccessibilityIdentifier("appSearch");
  root->addSubview(searchBar);
  collectionViewLayout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  collectionViewLayout->setSectionInset({8, 16, 8, 16});
  collectionViewLayout->setMinimumInteritemSpacing(8);
  collectionViewLayout->setMinimumLineSpacing(8);
  collectionView = std::make_shared<platform::ui::CollectionView>(root->bounds(), collectionViewLayout);
  collectionView->setAccessibilityIdentifier("appChoices");
  root->addSubview(collectionView);
  activityIndicator =
      std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorView::Style::large);
  // With this set, syncSpinner needs to start and stop the indicator but not show or hide it.
  activityIndicator->setHidesWhenStopped(true);
  root->addSubview(activityIndicator);
  // The controller owns the button and the button owns its action, so a strong pointer here would
  // keep both alive for good.
  const std::weak_ptr<ViewController> weak = weak_from_this();
  addButton = std::make_shared<platform::ui::BarButtonItem>(
      localizedText("Add"), platform::ui::BarButtonItem::Style::plain, [weak] {
        if (auto self = weak.lock())
          std::static_pointer_cast<LessonTemplateAppsViewController>(self)->addButtonClicked();
      });
  addButton->setAccessibilityIdentifier("addWeblink");
  navigationItem()->setRightBarButtonItem(addButton);
}

void LessonTemplateAppsViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  searchBar->setPlaceholder(localizedText("Search"));
  // Without both objects the screen keeps its placeholder but gets no title, search delegate, rows
  // or observer. The methods that run later test dataSource for themselves.
  if (!dataSource || !dataController) return;
  const auto self = std::static_pointer_cast<LessonTemplateAppsViewController>(shared_from_this());
  searchBar->setDelegate(std::static_pointer_cast<platform::ui::SearchBarDelegate>(self));
  const auto kind = dataSource->kind();
  setTitle(localizedText(AppsDataSource::titleKey(kind)));
  // Web links are the one kind that can be created here. For the others the button stays in the
  // bar, disabled and painted clear, so it neither shows nor reacts.
  if (kind != AppsDataSource::Kind::weblinks) {
    addButton->setEnabled(false);
    addButton->setTintColor(platform::Color::clear());
  }

  const auto source = dataSource;
  // The cell builder captures the source and not this controller, which owns the adapter that ends
  // up holding the builder.
  auto rows = std::make_shared<DataSourceAdapter>(
      source, CellType::of<AppSelectionCell>(), std::static_pointer_cast<EditObserver>(dataController),
      [source](IndexPath indexPath,
               platform::ui::CollectionView& view) -> std::shared_ptr<platform::ui::CollectionViewCell> {
        const auto& items = source->items();
        // An index outside the current rows gets a blank cell: with 3 rows, item 3 does. The sign
        // is tested before the cast, because -1 as a size_t would turn into a huge number.
        if (indexPath.item < 0 || static_cast<std::size_t>(indexPath.item) >= items.size()) {
          return std::make_shared<platform::ui::CollectionViewCell>();
        }
        if (auto cell = AppSelectionCell::dequeue(view, indexPath, items[static_cast<std::size_t>(indexPath.item)])) {
          return cell;
        }
        // A failed dequeue also ends in a plain cell, so the builder does not return null.
        return std::make_shared<platform::ui::CollectionViewCell>();
      });
  rows->setOptions({std::nullopt, ItemSize::divided(2, nibSize<AppSelectionCell>().height), std::nullopt});
  auto section = std::make_shared<DecoratingAdapter>(rows);
  const char* emptyImage = kind == AppsDataSource::Kind::weblinks ? "img_emptystate_weblinks" : "ic_emptystate_search";
  section->setNoItems(std::make_shared<NoContentCell::Builder>(NoContentCell::ViewModel{
      localizedText(AppsDataSource::emptySearchKey(kind)), platform::ui::Image::named(emptyImage)}));
  section->setNoItemsHeight(kNoItemsHeight);
  adapter_->setSections({section});
  adapter_->attach(collectionView);
  // Observing starts before the spinner is set. A load that began earlier sends no change to this
  // new observer, so syncSpinner reads the current state once.
  dataSource->observatory().addObserver(std::static_pointer_cast<DataSourceObserver>(self));
  syncSpinner();
}

void LessonTemplateAppsViewController::viewWillLayoutSubviews() {
  ViewController::viewWillLayoutSubviews();
  const Rect bounds = view()->bounds();
  searchBar->setFrame(Rect(0, 0, bounds.width(), kSearchBarHeight));
  // The grid takes what the search bar leaves: a view 600 high gives it 544 from y 56. A view 40
  // high would give -16, which is raised to 0.
  collectionView->setFrame(
      Rect(0, kSearchBarHeight, bounds.width(), std::max(0.0, bounds.height() - kSearchBarHeight)));
  activityIndicator->setCenter({bounds.midX(), bounds.midY()});
  // The cells share the width in two columns, so sizes worked out for the old bounds must not be
  // reused after a rotation or resize.
  collectionViewLayout->invalidateLayout();
}

void LessonTemplateAppsViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  // A layout pass can bring cells into view, so their check boxes are set again from the source.
  refreshSelectionMarks();
}

void LessonTemplateAppsViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  refreshSelectionMarks();
}

void LessonTemplateAppsViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // This is where the screen commits the choice; until then the ticks live in the source alone.
  if (dataSource) dataSource->commitSelection();
}

// Goes over the cells on screen and sets each mark by looking up its appUuid among the chosen
// apps. Cells of another type, such as the empty-state one, and cells without a view model are
// passed over.
void LessonTemplateAppsViewController::refreshSelectionMarks() {
  if (!dataSource || !collectionView) return;
  for (const auto& visible : collectionView->visibleCells()) {
    auto* cell = dynamic_cast<AppSelectionCell*>(visible.get());
    if (cell && cell->vm()) cell->setIncluded(dataSource->selectedApps().contains(cell->vm()->appUuid));
  }
}

void LessonTemplateAppsViewController::addButtonClicked() { performSegue(kCreateWeblinkSegue); }

void LessonTemplateAppsViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any&) {
  if (segue.identifier() != kCreateWeblinkSegue) return;
  // The form is expected as the top controller of a navigation controller. With any other
  // destination form stays null and no delegate is set.
  const auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(segue.destination());
  const auto form = navigation
                        ? std::dynamic_pointer_cast<CreateWeblinkTableViewController>(navigation->topViewController())
                        : nullptr;
  // Through this delegate the form reports its result to weblinkCreated.
  if (form) form->delegate = std::static_pointer_cast<LessonTemplateAppsViewController>(shared_from_this());
}

void LessonTemplateAppsViewController::searchBarTextDidChange(platform::ui::SearchBar& bar, const std::string&) {
  if (!dataSource) return;
  // An empty field means no search at all, so clearing the text passes nullopt and not an empty
  // string. The text is set first so that applySearch works with the new one.
  dataSource->setSearchText(bar.text().empty() ? std::nullopt : std::optional<std::string>(bar.text()));
  dataSource->applySearch();
}

void LessonTemplateAppsViewController::dataSourceDidChangeLoadingState(AsyncDataSource&) { syncSpinner(); }

void LessonTemplateAppsViewController::dataSourceDidFailWith(AsyncDataSource&, const platform::ErrorPtr&) {
  showAlert(shared_from_this(), "Connection failed", "Please try again");
}

// Derives the spinner from the source's present state instead of counting starts and stops, so
// repeated calls do no harm. No source counts as not loading.
void LessonTemplateAppsViewController::syncSpinner() {
  if (!activityIndicator) return;
  if (dataSource && dataSource->isLoading())
    activityIndicator->startAnimating();
  else
    activityIndicator->stopAnimating();
}

void LessonTemplateAppsViewController::weblinkCreated(const brenvoldkit::BrenvoldApp& app) {
  const auto row = SelectableAppInfo::make(brenvoldkit::AppBaseInfo::from(app), std::nullopt);
  // A row without uuid could never be chosen into a lesson: it is not offered.
  if (!row || row->appUuid.empty()) return;
  // The console is taken now and held by the block, so the link goes to the catalogue of the
  // teacher who created it.
  const auto console = dataController ? dataController->console() : nullptr;
  postToMain(forUser(userToken(console), std::static_pointer_cast<LessonTemplateAppsViewController>(shared_from_this()),
                     [row = *row, console](LessonTemplateAppsViewController& picker) {
                       if (const auto& source = picker.dataSource) {
                         // The full list is copied, extended and set back, not the searched one,
                         // so rows hidden by the current search are kept.
                         auto rows = source->allApps();
                         rows.push_back(row);
                         source->setAllApps(std::move(rows));
                         source->applySearch();
                       }
                       // This does not depend on the rows: the catalogue gets the link even when
                       // the picker has no source.
                       if (console && console->session()) console->session()->addAppVersion(row.makeAppVersionModel());
                     }));
}

}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplatesViewController.h"

#include <algorithm>

#include "app/components/CollectionViewCells.h"
#include "app/components/ItemSize.h"
#include "app/components/PreviewAppsCollectionViewDelegate.h"
#include "app/components/ShowAlert.h"
#include "app/education/EducationStyle.h"
#include "app/education/LessonTemplateCellMorePopoverController.h"
#include "app/education/LessonTemplateCollectionViewCell.h"
#include "app/education/LessonTemplateSearch.h"
#include "app/education/PostingTo.h"
#include "app/education/PreviewAppsCollectionViewDataSource.h"
#include "app/education/TeacherConsole.h"
#include "app/support/MainQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using brenvoldkit::LessonTemplate;
using platform::ui::Button;
using platform::ui::IndexPath;
using platform::ui::Rect;
namespace ControlState = platform::ui::ControlState;

namespace {

// The header controls end at y 132 (the search bar starts at 92 and is 40 high), so 140 leaves 8
// points above the grid. The first frames in loadView and every later layout pass both start from
// this value; a taller header needs it raised, or the grid covers the controls.
constexpr double kHeaderHeight = 140;
// Compared with a strict greater-than: a landscape view exactly 1000 points wide still gets three
// columns.
constexpr double kLandscapeMinimumWidth = 1000;

std::shared_ptr<Button> makeButton(const std::string& identifier, Rect frame) {
  auto button = std::make_shared<Button>(Button::ButtonType::system, frame);
  button->setAccessibilityIdentifier(identifier);
  return button;
}

bool isExam(const LessonTemplate& lessonTemplate) { return lessonTemplate.type() == brenvoldkit::LessonType::exam; }

}  // namespace

LessonTemplatesViewController::LessonTemplatesViewController(std::shared_ptr<TeacherConsole> console)
    : console_(std::move(console)) {}

// Builds and wires the views without filling in filters or data; viewDidLoad does that next and
// relies on the members set here being non-null.
void LessonTemplatesViewController::loadView() {
  ViewController::loadView();
  const auto root = view();
  lessonTemplatesLabel = std::make_shared<platform::ui::Label>(Rect(24, 8, 300, 30));
  root->addSubview(lessonTemplatesLabel);
  myTemplatesFilterButton = makeButton("", Rect(24, 48, 100, 34));
  examsFilterButton = makeButton("", Rect(132, 48, 100, 34));
  addTemplateButton = makeButton("addTemplate", Rect(240, 48, 160, 34));
  addTemplateButton->setTitle(localizedText("edu_new_profile"));
  for (const auto& button : {myTemplatesFilterButton, examsFilterButton, addTemplateButton}) root->addSubview(button);
  templateSearchBar = std::make_shared<platform::ui::SearchBar>(Rect(24, 92, 400, 40));
  templateSearchBar->setAccessibilityIdentifier("profileSearch");
  root->addSubview(templateSearchBar);

  collectionViewLayout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  collectionView =
      std::make_shared<platform::ui::CollectionView>(Rect(0, kHeaderHeight, 768, 600), collectionViewLayout);
  collectionView->setAccessibilityIdentifier("lessonProfiles");
  registerCellType<LessonTemplateCollectionViewCell>(*collectionView);
  root->addSubview(collectionView);

  // Takes the same frame as the grid. The two are alternatives: reloadList hides one whenever it
  // shows the other.
  emptyStateView = std::make_shared<platform::ui::View>(Rect(0, kHeaderHeight, 768, 600));
  emptyStateView->setAccessibilityIdentifier("noProfiles");
  auto emptyText = std::make_shared<platform::ui::Label>(Rect(24, 40, 400, 30));
  emptyText->setText(localizedText("edu_no_profiles"));
  emptyStateView->addSubview(emptyText);
  addProfileEmptyStateButton = makeButton("addFirstProfile", Rect(24, 90, 240, 40));
  addProfileEmptyStateButton->setTitle(localizedText("edu_create_profile"));
  emptyStateView->addSubview(addProfileEmptyStateButton);
  // Hidden until the first reloadList has counted the templates, so the empty message does not
  // appear before the answer is known.
  emptyStateView->setHidden(true);
  root->addSubview(emptyStateView);

  // The button handlers capture the plain pointer because this screen owns the buttons; a shared
  // pointer in them would form a cycle and keep the screen alive.
  myTemplatesFilterButton->addTarget(platform::ui::ControlEvent::touchUpInside,
                                     [this] { toggleFilter(myTemplatesFilterButton); });
  examsFilterButton->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { toggleFilter(examsFilterButton); });
  addTemplateButton->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { onAddTemplatePressed(); });
  addProfileEmptyStateButton->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { onAddTemplatePressed(); });
}

void LessonTemplatesViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // shared_from_this needs a shared pointer that already owns the screen, so this wiring cannot
  // move into the constructor.
  const auto self = std::static_pointer_cast<LessonTemplatesViewController>(shared_from_this());
  collectionView->setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(self));
  collectionView->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(self));
  lessonTemplatesLabel->setText(localizedText("LessonTemplates"));

  const auto tint = educationTintColor();
  myTemplatesFilterButton->setTitle(localizedText("edu_mine"), ControlState::normal);
  myTemplatesFilterButton->setTitleColor(tint, ControlState::normal);
  // The flag, the button's selected state and its style must start out equal. toggleFilter takes
  // the new value from the button, not from the flag, so a mismatch here would make the first tap
  // set the flag to the value it already has.
  myTemplatesFilterActive_ = true;
  myTemplatesFilterButton->setSelected(true);
  styleFilterButton(*myTemplatesFilterButton, true);
  examsFilterButton->setTitle(localizedText("edu_exam"), ControlState::normal);
  examsFilterButton->setTitleColor(tint, ControlState::normal);
  examsFilterActive_ = false;
  examsFilterButton->setSelected(false);
  styleFilterButton(*examsFilterButton, false);
  addTemplateButton->setTitleColor(tint, ControlState::normal);
  addTemplateButton->setTintColor(tint);

  templateSearchBar->setDelegate(std::static_pointer_cast<platform::ui::SearchBarDelegate>(self));
  templateSearchBar->setPlaceholder(localizedText("Search"));
  if (addProfileEmptyStateButton) addProfileEmptyStateButton->setTintColor(tint);
  // Comes last because it counts and draws through the two filter flags set above.
  reloadList();
}

// Gives the grid and the empty state all the room below the header. A view 768 by 1024 leaves 768
// by 884; one shorter than the header gives a height of 0 instead of a negative one. The tile size
// follows from the width, so it is worked out again on each pass, which also covers rotation.
void LessonTemplatesViewController::viewWillLayoutSubviews() {
  ViewController::viewWillLayoutSubviews();
  const Rect bounds = view()->bounds();
  const Rect below(0, kHeaderHeight, bounds.width(), std::max(0.0, bounds.height() - kHeaderHeight));
  collectionView->setFrame(below);
  emptyStateView->setFrame(below);
  updateItemSize();
}

// Keeps its last result in shown_ and returns it while the console's change count, both toggles
// and the user are all the same. The pointers lead into the console's own list, so that count has
// to move whenever the list is altered, or they would dangle. Callers should use the returned
// reference at once and not hold it across a reload: the next call may replace the list behind it.
const std::vector<const LessonTemplate*>& LessonTemplatesViewController::lessonTemplates() const {
  // The method returns a reference, so the case without a console needs an empty list that
  // outlives the call.
  static const std::vector<const LessonTemplate*> none;
  if (!console_) return none;
  const auto changes = console_->lessonTemplatesChanges();
  // The user is looked up only while the "mine" toggle is on. With it off the key holds no user,
  // and a change of user does not force the list to be rebuilt.
  auto user = myTemplatesFilterActive_ ? console_->currentUserUuid() : std::nullopt;
  if (shown_ && shown_->changes == changes && shown_->mine == myTemplatesFilterActive_ &&
      shown_->exams == examsFilterActive_ && shown_->user == user) {
    return shown_->list;
  }
  std::vector<const LessonTemplate*> list;
  // With the "mine" toggle on and no current user the list stays empty; it does not fall back to
  // everyone's templates.
  if (!myTemplatesFilterActive_ || user) {
    for (const auto& t : console_->allLessonTemplates()) {
      if (myTemplatesFilterActive_ && t.ownerUuid() != user) continue;
      // An equality, not a one-way filter: with the exam toggle on only exams pass, with it off
      // only the others do, so the two kinds are never mixed in one list.
      if (isExam(t) == examsFilterActive_) list.push_back(&t);
    }
  }
  // The teacher's own are sorted by name as `myLessonTemplates` sorts them.
  if (myTemplatesFilterActive_) {
    // Sorts the pointers, so the console's list keeps its order. Templates that compare equal by
    // name stay in the console's order and do not swap places between rebuilds. With the "mine"
    // toggle off no sorting is done.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto* a, const auto* b) { return LessonTemplate::byName(*a, *b); });
  }
  shown_ = ShownTemplates{changes, myTemplatesFilterActive_, examsFilterActive_, std::move(user), std::move(list)};
  return shown_->list;
}

// Four columns need both a landscape device and a wide view. Every other reported orientation
// gives three, however wide the view is.
void LessonTemplatesViewController::updateItemSize() {
  const auto orientation = platform::ui::Device::current().orientation;
  const bool landscape = orientation == platform::ui::DeviceOrientation::landscapeLeft ||
                         orientation == platform::ui::DeviceOrientation::landscapeRight;
  const double width = view()->bounds().width();
  const int columns = landscape && view()->frame().width() > kLandscapeMinimumWidth ? 4 : 3;
  // The insets and spacings are set before the tile size because the size is worked out from this
  // layout object. With four columns they take 24 + 24 + 3 × 24 = 120 points of the width.
  collectionViewLayout->setSectionInset({8, 24, 8, 24});
  collectionViewLayout->setMinimumInteritemSpacing(24);
  collectionViewLayout->setMinimumLineSpacing(24);
  collectionViewLayout->setItemSize(
      ItemSize::divided(columns, ItemSize::SameAsWidth{}).size(*collectionViewLayout, width));
}

// Redraws the grid without touching the empty state; use reloadList when the number of templates
// may have changed.
void LessonTemplatesViewController::reloadData() {
  if (isViewLoaded()) collectionView->reloadData();
}

// May be called before the views exist, when the teacher screen reloads early. Nothing is lost by
// returning then, because viewDidLoad calls it again.
void LessonTemplatesViewController::reloadList() {
  if (!isViewLoaded()) return;
  collectionView->reloadData();
  // Emptiness is judged by the toggles alone. A search that matches nothing leaves an empty grid
  // on screen, not the invitation to create a first template.
  const bool empty = lessonTemplates().empty();
  emptyStateView->setHidden(!empty);
  collectionView->setHidden(empty);
}

// The one test that decides between search results and the full list. The tile count, the tile
// lookup and the name highlighting all ask it, so they agree on which list a tile number refers
// to.
bool LessonTemplatesViewController::searching() const {
  return templateSearchBar && !templateSearchBar->text().empty();
}

int LessonTemplatesViewController::numberOfTemplates(int section) const {
  if (section != 0) return 0;
  return static_cast<int>(searching() ? filteredLessonTemplates_.size() : lessonTemplates().size());
}

// Hands out a copy, which stays valid after the lists are rebuilt; templateAt lends a pointer that
// does not.
std::optional<LessonTemplate> LessonTemplatesViewController::lessonTemplate(IndexPath indexPath) const {
  const auto* shown = templateAt(indexPath);
  return shown ? std::optional(*shown) : std::nullopt;
}

// The pointer leads into the search results while a search text is present and into the console's
// list otherwise. It is good until that list is next refilled, so use it at once.
const LessonTemplate* LessonTemplatesViewController::templateAt(IndexPath indexPath) const {
  if (indexPath.section != 0 || indexPath.item < 0) return nullptr;
  const auto item = static_cast<std::size_t>(indexPath.item);
  if (searching()) return item < filteredLessonTemplates_.size() ? &filteredLessonTemplates_[item] : nullptr;
  const auto& shown = lessonTemplates();
  return item < shown.size() ? shown[item] : nullptr;
}

// The sender is recognised by identity, and a button other than the two toggles changes nothing.
// The flag is written before the refresh because both refresh paths read it through
// lessonTemplates.
void LessonTemplatesViewController::toggleFilter(const std::shared_ptr<Button>& sender) {
  bool value = false;
  if (sender == examsFilterButton) {
    value = !sender->isSelected();
    examsFilterActive_ = value;
  } else if (sender == myTemplatesFilterButton) {
    value = !sender->isSelected();
    myTemplatesFilterActive_ = value;
  } else {
    return;
  }
  sender->setSelected(value);
  styleFilterButton(*sender, value);
  // The search results were copied under the old toggles, so with a search text present they must
  // be filtered again; redrawing alone would show the old set.
  if (searching())
    searchBarTextDidEndEditing(*templateSearchBar);
  else
    reloadList();
}

void LessonTemplatesViewController::styleFilterButton(Button& button, bool selected) {
  const auto tint = educationTintColor();
  if (selected) {
    button.layer().borderColor = platform::Color::whiteColor();
    // Set before the background, which reads the tint back from the button on the next line.
    button.setTintColor(tint);
    button.setBackgroundColor(button.tintColor());
  } else {
    button.layer().borderColor = tint;
    button.setTintColor(platform::Color::whiteColor());
    button.setBackgroundColor(platform::Color::whiteColor());
  }
}

// Passes a default-constructed template for the editor to start from. Nothing happens when the
// teacher screen is not set or already gone, as it is held weakly.
void LessonTemplatesViewController::onAddTemplatePressed() {
  if (auto teacher = teacherViewController()) teacher->openLessonTemplateEditor(LessonTemplate(), ViewMode::create);
}

// Does not remove the template from the list itself. A success asks the data source to reload the
// console, and the list is redrawn once that has finished; a failure shows an alert and leaves the
// list as it is.
void LessonTemplatesViewController::lessonTemplateDeleted(const brenvoldkit::Result<std::string>& outcome) {
  const auto self = std::static_pointer_cast<LessonTemplatesViewController>(shared_from_this());
  if (!outcome) return showAlert(self, "Failed to delete lesson profile", "Please try again");
  // Deletions answer where their request completes; the teacher screen reloads on the main queue.
  postToMain(forUser(userToken(console_), self,
                     [weak = std::weak_ptr<LessonTemplatesViewController>(self)](LessonTemplatesViewController& list) {
                       if (auto source = list.dataSource()) {
                         // The completion holds the list weakly, so a reload still under way does
                         // not keep a closed screen alive.
                         source->reloadLessonTemplates([weak] {
                           if (auto shown = weak.lock()) shown->reloadList();
                         });
                       }
                     }));
}

void LessonTemplatesViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) {
  if (segue.identifier() == kShowMorePopoverSegue) prepareMorePopover(segue, sender);
}

// Fills the popover before it appears. If the destination, the sender or the tile is not what is
// expected, it returns early and the popover gets no template.
void LessonTemplatesViewController::prepareMorePopover(platform::ui::StoryboardSegue& segue, const std::any& sender) {
  auto popover = std::dynamic_pointer_cast<LessonTemplateCellMorePopoverController>(segue.destination());
  // The pointer form of any_cast gives null on a mismatch instead of throwing. The stored type
  // must be exactly a shared pointer to Button, which is what onMore in templateCell sends; a
  // shared pointer to a derived button would not match.
  const auto* button = std::any_cast<std::shared_ptr<Button>>(&sender);
  if (!popover || !button || !*button) return;
  // The tile is found from where the button is now, by converting its corner to the grid's
  // coordinates. Cells are reused for other tiles, so a tile number remembered in one could be out
  // of date.
  const auto origin = (*button)->convertTo(platform::ui::Point{0, 0}, collectionView.get());
  const auto indexPath = collectionView->indexPathForItem(origin);
  if (!indexPath) return;
  if (auto presentation = popover->popoverPresentationController()) {
    presentation->setSourceView(*button);
    presentation->setSourceRect((*button)->bounds());
  }
  popover->lessonTemplate = lessonTemplate(*indexPath);
  popover->lessonTemplatesViewController = std::static_pointer_cast<LessonTemplatesViewController>(shared_from_this());
  popover->teacherViewController = teacherViewController();
  popover->console = console_;
}

int LessonTemplatesViewController::numberOfSections(platform::ui::CollectionView&) { return 1; }

int LessonTemplatesViewController::numberOfItemsInSection(platform::ui::CollectionView&, int section) {
  return numberOfTemplates(section);
}

std::shared_ptr<platform::ui::CollectionViewCell> LessonTemplatesViewController::cellForItemAt(
    platform::ui::CollectionView&, IndexPath indexPath) {
  return templateCell(indexPath);
}

std::shared_ptr<platform::ui::CollectionViewCell> LessonTemplatesViewController::templateCell(IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<LessonTemplateCollectionViewCell>(
      collectionView->dequeueReusableCell(LessonTemplateCollectionViewCell::typeName, indexPath));
  // Covers a dequeue that yields no cell of the expected type, so the code below can use the cell
  // without checking.
  if (!cell) cell = std::make_shared<LessonTemplateCollectionViewCell>();
  const auto* shown = templateAt(indexPath);
  // The tile number can be past the end of the current list; the cell is then returned without
  // being filled.
  if (!shown) return cell;

  if (searching() && shown->name()) {
    platform::AttributedString name(*shown->name());
    platform::TextAttributes highlight;
    highlight.backgroundColor = platform::Color::rgba(1, 1, 0);
    // Marks every match of the search text in the name. Positions and lengths are passed on as
    // UTF-8 bytes, not characters: in "Öl 1" the digit is at byte 4, because "Ö" takes two bytes.
    for (const auto& match : LessonTemplateSearch(templateSearchBar->text()).matches(*shown->name())) {
      name.addAttributes(highlight, match.utf8Location, match.utf8Length);
    }
    cell->lessonTemplateNameLabel->setAttributedText(std::move(name));
  } else {
    cell->lessonTemplateNameLabel->setText(shown->name());
  }
  cell->teacherNameLabel->setText(shown->owner() ? shown->owner()->name : std::nullopt);
  // Set for both outcomes, like the other fields here, because a reused cell still carries the
  // state of its previous tile.
  cell->examBadgeView->setHidden(!isExam(*shown));
  cell->examBadgeLabel->setText(localizedText("edu_exam"));
  cell->moreButton->setHidden(!console_ || !console_->isOwnedByCurrentUser(shown));
  // The screen holds the grid and the grid holds its cells, so a shared pointer here would form a
  // cycle. The button passed along as sender is what prepareMorePopover uses to find the tile.
  cell->onMore = [weak = std::weak_ptr<ViewController>(shared_from_this())](const std::shared_ptr<Button>& sender) {
    if (auto self = weak.lock()) self->triggerSegue(kShowMorePopoverSegue, sender);
  };

  auto icons = std::make_shared<PreviewAppsCollectionViewDataSource>();
  icons->lessonTemplate = *shown;
  // Without a console, a session or a loaded catalogue the tile is still shown, and its icon
  // addresses are left unset.
  if (console_ && console_->session()) {
    if (const auto catalogue = console_->session()->allAppsSorted()) {
      icons->iconUrls = PreviewAppsCollectionViewDataSource::catalogueIconUrls(*shown, *catalogue);
    }
  }
  cell->setIconsPreview(icons, std::make_shared<PreviewAppsCollectionViewDelegate>(), indexPath.item);
  return cell;
}

bool LessonTemplatesViewController::shouldSelectItemAt(platform::ui::CollectionView&, IndexPath indexPath) {
  return shouldSelectTemplate(indexPath);
}

// Makes a second tap on a selected tile take the choice back: the tile is deselected, the delegate
// is told there is none, and false refuses the new selection. A tile not yet selected passes, and
// didSelectItemAt reports it.
bool LessonTemplatesViewController::shouldSelectTemplate(IndexPath indexPath) {
  const auto selected = collectionView->indexPathsForSelectedItems();
  if (std::find(selected.begin(), selected.end(), indexPath) == selected.end()) return true;
  collectionView->deselectItem(indexPath, true);
  if (auto listener = delegate()) listener->setSelectedLessonTemplate(std::nullopt);
  return false;
}

void LessonTemplatesViewController::didSelectItemAt(platform::ui::CollectionView&, IndexPath indexPath) {
  if (auto listener = delegate()) listener->setSelectedLessonTemplate(lessonTemplate(indexPath));
}

void LessonTemplatesViewController::searchBarTextDidChange(platform::ui::SearchBar&, const std::string&) {
  applySearchText();
}

void LessonTemplatesViewController::searchBarTextDidBeginEditing(platform::ui::SearchBar& searchBar) {
  searchBarTextDidEndEditing(searchBar);
}

void LessonTemplatesViewController::searchBarTextDidEndEditing(platform::ui::SearchBar&) { applySearchText(); }

// Just puts the keyboard away; the text has already been applied as it was typed.
void LessonTemplatesViewController::searchBarSearchButtonClicked(platform::ui::SearchBar& searchBar) {
  searchBar.resignFirstResponder();
}

// Filters before reloading, because the grid asks for its count and tiles from the results. Once
// the text is empty, searching() is false and the grid shows the full list instead.
void LessonTemplatesViewController::applySearchText() {
  filterTemplates(templateSearchBar->text());
  collectionView->reloadData();
}

// Searches within what the toggles let through and keeps that order. The results are copies, so
// unlike the pointers from lessonTemplates they survive a change of the console's list.
void LessonTemplatesViewController::filterTemplates(const std::string& searchText) {
  const LessonTemplateSearch search(searchText);
  filteredLessonTemplates_.clear();
  for (const auto* shown : lessonTemplates()) {
    if (search.keeps(*shown)) filteredLessonTemplates_.push_back(*shown);
  }
}

}  // namespace brenvold

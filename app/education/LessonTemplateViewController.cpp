// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplateViewController.h"

#include "app/components/DataSourceAdapter.h"
#include "app/components/DecoratingAdapter.h"
#include "app/components/ShowAlert.h"
#include "app/education/AddItemCell.h"
#include "app/education/AppItemCell.h"
#include "app/education/EducationStyle.h"
#include "app/education/ExamItemCell.h"
#include "app/education/LessonTemplateAppsViewController.h"
#include "app/education/NoContentButtonCell.h"
#include "app/education/RestrictionItemCell.h"
#include "app/education/StaticSectionAdapter.h"
#include "app/education/SystemAppItemCell.h"
#include "app/education/TeacherConsole.h"
#include "app/education/TextInputCell.h"
#include "app/education/WebsiteItemCell.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using brenvoldkit::LessonContentKind;
using brenvoldkit::LessonType;
using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {

/// Builds the cell of one item of `source` (a list of the editing model).
template <class Cell, class Source>
DataSourceAdapter::Builder itemCells(std::shared_ptr<Source> source) {
  // The builder shares ownership of the list object and reads its items at each call, so a list
  // refilled in place shows its new rows without a new builder.
  return [source](IndexPath indexPath,
                  platform::ui::CollectionView& collectionView) -> std::shared_ptr<platform::ui::CollectionViewCell> {
    const auto& items = source->items();
    // An index path can be older than the list's current contents. With 3 items, item 3 gets a
    // blank cell instead of a read past the end.
    if (indexPath.item < 0 || static_cast<std::size_t>(indexPath.item) >= items.size()) {
      return std::make_shared<platform::ui::CollectionViewCell>();
    }
    return typename Cell::Builder(items[static_cast<std::size_t>(indexPath.item)]).cell(collectionView, indexPath);
  };
}

}  // namespace

// The adapter exists from the start but has no sections; viewDidLoad fills it from the model.
LessonTemplateViewController::LessonTemplateViewController()
    : adapter_(std::make_shared<CustomizedAdapter>(CollectionViewAdapter::Sections{})) {}

// Builds in code the views that the outlets name. The base call comes first because view() is used
// right after it, and the frames given here are provisional: viewWillLayoutSubviews places the
// banner and the list.
void LessonTemplateViewController::loadView() {
  ViewController::loadView();
  const auto root = view();
  examBannerView = std::make_shared<platform::ui::View>(Rect(0, 0, root->bounds().width(), kExamBannerHeight));
  examBannerView->setAccessibilityIdentifier("examBanner");
  examBannerLabel = std::make_shared<platform::ui::Label>(Rect(16, 10, 400, 30));
  examBannerView->addSubview(examBannerLabel);
  root->addSubview(examBannerView);
  // A plain height with no second view. Its constant is also the banner height that
  // viewWillLayoutSubviews reads, and updateExamBanner switches it between 0 and 50.
  examBannerHeightConstraint = std::make_shared<platform::ui::LayoutConstraint>(
      examBannerView, platform::ui::LayoutAttribute::height, platform::ui::LayoutRelation::equal,
      std::weak_ptr<platform::ui::View>(), platform::ui::LayoutAttribute::notAnAttribute, 1, kExamBannerHeight);
  examBannerHeightConstraint->setActive(true);

  collectionViewLayout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  collectionViewLayout->setSectionInset({16, 16, 16, 16});
  collectionViewLayout->setMinimumInteritemSpacing(8);
  collectionViewLayout->setMinimumLineSpacing(8);
  collectionView = std::make_shared<platform::ui::CollectionView>(root->bounds(), collectionViewLayout);
  collectionView->setAccessibilityIdentifier("lessonContent");
  root->addSubview(collectionView);

  // The buttons belong to this controller, so strong captures in their handlers would form a cycle
  // and keep the screen alive. The pointer has the base class's type, hence the cast in each
  // handler.
  const std::weak_ptr<ViewController> weak = weak_from_this();
  doneButton = std::make_shared<platform::ui::BarButtonItem>(
      localizedText("Done"), platform::ui::BarButtonItem::Style::done, [weak] {
        if (auto self = weak.lock()) {
          std::static_pointer_cast<LessonTemplateViewController>(self)->onDonePressed();
        }
      });
  cancelButton = std::make_shared<platform::ui::BarButtonItem>(
      localizedText("Cancel"), platform::ui::BarButtonItem::Style::plain, [weak] {
        if (auto self = weak.lock()) {
          std::static_pointer_cast<LessonTemplateViewController>(self)->cancel();
        }
      });
  navigationItem()->setRightBarButtonItem(doneButton);
  navigationItem()->setLeftBarButtonItem(cancelButton);
}

// Needs the model to be set already: the sections are built once, here, and setDataController does
// not rebuild them. Without a model the list stays empty and Done is disabled.
void LessonTemplateViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto tint = educationTintColor();
  view()->setTintColor(tint);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTintColor(tint);
  setModalInPresentation(true);
  // A first title only; viewWillAppear replaces it with the one for the content's kind and the
  // mode.
  setTitle(localizedText("edu_create_template"));
  examBannerLabel->setText(localizedText("edu_type_exam"));

  if (const auto model = dataController_) {
    // The model holds its observer weakly, so this does not tie the two objects into a cycle.
    model->setObserver(std::static_pointer_cast<LessonTemplateViewController>(shared_from_this()));
    // The order of this list is the order of the sections on the screen.
    adapter_->setSections({examSection(*model), appsSection(*model), systemAppsSection(*model), weblinksSection(*model),
                           restrictionsSection(*model)});
    adapter_->attach(collectionView);
    adapter_->setEnabled(model->viewMode() != ViewMode::readOnly);
    // Only the navigation item lets go of the button; doneButton still holds it, so the code below
    // can go on using it.
    if (model->viewMode() == ViewMode::readOnly) navigationItem()->setRightBarButtonItem(nullptr);
    updateExamBanner();
  }
  // The observer hears only changes of validity, so the starting state has to be read here.
  if (doneButton) doneButton->setEnabled(dataController_ && dataController_->isValid());
}

void LessonTemplateViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  const auto key = titleKey();
  // Without a model the key is empty, and the title is set to an empty string without asking for a
  // translation.
  setTitle(key.empty() ? std::string() : localizedText(key.c_str()));
}

// Sets the frames by hand, with the banner on top and the list in the rest. In a view 600 high an
// exam gives the banner 50 and the list 550 starting at y 50; a hidden banner leaves the list all
// 600.
void LessonTemplateViewController::viewWillLayoutSubviews() {
  ViewController::viewWillLayoutSubviews();
  const Rect bounds = view()->bounds();
  const double banner = examBannerView->isHidden() ? 0 : examBannerHeightConstraint->constant();
  examBannerView->setFrame(Rect(0, 0, bounds.width(), banner));
  // The lower bound of 0 keeps the list's height from going negative while the view is shorter
  // than the banner.
  collectionView->setFrame(Rect(0, banner, bounds.width(), std::max(0.0, bounds.height() - banner)));
  collectionViewLayout->invalidateLayout();
}

bool LessonTemplateViewController::isExamBannerHidden() const {
  return !dataController_ || dataController_->lessonContent()->type() != LessonType::exam;
}

// Only create mode has titles of its own; read-only shares the edit titles.
std::string LessonTemplateViewController::titleKey() const {
  if (!dataController_) return {};
  const bool creating = dataController_->viewMode() == ViewMode::create;
  if (dataController_->lessonContent()->kind() == LessonContentKind::lessonTemplate) {
    return creating ? "Create lesson profile title" : "Edit lesson profile title";
  }
  return creating ? "Create lesson" : "Edit lesson";
}

// Builds the fixed rows at the top: the name, and for a template the exam switch. The values are
// read once, while building; later changes travel from the rows to the model through the
// callbacks.
std::shared_ptr<AnySectionAdapter> LessonTemplateViewController::examSection(LessonTemplateDataController& model) {
  const auto& content = *model.lessonContent();
  // The rows' callbacks refer to the model weakly, so a row that outlives it does nothing when
  // changed.
  const std::weak_ptr<LessonTemplateDataController> weakModel =
      std::static_pointer_cast<LessonTemplateDataController>(model.shared_from_this());
  const std::weak_ptr<EditObserver> observer = weakModel.lock();
  std::vector<std::shared_ptr<CellBuilder>> rows;
  // A content without a name shows an empty field. Each change goes through setName, not straight
  // to the content, because setName also updates the validity that drives Done.
  rows.push_back(std::make_shared<TextInputCell::Builder>(TextInputCell::Config{content.name().value_or(""),
                                                                                [weakModel](std::string name) {
                                                                                  if (auto editing = weakModel.lock())
                                                                                    editing->setName(std::move(name));
                                                                                },
                                                                                model.viewMode() != ViewMode::readOnly,
                                                                                observer}));
  // The content of a running lesson gets no exam switch, so its type cannot be changed from this
  // screen.
  if (content.kind() == LessonContentKind::lessonTemplate) {
    const std::weak_ptr<ViewController> weakSelf = weak_from_this();
    rows.push_back(std::make_shared<ExamItemCell::Builder>(
        ExamItemCell::Config{content.type() == LessonType::exam, localizedText("edu_type_exam"),
                             [weakSelf](bool exam) {
                               if (auto self = weakSelf.lock())
                                 std::static_pointer_cast<LessonTemplateViewController>(self)->setExam(exam);
                             },
                             observer}));
  }
  return std::make_shared<StaticSectionAdapter>(
      std::move(rows), SectionOptions{std::nullopt, ItemSize::divided(1, kNameRowHeight), std::nullopt});
}

// Shared by the apps, system apps and web links sections: a data source adapter turns the list
// into cells, and a decorating adapter around it carries the add rows. The cell type, texts and
// picker kind are what differ between callers.
template <class Cell, class Source>
std::shared_ptr<AnySectionAdapter> LessonTemplateViewController::itemSection(
    LessonTemplateDataController& model, const std::shared_ptr<Source>& source, const char* nameKey,
    std::optional<int> columns, const char* addKey, AppsDataSource::Kind kind, const char* selector) {
  auto inner = std::make_shared<DataSourceAdapter>(source, CellType::of<Cell>(), nullptr, itemCells<Cell>(source));
  // The adapter's own options are taken, changed and set back, so whatever is not overridden
  // stays. Without a column count the item size remains the adapter's own.
  auto options = inner->options();
  options.name = localizedText(nameKey);
  if (columns) options.size = ItemSize::divided(*columns, nibSize<Cell>().height);
  inner->setOptions(std::move(options));
  auto section = std::make_shared<DecoratingAdapter>(inner);
  section->setNoItemsHeight(kAddRowHeight);
  // In read-only mode neither add row is set, which leaves no way from this section to the picker.
  if (model.viewMode() != ViewMode::readOnly) {
    const std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // One configuration serves both the button for an empty list and the trailing add cell, so
    // both open the picker for the same kind.
    const ButtonConfig add{localizedText(addKey), selector, [weakSelf, kind] {
                             if (auto self = weakSelf.lock()) {
                               std::static_pointer_cast<LessonTemplateViewController>(self)->showAppSelection(kind);
                             }
                           }};
    section->setNoItems(std::make_shared<NoContentButtonCell::Builder>(add));
    section->setTrailing(std::make_shared<AddItemCell::Builder>(add));
  }
  return section;
}

std::shared_ptr<AnySectionAdapter> LessonTemplateViewController::appsSection(LessonTemplateDataController& model) {
  return itemSection<AppItemCell>(model, model.apps(), "edu_apps", std::nullopt, "edu_add_apps",
                                  AppsDataSource::Kind::apps, "showAddAppScreen");
}

std::shared_ptr<AnySectionAdapter> LessonTemplateViewController::systemAppsSection(
    LessonTemplateDataController& model) {
  return itemSection<SystemAppItemCell>(model, model.systemApps(), "edu_system_apps", std::nullopt, "edu_add_apps",
                                        AppsDataSource::Kind::systemApps, "showAddSystemAppScreen");
}

std::shared_ptr<AnySectionAdapter> LessonTemplateViewController::weblinksSection(LessonTemplateDataController& model) {
  return itemSection<WebsiteItemCell>(model, model.weblinks(), "edu_weblinks", 3, "edu_add_weblinks",
                                      AppsDataSource::Kind::weblinks, "showAddWeblinkScreen");
}

std::shared_ptr<AnySectionAdapter> LessonTemplateViewController::restrictionsSection(
    LessonTemplateDataController& model) {
  const auto& source = model.restrictions();
  // Unlike the item sections, which pass no observer, this one passes the model, so that flipping
  // a switch can mark it as edited.
  auto section = std::make_shared<DataSourceAdapter>(
      source, CellType::of<RestrictionItemCell>(),
      std::static_pointer_cast<EditObserver>(
          std::static_pointer_cast<LessonTemplateDataController>(model.shared_from_this())),
      itemCells<RestrictionItemCell>(source));
  // With two columns the seven switches take four rows, the last one half filled.
  section->setOptions(
      {localizedText("edu_restrictions"), ItemSize::divided(2, nibSize<RestrictionItemCell>().height), std::nullopt});
  return section;
}

void LessonTemplateViewController::setExam(bool exam) {
  if (!dataController_) return;
  // The content is fetched from the model at each call and not kept, because a successful save
  // replaces the object the model edits.
  dataController_->lessonContent()->setType(exam ? LessonType::exam : LessonType::regular);
  updateExamBanner();
}

// Hidden flag and height change together, since viewWillLayoutSubviews looks at both. The frames
// are set by hand there, so a layout pass has to be requested for the list to move up or down.
void LessonTemplateViewController::updateExamBanner() {
  const bool hidden = isExamBannerHidden();
  examBannerView->setHidden(hidden);
  examBannerHeightConstraint->setConstant(hidden ? 0 : kExamBannerHeight);
  view()->setNeedsLayout();
}

void LessonTemplateViewController::validityDidChange() {
  // The button exists only once loadView has run, so an earlier notice is ignored; viewDidLoad
  // reads the current validity anyway.
  if (doneButton && dataController_) doneButton->setEnabled(dataController_->isValid());
}

void LessonTemplateViewController::cancel() {
  // The callback is copied so that the completion does not depend on this controller, which may be
  // gone by the time the dismissal ends. Nothing needs undoing, as the edits were made on the
  // model's own copy.
  auto finished = onCancel;
  dismiss(true, [finished] {
    if (finished) finished();
  });
}

void LessonTemplateViewController::showAppSelection(AppsDataSource::Kind kind) {
  // The kind must be stored before the segue starts, because prepare reads it to choose the
  // picker's source.
  dataSourceKind_ = kind;
  performSegue(kAppSelectionSegue);
}

// Hands the picker its model and source on the way to it. Another segue, a destination of another
// type, or a missing kind or model leaves the destination untouched.
void LessonTemplateViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) {
  ViewController::prepare(segue, sender);
  if (segue.identifier() != kAppSelectionSegue) return;
  auto picker = std::dynamic_pointer_cast<LessonTemplateAppsViewController>(segue.destination());
  if (!picker || !dataSourceKind_ || !dataController_) return;
  // The picker gets the same model, not a copy, so its selections go into the content being edited
  // here.
  picker->dataController = dataController_;
  // The model makes each source on first use and keeps it, so opening the picker again for the
  // same kind gives the same source.
  switch (*dataSourceKind_) {
    case AppsDataSource::Kind::apps:
      picker->dataSource = dataController_->vppAndNativeAppsDataSource();
      break;
    case AppsDataSource::Kind::systemApps:
      picker->dataSource = dataController_->systemAppsDataSource();
      break;
    case AppsDataSource::Kind::weblinks:
      picker->dataSource = dataController_->weblinksDataSource();
      break;
  }
}

// Blocks touches in the view until saveFinished unblocks them, so the content cannot be changed
// there while the request runs. This relies on the model calling back, which it never does in
// read-only mode; viewDidLoad takes Done off the bar for that mode.
void LessonTemplateViewController::save() {
  if (!dataController_) return;
  view()->setUserInteractionEnabled(false);
  const std::weak_ptr<ViewController> weak = weak_from_this();
  // The weak pointer lets the screen go away while a save is pending; the answer then does nothing
  // here.
  dataController_->save([weak](const brenvoldkit::Result<LessonTemplateDataController::ContentPtr>& saved) {
    if (auto self = weak.lock()) std::static_pointer_cast<LessonTemplateViewController>(self)->saveFinished(saved);
  });
}

void LessonTemplateViewController::saveFinished(
    const brenvoldkit::Result<LessonTemplateDataController::ContentPtr>& saved) {
  // Unblocked before the result is looked at, so that after a failure the teacher can correct the
  // content and try again.
  view()->setUserInteractionEnabled(true);
  // Closing needs both success and a content. A success that carries a null pointer falls through
  // to the general alert at the end.
  if (saved && saved.value()) return close(true, saved.value());
  const auto self = shared_from_this();
  // A running lesson's content is refused when its end lies outside the timetable: say so, as the
  // classroom does for its end time.
  if (!saved && isLessonOutsideTimetable(saved.error())) {
    return showAlert(self, "Lesson is outside of the timetable", "Please pick a time frame inside of the timetable");
  }
  showAlert(self, "Failed to save lesson profile", "Please try again");
}

// Leaves the screen in the way it was opened, then reports the saved content.
void LessonTemplateViewController::close(bool animated, std::shared_ptr<brenvoldkit::LessonContent> content) {
  auto navigation = navigationController();
  auto presenter = presentingViewController();
  // Alone in a presented navigation controller, the whole presentation is dismissed. With a second
  // controller on the stack, or with no presenter, only the top one is popped, so the screens
  // beneath stay.
  if (presenter && navigation && navigation->viewControllers().size() == 1)
    presenter->dismiss(animated);
  else if (navigation)
    navigation->popViewController(animated);
  // Called even when there was neither presenter nor navigation controller. Unlike in cancel, it
  // does not wait for a dismissal completion, so the closing animation may still be running.
  if (onClose) onClose(std::move(content));
}

}  // namespace brenvold

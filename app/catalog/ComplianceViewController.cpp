// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/ComplianceViewController.h"

#include "app/catalog/AppComplianceViewController.h"
#include "app/catalog/CatalogImages.h"
#include "app/catalog/ComplianceContainerViewController.h"
#include "app/session/CatalogSession.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/session/SessionNotifications.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"

namespace brenvold {

using platform::Color;
using platform::Font;
using namespace platform::ui;

namespace {

// Shows a compliance model as a table: one header with the overall state and a row for each
// violation. `load` asks the session; a model returned directly and an answer that comes later
// both end in `reloadContent`, which fills the header, ends the refreshing and reloads the rows.
// The table's data methods read `complianceViolations_`, so it has to be set before the table is
// reloaded. The screen loads when it appears and, while it is visible, whenever the change
// notification arrives. Errors are shown by the surrounding container, if the screen has one.
const Color kLineColor = Color::rgba(208 / 255.0, 206 / 255.0, 206 / 255.0);

const char* statusImageName(std::int64_t status) {
  switch (status) {
    case ComplianceViolationModel::kViolated:
      return "img_compliance_small_false";
    case ComplianceViolationModel::kResolved:
      return "img_compliance_small_true";
    case ComplianceViolationModel::kNotice:
      return "img_compliance_smalll_notice";
    case ComplianceViolationModel::kInactive:
      return "img_compliance_small_inactive";
    // A status outside the four named ones still gets a picture, the pending one.
    default:
      return "img_compliance_small_pending";
  }
}

/// A violation row; its line in the screen text also names the status picture.
class ComplianceViolationCell : public TableViewCell {
 public:
  explicit ComplianceViolationCell(std::string identifier) : TableViewCell(Style::default_, std::move(identifier)) {
    setSelectionStyle(SelectionStyle::none);
    textLabel()->setFont(Font::systemFont(14));
    textLabel()->setNumberOfLines(2);
    bottomLine_->setBackgroundColor(kLineColor);
    bottomLine_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin);
  }
  void layoutSubviews() override {
    if (!bottomLine_->superview()) addSubview(bottomLine_);  // needs the cell to be shared
    TableViewCell::layoutSubviews();
    bottomLine_->setFrame(Rect(10, bounds().height() - 1, bounds().width() - 20, 1));
  }
  std::string screenText() const override {
    const auto& image = imageView()->image();
    return TableViewCell::screenText() + (image ? " status=" + ImageView::describe(image) : "");
  }

 private:
  std::shared_ptr<View> bottomLine_ = std::make_shared<View>();
};

// `grey` is a level from 0 (black) to 255 (white), scaled here to the 0 to 1 that `Color::white`
// takes: 60 becomes about 0.24.
std::shared_ptr<Label> headerLabel(Rect frame, int grey, double size) {
  auto label = std::make_shared<Label>(frame);
  label->setTextColor(Color::white(grey / 255.0));
  label->setFont(Font::systemFont(size));
  label->setTextAlignment(platform::TextAlignment::center);
  label->setBackgroundColor(Color::clear());
  return label;
}

}  // namespace

ComplianceViewController::ComplianceViewController(std::shared_ptr<CatalogSession> session)
    : session_(std::move(session)) {
  setTitle(localizedStringForKey("compliance"));
  auto menu = std::make_shared<BarButtonItem>(titleBarImageNamed("ic_title_menu.png", session_.get()),
                                              BarButtonItem::Style::plain, [this] { onMenu(); });
  menu->setAccessibilityIdentifier("menu");
  navigationItem()->setLeftBarButtonItem(menu);
}

void ComplianceViewController::loadView() {
  TableViewController::loadView();
  const auto table = tableView();
  const double width = table->frame().width();
  table->setBackgroundColor(Color::white(230 / 255.0));
  table->setRowHeight(48);
  table->setSectionHeaderHeight(180);
  table->setSeparatorStyle(TableView::SeparatorStyle::none);
  table->setCellLayoutMarginsFollowReadableWidth(true);
  table->registerCell("Cell", [] { return std::make_shared<ComplianceViolationCell>("Cell"); });

  // The height of 180 must agree with `setSectionHeaderHeight` above and with the frame set in
  // `viewForHeaderInSection`. The parts below are stacked within it: picture 5 to 65, state 65 to
  // 95, description 100 to 150, guideline 155 to 175.
  sectionHeader_ = std::make_shared<View>(Rect(0, 0, width, 180));
  sectionHeader_->setBackgroundColor(Color::white(230 / 255.0));
  sectionHeader_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  stateImageView_ = std::make_shared<ImageView>(Rect(0, 5, width, 60));
  stateImageView_->setContentMode(ContentMode::center);
  stateImageView_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  stateLabel_ = headerLabel(Rect(15, 65, width - 30, 30), 35, 22);
  stateDescriptionLabel_ = headerLabel(Rect(15, 100, width - 30, 50), 60, 14);
  stateDescriptionLabel_->setNumberOfLines(3);
  guidelineLabel_ = headerLabel(Rect(15, 155, width - 30, 20), 176, 14);
  guidelineLabel_->setText(localizedStringForKey("compliance_configurations"));
  // The label is 20 high, so a line one point high at 19 runs along its bottom edge; the flexible
  // top margin keeps it there.
  auto line = std::make_shared<View>(Rect(0, 19, width - 30, 1));
  line->setBackgroundColor(kLineColor);
  line->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin);
  guidelineLabel_->addSubview(line);
  for (const auto& view :
       std::vector<std::shared_ptr<View>>{stateImageView_, stateLabel_, stateDescriptionLabel_, guidelineLabel_}) {
    // The labels come from `headerLabel` without a resizing mask, while the picture got its own
    // above.
    if (view != stateImageView_) view->setAutoresizingMask(view->autoresizingMask() | AutoresizingMask::flexibleWidth);
    sectionHeader_->addSubview(view);
  }

  refreshControl_ = std::make_shared<RefreshControl>();
  refreshControl_->addTarget(ControlEvent::valueChanged, [this] { beginRefreshing(); });
  setRefreshControl(refreshControl_);
  // Has to come after the header is built, since it sets the frame of `guidelineLabel_` from the
  // width of `sectionHeader_`.
  willRotateToInterfaceOrientation(Device::current().orientation == DeviceOrientation::landscapeLeft ||
                                   Device::current().orientation == DeviceOrientation::landscapeRight);
}

void ComplianceViewController::viewDidLoad() {
  tableView()->registerHeaderFooterClass<TableViewHeaderFooterView>(kHeaderViewIdentifier);
}

// Matches the guideline's side insets to the iPad's readable-width rows; elsewhere the frame from
// `loadView` stays. With a header 1024 wide in landscape the label is 1024 - 2 * 165 = 694 wide,
// with one 768 wide in portrait 768 - 2 * 40 = 688. The width is the header's at the time of the
// call.
void ComplianceViewController::willRotateToInterfaceOrientation(bool landscape) {
  if (!Device::current().isPad() || !tableView()->cellLayoutMarginsFollowReadableWidth()) return;
  const double inset = landscape ? 165 : 40;
  guidelineLabel_->setFrame(Rect(inset, 155, sectionHeader_->frame().width() - 2 * inset, 20));
}

std::shared_ptr<ComplianceViolationsModel> ComplianceViewController::load() {
  if (!session_) return nullptr;
  // The callback holds the screen weakly, so a pending request does not keep it alive, and an
  // answer that arrives after its release is dropped.
  std::weak_ptr<ComplianceViewController> weak = std::static_pointer_cast<ComplianceViewController>(shared_from_this());
  return session_->loadComplianceViolations(
      [weak](const std::shared_ptr<ComplianceViolationsModel>& model, const platform::ErrorPtr& failure) {
        if (auto self = weak.lock()) self->reloadContent(model, failure);
      });
}

void ComplianceViewController::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  const auto cached = load();
  // Assigned even when null: a model left from an earlier appearance would otherwise make
  // `onError` keep the error label hidden.
  complianceViolations_ = cached;
  if (cached)
    reloadContent(cached);
  else
    tableView()->reloadData();  // the rows of a dropped model must not stay
  std::weak_ptr<ComplianceViewController> weak = std::static_pointer_cast<ComplianceViewController>(shared_from_this());
  changeObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kComplianceViolationsChangedNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->onComplianceViolationsChanged();
      });
}

void ComplianceViewController::viewWillDisappear(bool animated) {
  TableViewController::viewWillDisappear(animated);
  // Gives up the observer while the screen is off. The next `viewWillAppear` registers again and
  // also loads, so it picks up what changed in between.
  changeObserver_.reset();
}

void ComplianceViewController::onMenu() { openSideMenu(*this); }

// Unlike `beginRefreshing`, this keeps the current model, so the old rows stay on screen while the
// new ones load, and a failed load leaves them there.
void ComplianceViewController::onComplianceViolationsChanged() {
  refreshControl_->beginRefreshing();
  setErrorLabelHidden(true);
  // A cached model, or an answer that came at once, ends the refreshing again.
  if (const auto cached = load()) reloadContent(cached);
}

void ComplianceViewController::beginRefreshing() {
  // Cleared before `reloadData`, so that the table reports no sections and both the rows and the
  // header disappear.
  complianceViolations_ = nullptr;
  refreshControl_->beginRefreshing();
  tableView()->setContentOffset({0, kRefreshOffset}, false);
  tableView()->reloadData();
  // No load is started here: `load` is called only from `viewWillAppear` and
  // `onComplianceViolationsChanged`, and new content comes in through these.
  if (session_) {
    session_->deviceRefresh();
    session_->resetComplianceViolations();
  }
}

// The common end of cached and later answers. The refreshing ends first, whether the load
// succeeded or not. Without a model the previous one is not cleared, so the final reload shows its
// rows again if there was one.
void ComplianceViewController::reloadContent(const std::shared_ptr<ComplianceViolationsModel>& model,
                                             const platform::ErrorPtr& failure) {
  refreshControl_->endRefreshing();
  if (model) {
    complianceViolations_ = model;
    tableView()->setContentOffset({0, 0}, false);
    const bool noncompliant = model->noncompliant;
    stateImageView_->setImage(catalogImageNamed(noncompliant ? "img_compliance_false" : "img_compliance_true"));
    stateLabel_->setText(localizedStringForKey(noncompliant ? "compliance_noncompliant" : "compliance_compliant"));
    stateDescriptionLabel_->setText(
        localizedStringForKey(noncompliant ? "compliance_noncompliant_info" : "compliance_compliant_info"));
    setErrorLabelHidden(true);
  } else {
    tableView()->setContentOffset({0, kRefreshOffset}, false);
    onError(failure);
  }
  tableView()->reloadData();
}

void ComplianceViewController::onError(const platform::ErrorPtr& failure) {
  // A failure does not cover content: while a model is held, its rows stay and no label appears.
  if (complianceViolations_) return;
  tableView()->setContentOffset({0, kRefreshOffset}, false);
  setErrorLabelHidden(false, failure);
}

void ComplianceViewController::setErrorLabelHidden(bool hidden, const platform::ErrorPtr& failure) {
  // Without the container as parent, as when the screen is made alone from its own scene, the cast
  // gives null and the error is not displayed.
  if (auto container = std::dynamic_pointer_cast<ComplianceContainerViewController>(parentViewController())) {
    if (hidden)
      container->hideConnectionErrorLabel();
    else
      container->showConnectionErrorLabel(failure);
  }
}

// The header belongs to the section, so a model without violations still needs its one section: it
// has no rows but shows the compliant or noncompliant state.
int ComplianceViewController::numberOfSections(TableView&) { return complianceViolations_ ? 1 : 0; }

int ComplianceViewController::numberOfRowsInSection(TableView&, int) {
  return complianceViolations_ ? static_cast<int>(complianceViolations_->complianceViolations.size()) : 0;
}

std::shared_ptr<TableViewCell> ComplianceViewController::cellForRowAt(TableView& tableView, IndexPath indexPath) {
  auto cell = tableView.dequeueReusableCell("Cell", indexPath);
  if (!complianceViolations_) return cell;
  // `at` throws for a row beyond the model, so the table must be reloaded whenever the model
  // changes.
  const auto& violation = *complianceViolations_->complianceViolations.at(static_cast<std::size_t>(indexPath.row()));
  cell->setBackgroundColor(view()->backgroundColor());
  cell->textLabel()->setText(violation.title);
  cell->imageView()->setImage(catalogImageNamed(statusImageName(violation.status)));
  // Set to null explicitly because cells are reused; an arrow from an earlier row would otherwise
  // remain. The arrow appears under the same condition that lets `didSelectRowAt` open a screen.
  cell->setAccessoryView(violation.appsToInstall ? std::make_shared<ImageView>(catalogImageNamed("ic_list_arrow.png"))
                                                 : nullptr);
  return cell;
}

std::shared_ptr<View> ComplianceViewController::viewForHeaderInSection(TableView& tableView, int) {
  auto header = tableView.dequeueReusableHeaderFooterView(kHeaderViewIdentifier);
  if (!header) return sectionHeader_;
  // The same `sectionHeader_` serves every call and so keeps its texts and picture. Its width is
  // taken anew, as the table may have changed size since `loadView`.
  sectionHeader_->setFrame(Rect(0, 0, tableView.frame().width(), 180));
  header->contentView()->addSubview(sectionHeader_);
  return header;
}

std::optional<IndexPath> ComplianceViewController::willSelectRowAt(TableView&, IndexPath indexPath) {
  return indexPath;
}

void ComplianceViewController::didSelectRowAt(TableView& tableView, IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  if (!complianceViolations_) return;
  const auto& violations = complianceViolations_->complianceViolations;
  // A row outside the current model is ignored here: with three violations, rows 0 to 2 go on and
  // row 3 returns.
  if (indexPath.row() < 0 || static_cast<std::size_t>(indexPath.row()) >= violations.size()) return;
  const auto& violation = violations[static_cast<std::size_t>(indexPath.row())];
  if (!violation->appsToInstall) return;
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<AppComplianceViewController>(violation, session_), true);
  }
}

}  // namespace brenvold

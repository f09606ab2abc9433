// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/AppComplianceListViewController.h"

#include "app/catalog/AppComplianceListCell.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/TextMeasurer.h"

namespace brenvold {

using platform::Color;
using platform::Font;
using namespace platform::ui;

// Shows one list of apps as a single-section table under an explanatory header. The constructor
// sets the title at once, so a container can read it before the view exists. loadView then builds
// and measures the header, picks its text by list kind and emptiness, and registers the cell type
// that cellForRowAt later dequeues. The list is fixed after construction, so row count and header
// text stay in agreement.
AppComplianceListViewController::AppComplianceListViewController(Apps appCompliants, bool toInstall,
                                                                 std::shared_ptr<CatalogSession> session)
    : appCompliants_(std::move(appCompliants)), toInstall_(toInstall), session_(std::move(session)) {
  setTitle(localizedStringForKey(toInstall_ ? "app_compliance_required_apps" : "app_compliance_blacklisted_apps"));
}

std::shared_ptr<ScrollView> AppComplianceListViewController::scrollView() const {
  return isViewLoaded() ? std::dynamic_pointer_cast<ScrollView>(viewIfLoaded()) : nullptr;
}

void AppComplianceListViewController::loadView() {
  TableViewController::loadView();
  const auto table = tableView();
  const double width = table->frame().width();
  const bool empty = appCompliants_.empty();
  sectionHeader_ = std::make_shared<View>(Rect(0, 0, width, 0));
  sectionHeader_->setBackgroundColor(Color::white(254 / 255.0));
  headerLabel_ = std::make_shared<Label>();
  headerLabel_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  headerLabel_->setTextColor(Color::white(64 / 255.0));
  headerLabel_->setFont(Font::systemFont(16));
  headerLabel_->setTextAlignment(platform::TextAlignment::center);
  headerLabel_->setNumberOfLines(0);
  // Two choices give four texts: toInstall_ selects required or blacklisted, and an empty list
  // selects the "empty" text instead of the "info" one.
  const char* key = toInstall_ ? (empty ? "app_compliance_required_empty" : "app_compliance_required_info")
                               : (empty ? "app_compliance_blacklisted_empty" : "app_compliance_blacklisted_info");
  headerLabel_->setText(localizedStringForKey(key));
  // The text is measured at the width the label will have, 15 points in from each side, so the
  // wrapped lines fit. A text 40 high gives a header of 70, with the separator line at 69.
  const double height =
      TextMeasurer::boundingRect(*headerLabel_->text(), headerLabel_->font(), {width - 30, 1000}).height();
  headerLabel_->setFrame(Rect(15, 15, width - 30, height));
  sectionHeader_->setFrame(Rect(0, 0, width, height + 30));
  sectionHeader_->addSubview(headerLabel_);
  if (!empty) {
    auto line = std::make_shared<View>(Rect(0, height + 29, width, 1));
    line->setBackgroundColor(Color::white(232 / 255.0));
    // The flexible top margin keeps the line on the header's bottom edge if the header's height
    // changes.
    line->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin);
    sectionHeader_->addSubview(line);
  } else {
    table->setBounces(false);
  }
  table->setBackgroundColor(Color::white(242 / 255.0));
  table->setSeparatorStyle(TableView::SeparatorStyle::none);
  table->setClipsToBounds(false);
  table->setScrollsToTop(true);
  table->setRowHeight(80);
  // The identifier must match the one in cellForRowAt, and the factory must make this cell type,
  // since the cast there is used without a null check.
  table->registerCell("Cell", [] { return std::make_shared<AppComplianceListCell>("Cell"); });
}

int AppComplianceListViewController::numberOfSections(TableView&) { return 1; }

int AppComplianceListViewController::numberOfRowsInSection(TableView&, int) {
  return static_cast<int>(appCompliants_.size());
}

std::shared_ptr<TableViewCell> AppComplianceListViewController::cellForRowAt(TableView& tableView,
                                                                             IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<AppComplianceListCell>(tableView.dequeueReusableCell("Cell", indexPath));
  // The session goes along with each app because the cell needs it to find the catalogue version
  // and to open store links.
  cell->setAppComplianceViolation(appCompliants_.at(static_cast<std::size_t>(indexPath.item)), session_);
  return cell;
}

std::shared_ptr<View> AppComplianceListViewController::viewForHeaderInSection(TableView&, int) {
  return sectionHeader_;
}

std::optional<double> AppComplianceListViewController::heightForHeaderInSection(TableView&, int) {
  // The header exists only after loadView; until then no height is given. Afterwards it is the
  // measured text height plus 30.
  return sectionHeader_ ? std::optional<double>(sectionHeader_->frame().height()) : std::nullopt;
}

}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#include "app/files/CheckViewController.h"

#include "app/components/SideMenuButton.h"
#include "app/files/ConfigureSingleSignOnCell.h"
#include "app/files/DetailTableViewController.h"
#include "app/files/ServerTableViewCell.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewCell;

// Shows the share manager's list as a three-section table and passes the user's choices on. The
// table holds no copy of the shares: row counts, texts and footers are read from the manager
// whenever the table asks, so a change there needs a reload here. A reload starts in
// reloadShares() and comes back through sharesRefreshed(), while selecting a row performs a segue
// whose destination prepare() fills in. Rows are matched to shares by position, which is why the
// positions are checked against the current list before use.
CheckViewController::CheckViewController(std::shared_ptr<ShareManager> shareManager)
    : TableViewController(TableView::Style::grouped), shareManager_(std::move(shareManager)) {}

// Registers a cell class for each identifier that cellForRowAt() dequeues; the casts there rely on
// these pairings. The menu button's action holds the screen weakly, so it does not keep the screen
// alive and does nothing once the screen is gone.
void CheckViewController::loadView() {
  TableViewController::loadView();
  auto table = tableView();
  table->registerCellClass<ServerTableViewCell>(ServerTableViewCell::kReuseIdentifier);
  table->registerCellClass<TableViewCell>(kAddShareCell);
  table->registerCellClass<ConfigureSingleSignOnCell>(ConfigureSingleSignOnCell::kReuseIdentifier);
  // The storyboard's menu button.
  std::weak_ptr<CheckViewController> weak = std::static_pointer_cast<CheckViewController>(shared_from_this());
  navigationItem()->setLeftBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      localizedStringForKey("Menu"), platform::ui::BarButtonItem::Style::plain, [weak] {
        if (auto self = weak.lock()) self->menuButtonPressed();
      }));
}

void CheckViewController::viewDidLoad() {
  setTitle(localizedStringForKey("Shares"));
  auto refresh = std::make_shared<platform::ui::RefreshControl>();
  refresh->setTintColor(platform::Color::whiteColor());
  refresh->addTarget(platform::ui::ControlEvent::valueChanged, [this] { reloadShares(); });
  setRefreshControl(refresh);
  navigationItem()->setRightBarButtonItem(editButtonItem());
  // shared_from_this() needs the screen to be owned by a shared_ptr already, so this cannot move
  // into the constructor.
  shareManager_->addListener(std::static_pointer_cast<CheckViewController>(shared_from_this()));
}

// Whether the list is managed can change while the screen is hidden, so the edit button and the
// rows are brought up to date on each appearance.
void CheckViewController::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  editButtonItem()->setEnabled(!shareManager_->sharesAreManaged());
  editButtonItem()->setDisabledReason("the organisation manages these shares");
  tableView()->reloadData();
}

platform::ui::StatusBarStyle CheckViewController::preferredStatusBarStyle() const {
  return platform::ui::StatusBarStyle::lightContent;
}

// After a pull the control is already refreshing and is left alone; a call from code starts it
// here, so that sharesRefreshed() finds it running and ends it.
void CheckViewController::reloadShares() {
  if (auto refresh = refreshControl(); refresh && !refresh->isRefreshing()) refresh->beginRefreshing();
  shareManager_->reloadShares();
}

// Runs for reloads begun elsewhere too, so the scroll position is touched only if the refresh
// control was running. The rows are reloaded either way.
void CheckViewController::sharesRefreshed() {
  auto table = tableView();
  if (auto refresh = refreshControl(); refresh && refresh->isRefreshing()) {
    refresh->endRefreshing();
    // The offset is the negated sum of the top inset and the control's lower edge: an inset of 88
    // and an edge at 60 give -148.
    table->setContentOffset({0, -(table->adjustedContentInset().top + refresh->frame().maxY())}, true);
  }
  table->reloadData();
}

void CheckViewController::menuButtonPressed() { revealSideMenu(*this); }

// Uses >= so that a list already longer than the maximum also counts as full. With a maximum of
// five, four shares leave room and five do not.
bool CheckViewController::isFull() const { return shareManager_->shares().size() >= ShareManager::kMaximumShares; }

bool CheckViewController::canAddShare() const { return !isFull() && !shareManager_->sharesAreManaged(); }

// A stored but empty credential counts as not configured, the same as a missing one.
bool CheckViewController::isSingleSignOnConfigured() const {
  const auto credential = shareManager_->singleSignOnCredential(shareManager_->session().signedInUserName());
  return credential && !credential->empty();
}

int CheckViewController::numberOfSections(TableView&) { return 3; }

// The add row is present even when adding is not possible; cellForRowAt() then greys it and
// willSelectRowAt() refuses it, so the section numbers and row counts stay fixed.
int CheckViewController::numberOfRowsInSection(TableView&, int section) {
  switch (section) {
    case kSharesSection:
      return static_cast<int>(shareManager_->shares().size());
    case kAddShareSection:
    case kSingleSignOnSection:
      return 1;
    default:
      return 0;
  }
}

// Each case that cannot fill its cell breaks out to the plain cell at the end, so the table gets a
// cell whatever the index path.
std::shared_ptr<TableViewCell> CheckViewController::cellForRowAt(TableView& table, IndexPath indexPath) {
  switch (indexPath.section) {
    case kSharesSection: {
      auto cell = std::dynamic_pointer_cast<ServerTableViewCell>(
          table.dequeueReusableCell(ServerTableViewCell::kReuseIdentifier, indexPath));
      const auto& shares = shareManager_->shares();
      // The list may have shrunk since the table counted its rows: with three shares, row 3 gets
      // the plain cell instead of reading past the end.
      if (!cell || indexPath.row() >= static_cast<int>(shares.size())) break;
      const auto& share = *shares[static_cast<std::size_t>(indexPath.row())];
      // A managed share's address is never shown.
      cell->serverURL()->setText(
          share.shareManaged() ? (share.useSingleSignOn() ? "Single Sign On Share" : "Managed Share") : share.path());
      cell->setCheckSuccessful(share.reachable());
      cell->setAccessoryType(TableViewCell::AccessoryType::disclosureIndicator);
      return cell;
    }
    case kAddShareSection: {
      auto cell = table.dequeueReusableCell(kAddShareCell, indexPath);
      const bool enabled = canAddShare();
      cell->textLabel()->setText(localizedStringForKey("Add New Share..."));
      cell->textLabel()->setEnabled(enabled);
      cell->setAccessoryType(enabled ? TableViewCell::AccessoryType::disclosureIndicator
                                     : TableViewCell::AccessoryType::none);
      return cell;
    }
    case kSingleSignOnSection: {
      auto cell = std::dynamic_pointer_cast<ConfigureSingleSignOnCell>(
          table.dequeueReusableCell(ConfigureSingleSignOnCell::kReuseIdentifier, indexPath));
      if (!cell) break;
      cell->setConfigurationStatus(isSingleSignOnConfigured()
                                       ? ConfigureSingleSignOnCell::ConfigurationStatus::configured
                                       : ConfigureSingleSignOnCell::ConfigurationStatus::notConfigured);
      cell->setAccessoryType(TableViewCell::AccessoryType::disclosureIndicator);
      return cell;
    }
    default:
      break;
  }
  return std::make_shared<TableViewCell>();
}

std::optional<std::string> CheckViewController::titleForHeaderInSection(TableView&, int section) {
  if (section == kSharesSection && !shareManager_->shares().empty()) return localizedStringForKey("Shares");
  if (section == kSingleSignOnSection) return localizedStringForKey("Single Sign On");
  return std::nullopt;
}

// Managed is tested before full, so a managed list that has also reached the maximum shows the
// managed text.
std::optional<std::string> CheckViewController::titleForFooterInSection(TableView&, int section) {
  if (section == kAddShareSection) {
    if (shareManager_->sharesAreManaged())
      return localizedStringForKey("Shares are provided via managed configuration");
    if (isFull()) return localizedStringForKey("Maximum number of shares configured");
    return std::nullopt;
  }
  if (section == kSingleSignOnSection) {
    return localizedStringForKey(isSingleSignOnConfigured()
                                     ? "Single Sign On with the current Brenvold user is available"
                                     : "Enable Single Sign On with the current Brenvold user");
  }
  return std::nullopt;
}

// Returning nothing refuses the selection, so didSelectRowAt() does not start the add segue for a
// greyed row.
std::optional<IndexPath> CheckViewController::willSelectRowAt(TableView&, IndexPath indexPath) {
  if (indexPath.section == kAddShareSection && !canAddShare()) return std::nullopt;
  return indexPath;
}

// The tapped cell travels as the segue's sender, because prepare() works out the chosen share from
// that cell's position.
void CheckViewController::didSelectRowAt(TableView& table, IndexPath indexPath) {
  const std::any sender = table.cellForRow(indexPath);
  switch (indexPath.section) {
    case kSharesSection:
      return performSegue(kServerDetailViewSegue, sender);
    case kAddShareSection:
      return performSegue(kAddNewShareSegue, sender);
    case kSingleSignOnSection:
      return performSegue(kSingleSignOnSegue, sender);
    default:
      return;
  }
}

// Only shares the user added can be deleted; the bounds test comes first because the row indexes
// the list directly.
bool CheckViewController::canEditRowAt(TableView&, IndexPath indexPath) {
  const auto& shares = shareManager_->shares();
  if (indexPath.section != kSharesSection || indexPath.row() >= static_cast<int>(shares.size())) return false;
  return shares[static_cast<std::size_t>(indexPath.row())]->isUserShare();
}

// A negative row is turned away before the cast to size_t, which would make -1 a huge index.
void CheckViewController::commitEditingStyle(TableView& table, TableViewCell::EditingStyle style, IndexPath indexPath) {
  if (style != TableViewCell::EditingStyle::delete_ || indexPath.section != kSharesSection || indexPath.row() < 0)
    return;
  // The manager drops the share first, because the table asks for the row count again when rows
  // are deleted and must find one fewer. If the manager refuses, the table stays as it is.
  if (shareManager_->remove(static_cast<std::size_t>(indexPath.row()))) {
    table.deleteRows({indexPath}, TableView::RowAnimation::automatic);
    // The add row and its footer follow the number of shares.
    table.reloadSections({kAddShareSection}, TableView::RowAnimation::none);
  }
}

// Hands the detail screen its share and a way back to this list. For a new share only the parent
// is set, so the absence of a share is what distinguishes adding from editing here. Destinations
// of another type are left untouched.
void CheckViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) {
  auto detail = std::dynamic_pointer_cast<DetailTableViewController>(segue.destination());
  if (!detail) return;
  auto self = std::static_pointer_cast<CheckViewController>(shared_from_this());
  if (segue.identifier() == kServerDetailViewSegue) {
    // any_cast to a pointer yields null unless the sender holds exactly this shared_ptr type; a
    // sender of a derived cell pointer type would not match. The cast to the share cell follows
    // separately.
    const auto* cell = std::any_cast<std::shared_ptr<TableViewCell>>(&sender);
    auto server = cell ? std::dynamic_pointer_cast<ServerTableViewCell>(*cell) : nullptr;
    const auto position = server ? tableView()->indexPathForCell(*server) : std::nullopt;
    const auto& shares = shareManager_->shares();
    // If the cell is no longer in the table or its row is beyond the list, the detail screen gets
    // neither share nor parent.
    if (!position || position->row() < 0 || position->row() >= static_cast<int>(shares.size())) return;
    detail->setShare(shares[static_cast<std::size_t>(position->row())]);
    detail->setParentCheckViewController(self);
  } else if (segue.identifier() == kAddNewShareSegue) {
    detail->setParentCheckViewController(self);
  }
}

}  // namespace brenvold

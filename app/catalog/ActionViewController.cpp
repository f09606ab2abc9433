// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/ActionViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/catalog/ApplicationActionHandler.h"
#include "app/olderclient/OlderClientSession.h"
#include "app/session/AppVersionModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/ReviewWorkflowModel.h"
#include "app/support/DeviceUtility.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/AttributedString.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextMeasurer.h"

namespace brenvold {

namespace {

using platform::Color;
using platform::ui::Rect;

// Runs the form on which a user approves or rejects an app version, with one tab for the move and
// a comment and one for the permissions it changes. Loading the view picks the old and new release
// state and starts the permission load; when a review workflow decides the target, the next step
// is loaded first and the permissions follow from its answer. Committing sends the decision
// through the version object, and the form stays blocked until that object reports a change. The
// form must be owned by a shared_ptr before it is set up, since it hands itself to loaders and
// observers.
constexpr double kTabHeight = 29;
constexpr double kButtonHeight = 46;
constexpr double kIconHeight = 100;
constexpr double kRowHeight = 47;
constexpr double kHeaderHeight = 40;

Color greyLevel(int level) { return Color::white(level / 255.0); }

// toupper takes an int that must fit an unsigned char, so each character is passed as one; a
// negative char would be undefined behaviour.
std::string upperCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

std::shared_ptr<ActionViewController> ActionViewController::initWithApplication(
    const std::shared_ptr<AppVersionModel>& application, bool approve, std::shared_ptr<CatalogSession> session,
    bool isEmbedded) {
  // The rest of the form uses application_ without checking it, so a form without a version is
  // never built.
  if (!application) return nullptr;
  std::shared_ptr<ActionViewController> form(new ActionViewController());
  form->application_ = application;
  form->session_ = std::move(session);
  form->approve_ = approve;
  form->isEmbedded_ = isEmbedded;
  // Has to come last: setup() reads the version and approve_ for the title, and calls
  // shared_from_this(), which needs the shared_ptr made above.
  form->setup();
  return form;
}

// Cancels both loads, so that neither goes on for a form that is gone.
ActionViewController::~ActionViewController() {
  if (nextStepLoader_) nextStepLoader_->cancelURLConnection();
  if (permissionsLoader_) permissionsLoader_->cancelURLConnection();
}

void ActionViewController::setup() {
  setTitle(stringWithFormat(localizedStringForKey(approve_ ? "MoveVersionApproveTitle" : "MoveVersionRejectTitle"),
                            {application_->name().value_or("")}));
  using platform::ui::BarButtonItem;
  navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
      platform::ui::Image::named("ic_title_back.png"), BarButtonItem::Style::plain, [this] { onBack(); }));
  // The form's loads are the signed-in user's: they end unanswered once the user has left.
  const auto older = session_ ? session_->olderClient() : nullptr;
  nextStepLoader_ = std::make_shared<LoadReviewWorkflowNextStepHandler>(older);
  permissionsLoader_ = std::make_shared<LoadPermissionsHandler>(older, session_);
  auto& center = platform::NotificationCenter::defaultCenter();
  // The observers hold a weak pointer, so being registered does not keep the form alive; a
  // notification that comes after its end finds nothing to lock and does nothing.
  const std::weak_ptr<ActionViewController> weak = std::static_pointer_cast<ActionViewController>(shared_from_this());
  keyboardShowToken_ =
      center.addObserver(platform::ui::Keyboard::willShowNotification, nullptr, [weak](const auto& note) {
        if (const auto self = weak.lock()) self->keyboardWillShow(note);
      });
  keyboardHideToken_ = center.addObserver(platform::ui::Keyboard::willHideNotification, nullptr, [weak](const auto&) {
    if (const auto self = weak.lock()) self->keyboardWillHide();
  });
}

// A missing session or a missing workflow model counts as no active workflow.
bool ActionViewController::workflowActive() const {
  const auto workflow = session_ ? session_->reviewWorkflowModel() : nullptr;
  return workflow && workflow->workflowActive();
}

// Only rejecting a version in REVIEW demands a comment. A version without a release status
// compares unequal to "REVIEW", so its comment is optional too.
bool ActionViewController::isCommentMandatory() const { return !approve_ && application_->releaseStatus() == "REVIEW"; }

// Both the normal layout and the return from the keyboard take the height from here, so the field
// ends up at the same size either way. Devices that match none of the checks get 150.
double ActionViewController::commentTextViewHeight() {
  if (DeviceUtility::runOnIPhone4()) return 100;
  if (DeviceUtility::runOnIPhone5()) return 150;
  if (DeviceUtility::runsOnIPhoneSEResolution()) return 200;
  if (DeviceUtility::runsOnIPhonePlusResolution()) return 250;
  return 150;
}

// Builds the view tree once, then fills it. The base class goes first because view() is used
// straight after it.
void ActionViewController::loadView() {
  ViewController::loadView();
  const auto self = std::static_pointer_cast<ActionViewController>(shared_from_this());
  view()->setBackgroundColor(greyLevel(230));
  const auto background = isEmbedded_ ? Color::whiteColor() : greyLevel(230);

  leftButton->setTitle(upperCased(localizedStringForKey("Information")));
  rightButton->setTitle(upperCased(localizedStringForKey("Permissions")));
  // Whether the tab is the left one is worked out while wiring and stored in the action as a plain
  // bool.
  for (const auto& tab : {leftButton, rightButton}) {
    tab->setTitleColor(greyLevel(135));
    if (isEmbedded_) tab->setBackgroundColor(greyLevel(250));
    // The button keeps its action: the action names the tab without holding it.
    tab->addTarget(platform::ui::ControlEvent::touchUpInside,
                   [this, left = tab == leftButton] { onSelect(left ? leftButton : rightButton); });
    view()->addSubview(tab);
  }
  leftButton->setSelected(true);

  informationView->setBackgroundColor(background);
  contentView->setBackgroundColor(background);
  auto swipe = std::make_shared<platform::ui::GestureRecognizer>(platform::ui::GestureRecognizer::Kind::swipe,
                                                                 [this](auto&) { swipeLeft(); });
  swipe->setDirection(platform::ui::GestureRecognizer::SwipeDirection::left);
  informationView->addGestureRecognizer(swipe);
  view()->addSubview(informationView);
  informationView->addSubview(contentView);

  tableView->setAccessibilityIdentifier("permissions");
  // Hidden to match the left tab, which starts selected; onSelect() later swaps the two areas.
  tableView->setHidden(true);
  tableView->setBackgroundColor(isEmbedded_ ? Color::whiteColor() : Color::clear());
  tableView->setDataSource(self);
  tableView->setDelegate(self);
  auto swipeBack = std::make_shared<platform::ui::GestureRecognizer>(platform::ui::GestureRecognizer::Kind::swipe,
                                                                     [this](auto&) { swipeRight(); });
  swipeBack->setDirection(platform::ui::GestureRecognizer::SwipeDirection::right);
  tableView->addGestureRecognizer(swipeBack);
  view()->addSubview(tableView);

  for (const auto& icon : {leftIconView, rightIconView}) {
    icon->setBackgroundColor(Color::clear());
    contentView->addSubview(icon);
  }
  // The version's present state is on the left when approving and on the right when rejecting, as
  // setData() places the icons, so the arrow points from the present state to the target in both
  // cases.
  arrowView->setImage(platform::ui::Image::named(approve_ ? "ic_move_arrow_right" : "ic_move_arrow_left"));
  contentView->addSubview(arrowView);
  descLabel->setTextColor(greyLevel(60));
  descLabel->setNumberOfLines(0);
  descLabel->setTextAlignment(platform::TextAlignment::center);
  contentView->addSubview(descLabel);

  commentTextView->setAccessibilityIdentifier("comment");
  commentTextView->setTextColor(greyLevel(60));
  commentTextView->setContentInset({-5, -2, 5, 2});
  commentTextView->setAutocorrectionType(platform::ui::AutocorrectionType::yes);
  commentTextView->setAutocapitalizationType(platform::ui::AutocapitalizationType::sentences);
  commentTextView->setReturnKeyType(platform::ui::ReturnKeyType::done);
  commentTextView->setDelegate(self);
  informationView->addSubview(commentTextView);
  // This view lies on top of the comment field and shows the grey note. It takes no touches, so
  // taps still reach the field beneath it.
  noteTextView->setUserInteractionEnabled(false);
  noteTextView->setBackgroundColor(Color::clear());
  commentTextView->addSubview(noteTextView);
  commentPlaceholderLabel->setTextColor(greyLevel(192));
  // The reject hint appears only when a comment is required. An optional comment on a rejection
  // gets the same hint as an approval.
  commentPlaceholderLabel->setText(
      localizedStringForKey(isCommentMandatory() ? "MoveVersionRejectCommentHint" : "MoveVersionApproveCommentHint"));
  commentTextView->addSubview(commentPlaceholderLabel);

  cancelButton->setTitle(localizedStringForKey("Cancel"));
  cancelButton->setTitleColor(greyLevel(60));
  cancelButton->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { onBack(); });
  commitButton->setTitle(localizedStringForKey(approve_ ? "Approve" : "Reject"));
  commitButton->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { onCommit(); });
  activityIndicator->setHidesWhenStopped(true);
  commitButton->addSubview(activityIndicator);
  view()->addSubview(cancelButton);
  view()->addSubview(commitButton);

  // The order matters for the last call: the layout measures the description, so setData() must
  // have put the text in place before it.
  setData();
  validate();
  viewWillLayoutSubviews();
}

void ActionViewController::viewWillLayoutSubviews() {
  const auto size = view()->bounds().size;
  const double half = size.width / 2;
  leftButton->setFrame(Rect(0, 0, half, kTabHeight));
  rightButton->setFrame(Rect(half, 0, half, kTabHeight));
  // The area between tabs and buttons, with one point left free above the buttons. At a view
  // height of 600 it is 600 - 29 - 46 - 1 = 524 high and ends at 553, and the buttons start at
  // 554. The lower limit of 0 covers a view that has no size yet.
  const Rect area(0, kTabHeight, size.width, std::max(0.0, size.height - kTabHeight - kButtonHeight - 1));
  informationView->setFrame(area);
  tableView->setFrame(area);
  const double commentHeight = commentTextViewHeight();
  // The field's frame is relative to informationView, so it sits at the bottom of that area: with
  // heights 524 and 150 it starts at 374.
  commentTextView->setFrame(Rect(0, area.size.height - commentHeight, size.width, commentHeight));
  noteTextView->setFrame(Rect(0, 0, size.width, commentHeight));
  commentPlaceholderLabel->setFrame(Rect(6, 5, std::max(0.0, size.width - 12), 20));

  const double contentWidth = std::max(0.0, size.width - 40);
  // One third for each icon and the middle for the arrow. A view 375 wide gives a content width of
  // 335 and a third of 111, so the right icon starts at 224.
  const double third = std::floor(contentWidth / 3);
  leftIconView->setFrame(Rect(0, 0, third, kIconHeight));
  rightIconView->setFrame(Rect(contentWidth - third, 0, third, kIconHeight));
  // The arrow keeps the size it already has; only its position is computed. Rounding down keeps it
  // on whole points.
  const auto arrow = arrowView->frame().size;
  arrowView->setFrame(Rect(std::floor(third + (third - arrow.width) / 2), std::floor((kIconHeight - arrow.height) / 2),
                           arrow.width, arrow.height));
  const bool smallPhone = DeviceUtility::runOnIPhone4() || DeviceUtility::runOnIPhone5();
  const double labelTop = kIconHeight + (smallPhone ? 20 : 80);
  // The label is as tall as its text needs at this width, measured within a limit of 100 points.
  const double labelHeight =
      platform::ui::TextMeasurer::boundingRect(descLabel->text().value_or(""), descLabel->font(), {contentWidth, 100})
          .size.height;
  descLabel->setFrame(Rect(0, labelTop, contentWidth, labelHeight));
  const double contentHeight = labelTop + labelHeight;
  const double space = area.size.height - commentHeight;
  // Centres icons and text in the room above the comment field. With 374 points of room and
  // content 220 high, the top is at 77; content too tall for the room starts at 0.
  contentView->setFrame(Rect(20, std::floor(std::max(0.0, space - contentHeight) / 2), contentWidth, contentHeight));

  cancelButton->setFrame(Rect(0, size.height - kButtonHeight, half, kButtonHeight));
  commitButton->setFrame(Rect(half, size.height - kButtonHeight, half, kButtonHeight));
  activityIndicator->setFrame(Rect(10, (kButtonHeight - 20) / 2, 20, 20));
}

// Callers pass either the version's icon address or the name of a bundled image. A missing value
// is handed on as an empty string, with the caption still set.
void ActionViewController::showIcon(AppIconView& icon, const std::optional<std::string>& urlOrName,
                                    const std::string& caption) {
  icon.loadIconForUrl(urlOrName.value_or(""), caption);
}

void ActionViewController::showMove(const std::string& sentence) { descLabel->setText(sentence); }

void ActionViewController::loadPermissionsFrom(const std::string& oldState, const std::string& newState) {
  const auto acl = application_->acl();
  // The lambda below returns references, so a state without an entry needs an empty list that
  // outlives the call. The local acl likewise has to live until the merge is done.
  static const PermissionList none;
  const auto of = [&acl](const std::string& state) -> const PermissionList& {
    const auto it = acl.find(state);
    return it == acl.end() ? none : it->second;
  };
  // Old and new lists are merged into one, so that groups which lose access can be shown as well.
  // The loader answers through permissionsLoaded().
  auto merged = std::make_shared<PermissionList>(PermissionHelper::mergeOldPermissions(of(oldState), of(newState)));
  permissionsLoader_->loadAclPermissions(std::static_pointer_cast<ActionViewController>(shared_from_this()), merged,
                                         application_);
}

// Chooses icons, sentence and the pair of states from the decision and the current release status.
// A combination that no branch covers, such as approving a version already in RELEASE, leaves both
// states empty and the icons and sentence untouched.
void ActionViewController::setData() {
  const auto& version = *application_;
  const auto name = version.name().value_or("");
  const auto number = version.version().value_or("");
  const std::optional<std::string>& versionIcon = version.iconUrl();
  const auto sentence = [&](const std::string& format, const std::string& from, const std::string& to) {
    return stringWithFormat(format, {name, number, from, to});
  };
  const std::string state = version.releaseStatus().value_or("");
  std::string oldState, newState;
  // Within a workflow the target depends on the next step, so nothing is shown here;
  // reviewWorkflowStepLoaded() fills in icons, sentence and permissions. The request needs both
  // ids and is not made without them.
  if (approve_ && workflowActive() && version.workflowStep()) {
    if (version.uuid() && version.appUuid()) {
      nextStepLoader_->loadReviewWorkflowNextStep(std::static_pointer_cast<ActionViewController>(shared_from_this()),
                                                  *version.appUuid(), *version.uuid());
    }
    return;
  }
  if (approve_ && state == "REVIEW") {
    showIcon(*leftIconView, versionIcon, localizedStringForKey("Review"));
    showIcon(*rightIconView, "ic_move_store.png", localizedStringForKey("Production"));
    oldState = "REVIEW", newState = "RELEASE";
    showMove(sentence(localizedStringForKey("MoveVersionApproveInfoDefault"), localizedStringForKey("Review"),
                      localizedStringForKey("Production")));
  } else if (approve_ && state == "DEVELOPMENT") {
    showIcon(*leftIconView, versionIcon, localizedStringForKey("Development"));
    showIcon(*rightIconView, "ic_move_review.png", localizedStringForKey("Review"));
    // Approving moves one stage forward: DEVELOPMENT goes to REVIEW, and REVIEW goes to RELEASE.
    oldState = "DEVELOPMENT", newState = "REVIEW";
    showMove(sentence(localizedStringForKey("MoveVersionApproveInfoDefault"), localizedStringForKey("Development"),
                      localizedStringForKey("Review")));
  } else if (!approve_ && state == "RELEASE") {
    showIcon(*leftIconView, "ic_move_review.png", localizedStringForKey("Review"));
    showIcon(*rightIconView, versionIcon, localizedStringForKey("Production"));
    oldState = "RELEASE", newState = "REVIEW";
    showMove(sentence(localizedStringForKey("MoveVersionRejectInfoDefault"), localizedStringForKey("Production"),
                      localizedStringForKey("Review")));
  } else if (!approve_ && (state == "REVIEW" || state == "DEVELOPMENT")) {
    showIcon(*leftIconView, std::nullopt, localizedStringForKey("Archive"));
    showIcon(*rightIconView, versionIcon, localizedStringForKey(state == "REVIEW" ? "Review" : "Development"));
    // Both stages end in ARCHIVE when rejected, whereas a rejected RELEASE version goes back to
    // REVIEW. The sentence here names only the version and its number, not the two states.
    oldState = state, newState = "ARCHIVE";
    showMove(stringWithFormat(localizedStringForKey("MoveVersionRejectInfo"), {name, number}));
  }
  // Set before the load starts, because a split permission load compares with this state.
  application_->setSplitPermissionNextStep(newState);
  loadPermissionsFrom(oldState, newState);
}

void ActionViewController::reviewWorkflowStepLoaded(const std::shared_ptr<const ReviewWorkflowStepModel>& next,
                                                    const std::string& appUuid, const std::string& versionUuid) {
  // An answer meant for another version is dropped. A version lacking either id never matches,
  // since an empty optional is unequal to any string.
  if (application_->appUuid() != appUuid || application_->uuid() != versionUuid) return;
  // Also names the target state that a split permission load compares with.
  application_->applyWorkflowNextStep(next);
  const auto name = application_->name().value_or("");
  const auto number = application_->version().value_or("");
  const auto& current = application_->workflowStep();
  const std::string currentName = current && current->name ? *current->name : "";
  showIcon(*leftIconView, application_->iconUrl(), currentName);
  if (next) {
    const std::string nextName = next->name.value_or("");
    showIcon(*rightIconView, application_->iconUrl(), nextName);
    showMove(stringWithFormat(localizedStringForKey("MoveVersionApproveInfoWorkflow"),
                              {name, number, currentName, nextName}));
    // Moving from one workflow step to the next leaves the version in REVIEW, so old and new state
    // are the same and the merge gets the same list twice.
    loadPermissionsFrom("REVIEW", "REVIEW");
  } else {
    // No further step means the workflow ends with this approval and the version goes to
    // production.
    showIcon(*rightIconView, "ic_move_store.png", localizedStringForKey("Production"));
    showMove(stringWithFormat(localizedStringForKey("MoveVersionApproveInfoDefault"),
                              {name, number, localizedStringForKey("Review"), localizedStringForKey("Production")}));
    loadPermissionsFrom("REVIEW", "RELEASE");
  }
  // The new sentence may need a different height, so the frames are computed again.
  if (isViewLoaded()) viewWillLayoutSubviews();
}

void ActionViewController::permissionsLoaded(const std::optional<PermissionList>& permissions,
                                             const std::string& appUuid, const std::string& versionUuid) {
  if (application_->appUuid() != appUuid || application_->uuid() != versionUuid) return;
  // An empty optional is kept as it is; the table then shows no permission rows.
  permissions_ = permissions;
  tableView->reloadData();
}

// Runs after each edit and once at load. Rejecting a version in REVIEW with an empty field
// disables the button, and the first character typed enables it. The placeholder goes as soon as
// there is text.
void ActionViewController::validate() {
  const bool hasComment = !commentTextView->text().empty();
  const bool enabled = approve_ || hasComment || !isCommentMandatory();
  commitButton->setEnabled(enabled);
  commitButton->setBackgroundColor(enabled ? Color::whiteColor() : greyLevel(230));
  commentPlaceholderLabel->setHidden(hasComment);
}

void ActionViewController::addNoteFromTextView() {
  // Passing an empty comment yields the note alone. onCommit() calls the same method with the
  // typed text to get what is sent, so the note never becomes part of the field's own text and
  // does not count as a comment in validate().
  const std::string note = application_->prepareCommentWithNoteIfAppIsNotInstalled(approve_, "");
  if (note.empty()) {
    noteTextView->setText("");
    return;
  }
  // The typed text is repeated in a clear colour to take up the same room as in the field below,
  // which pushes the grey note to just under it. This is why the note is rebuilt on each change.
  platform::AttributedString text(commentTextView->text(), {.foregroundColor = Color::clear()});
  text.append(platform::AttributedString("\n\n" + note, {.foregroundColor = greyLevel(192)}));
  noteTextView->setAttributedText(text);
}

void ActionViewController::textViewDidChange(platform::ui::TextView&) {
  addNoteFromTextView();
  validate();
}

bool ActionViewController::textViewShouldChangeTextInRange(platform::ui::TextView& textView, platform::ui::TextRange,
                                                           const std::string& replacement) {
  // The return key is labelled as done, so it closes the keyboard and its line break is refused.
  // Only a replacement that is exactly one line break is caught; pasted text containing one among
  // other characters goes in.
  if (replacement == "\n") {
    textView.endEditing(true);
    return false;
  }
  return true;
}

void ActionViewController::onSelect(const std::shared_ptr<platform::ui::Button>& tab) {
  // Editing ends first, so the keyboard does not stay up over the permissions table.
  view()->endEditing(true);
  const bool left = tab == leftButton;
  leftButton->setSelected(left);
  rightButton->setSelected(!left);
  informationView->setHidden(!left);
  tableView->setHidden(left);
}

void ActionViewController::onCommit() {
  const std::string comment =
      application_->prepareCommentWithNoteIfAppIsNotInstalled(approve_, commentTextView->text());
  // If the request is not accepted, the form stays usable and no observer is added.
  if (!application_->requestAction(approve_, comment)) return;
  const std::weak_ptr<ActionViewController> weak = std::static_pointer_cast<ActionViewController>(shared_from_this());
  typeChangedToken_ = application_->addActionTypeChangedObserver([weak](const auto&) {
    if (const auto self = weak.lock()) self->onNotifyTypeChanged();
  });
  // Blocks the whole view until the version reports back, so the decision cannot be sent twice
  // from these buttons.
  view()->setUserInteractionEnabled(false);
  activityIndicator->startAnimating();
}

void ActionViewController::onNotifyTypeChanged() {
  activityIndicator->stopAnimating();
  // One report answers one request, so the observer goes before the outcome is looked at. After a
  // refusal, the next commit adds a new one.
  typeChangedToken_.reset();
  // A refused decision keeps the form with its comment; the error is shown by the version.
  if (application_->lastRequestFailed()) {
    view()->setUserInteractionEnabled(true);
    return;
  }
  onBack();
}

void ActionViewController::onBack() { closeActionForm(*this, isEmbedded_); }

// Decides whether the table has one section or two. Section count, rows, cells and headers all ask
// here, so their indices agree: the permissions are section 1 when the assignee is shown and
// section 0 otherwise.
bool ActionViewController::showsAssigneeSection() const {
  return workflowActive() && application_->workflowNextStep() && approve_;
}

int ActionViewController::numberOfSections(platform::ui::TableView&) { return showsAssigneeSection() ? 2 : 1; }

int ActionViewController::numberOfRowsInSection(platform::ui::TableView&, int section) {
  if (showsAssigneeSection() && section == 0) return 1;
  return permissions_ ? static_cast<int>(permissions_->size()) : 0;
}

std::shared_ptr<platform::ui::TableViewCell> ActionViewController::cellForRowAt(platform::ui::TableView& table,
                                                                                platform::ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell("Cell");
  if (!cell) cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCell::Style::default_, "Cell");
  cell->setBackgroundColor(Color::whiteColor());
  cell->setSelectionStyle(platform::ui::TableViewCell::SelectionStyle::none);
  if (showsAssigneeSection() && indexPath.section == 0) {
    cell->textLabel()->setText(application_->workflowNextStep()->assigneeName.value_or(""));
    return cell;
  }
  const auto row = static_cast<std::size_t>(indexPath.item);
  // A row outside the list, or a list that is not loaded, gives a null entry and so a cell with an
  // empty name. The conditional yields a temporary, which the const reference keeps alive to the
  // end of the method.
  const auto& permission = permissions_ && row < permissions_->size() ? (*permissions_)[row] : nullptr;
  // A group the server did not name still gets a row: its uuid stands in.
  const std::string name = permission ? permission->name().value_or(permission->uuid().value_or("")) : std::string();
  platform::TextAttributes attributes;
  // Groups that lose access in the move stay in the merged list and are struck through.
  if (permission && permission->changeType() == PermissionModel::kRemoved) attributes.strikethroughStyle = 2;
  cell->textLabel()->setAttributedText(platform::AttributedString(name, attributes));
  return cell;
}

std::optional<double> ActionViewController::heightForRowAt(platform::ui::TableView&, platform::ui::IndexPath) {
  return kRowHeight;
}

std::optional<double> ActionViewController::heightForHeaderInSection(platform::ui::TableView&, int) {
  return kHeaderHeight;
}

std::shared_ptr<platform::ui::View> ActionViewController::viewForHeaderInSection(platform::ui::TableView&,
                                                                                 int section) {
  const bool twoSections = showsAssigneeSection();
  const bool permissionsSection = twoSections ? section == 1 : section == 0;
  const bool empty = !permissions_ || permissions_->empty();
  // An empty permission list loses its header when no workflow is active or when the assignee
  // section is above it. With an active workflow but a single section, as when rejecting, the
  // header stays even over an empty list.
  if (empty && permissionsSection && ((!workflowActive() && section == 0) || (workflowActive() && section == 1))) {
    return nullptr;
  }
  auto header = std::make_shared<platform::ui::View>(Rect(0, 0, tableView->bounds().size.width, kHeaderHeight));
  header->setBackgroundColor(isEmbedded_ ? Color::whiteColor() : Color::clear());
  auto label = std::make_shared<platform::ui::Label>();
  label->setFrame(Rect(10, 10, std::max(0.0, tableView->bounds().size.width - 20), 20));
  label->setTextColor(greyLevel(60));
  label->setText(
      localizedStringForKey(twoSections && section == 0 ? "MoveVersionAssigneeInfo" : "MoveVersionPermissionsInfo"));
  header->addSubview(label);
  return header;
}

void ActionViewController::keyboardWillShow(const platform::Notification& notification) {
  // The observers are added in setup(), before the view exists, so a keyboard raised elsewhere can
  // reach this point early.
  if (!isViewLoaded()) return;
  const auto end = platform::ui::Keyboard::frame(notification.userInfo, platform::ui::Keyboard::frameEndUserInfoKey);
  if (!end) return;
  const auto keyboard = view()->convertFrom(*end, nullptr);
  // Leaves room for the keyboard and the button row. In a view 600 high with a keyboard of 260
  // this gives 294: the buttons then run from 294 to 340, where the keyboard begins.
  const double height = std::max(0.0, view()->bounds().size.height - keyboard.size.height - kButtonHeight);
  auto frame = commentTextView->frame();
  commentTextView->setFrame(Rect(frame.origin.x, 0, frame.size.width, height));
  for (const auto& button : {cancelButton, commitButton}) {
    auto buttonFrame = button->frame();
    buttonFrame.origin.y = height;
    button->setFrame(buttonFrame);
  }
}

void ActionViewController::keyboardWillHide() {
  if (!isViewLoaded()) return;
  const double height = commentTextViewHeight();
  auto frame = commentTextView->frame();
  // Restores the place that viewWillLayoutSubviews() gives the field. In the 600 high view that is
  // 524 - 150 = 374, with the buttons back at 600 - 46 = 554; a change to either layout has to be
  // made in both.
  commentTextView->setFrame(
      Rect(frame.origin.x, informationView->frame().size.height - height, frame.size.width, height));
  for (const auto& button : {cancelButton, commitButton}) {
    auto buttonFrame = button->frame();
    buttonFrame.origin.y = view()->bounds().size.height - buttonFrame.size.height;
    button->setFrame(buttonFrame);
  }
  contentView->setAlpha(1);
  tableView->reloadData();
}

}  // namespace brenvold

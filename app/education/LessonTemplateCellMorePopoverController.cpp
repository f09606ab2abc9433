// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplateCellMorePopoverController.h"
#include "app/education/EducationStyle.h"

#include "app/components/ShowAlert.h"
#include "app/education/LessonTemplatesViewController.h"
#include "app/education/PostingTo.h"
#include "app/education/TeacherConsole.h"
#include "app/support/MainQueue.h"
#include "kit/education/LessonTemplateApi.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/AlertController.h"

namespace brenvold {

using brenvoldkit::LessonTemplate;
using platform::ui::AlertAction;
using platform::ui::AlertController;

namespace {

// Carries out the two choices of a lesson template's menu. Edit reads the template by its uuid,
// lets the console process the answer, and brings it back on the main queue to
// lessonTemplateLoaded, which closes the menu and opens the editor or shows an alert. Delete
// closes the menu, has the list ask for confirmation, and then works on copies, because the menu
// may no longer exist. Both paths carry the token of the teacher who started them.
constexpr int kEditRow = 0;
// The two numbers follow the order in which loadView lists the cells, edit then remove. Changing
// one order without the other would make a tap run the wrong action.
constexpr int kDeleteRow = 1;

/// The uuid a template is read or deleted by; none when it has none or an empty one.
std::optional<std::string> pathUuid(const std::optional<LessonTemplate>& lessonTemplate) {
  if (!lessonTemplate || !lessonTemplate->uuid() || lessonTemplate->uuid()->empty()) return std::nullopt;
  return lessonTemplate->uuid();
}

}  // namespace

LessonTemplateCellMorePopoverController::LessonTemplateCellMorePopoverController()
    : TableViewController(platform::ui::TableView::Style::plain) {}

void LessonTemplateCellMorePopoverController::loadView() {
  TableViewController::loadView();
  auto edit = std::make_shared<platform::ui::TableViewCell>();
  editLabel = edit->textLabel();
  editActivityIndicator = std::make_shared<platform::ui::ActivityIndicatorView>();
  // The spinner sits in the Edit row itself, so the wait shows where the teacher tapped.
  edit->setAccessoryView(editActivityIndicator);
  auto remove = std::make_shared<platform::ui::TableViewCell>();
  deleteLabel = remove->textLabel();
  setStaticSections({{std::nullopt, std::nullopt, {edit, remove}}});
}

void LessonTemplateCellMorePopoverController::viewDidLoad() {
  TableViewController::viewDidLoad();
  editLabel->setText(localizedText("Edit"));
  deleteLabel->setText(localizedText("Delete"));
}

platform::ui::Size LessonTemplateCellMorePopoverController::preferredContentSize() const {
  // viewIfLoaded does not force the view to load just because the size is asked for. Before
  // loading, the result is 150 wide and 0 high.
  const auto table = std::dynamic_pointer_cast<platform::ui::TableView>(viewIfLoaded());
  return {kWidth, table ? table->rectForSection(0).height() : 0};
}

void LessonTemplateCellMorePopoverController::didSelectRowAt(platform::ui::TableView&,
                                                             platform::ui::IndexPath indexPath) {
  if (indexPath.row() == kEditRow)
    editLessonTemplate();
  else if (indexPath.row() == kDeleteRow)
    confirmDeletion();
}

void LessonTemplateCellMorePopoverController::editLessonTemplate() {
  editActivityIndicator->startAnimating();
  // The answer holds the menu: one the teacher closed meanwhile still opens the editor or tells
  // the failure. Only her leaving drops it.
  auto show = forUser<std::optional<LessonTemplate>>(
      user(), [menu = std::static_pointer_cast<LessonTemplateCellMorePopoverController>(shared_from_this())](
                  std::optional<LessonTemplate> loaded) { menu->lessonTemplateLoaded(std::move(loaded)); });
  // Every outcome goes through here, the early failure below included, so lessonTemplateLoaded
  // runs as a posted main-queue step and not inside the tap.
  auto loaded = [show](const std::optional<LessonTemplate>& lessonTemplate) {
    postToMain([show, lessonTemplate] { show(lessonTemplate); });
  };
  const auto uuid = pathUuid(lessonTemplate);
  // A missing uuid or console takes the same way as a failed read: the spinner stops and the alert
  // appears, without a request being sent.
  if (!uuid || !console) return loaded(std::nullopt);
  // The callback keeps its own pointer to the console and so does not need the menu's field when
  // the answer arrives.
  const auto refresh = console;
  brenvoldkit::LessonTemplateApi::get(
      *uuid, postingTo<brenvoldkit::Result<LessonTemplate>>(refresh->mainQueue(), [refresh, loaded](auto result) {
        refresh->refreshLessonTemplate(std::move(result), loaded);
      }));
}

// Ends the Edit step, with nullopt standing for any failure. The spinner stops first in both
// cases.
void LessonTemplateCellMorePopoverController::lessonTemplateLoaded(std::optional<LessonTemplate> loaded) {
  editActivityIndicator->stopAnimating();
  if (!loaded) {
    dismiss(true);
    // The alert is shown on the list, since the menu is on its way out and cannot present it.
    if (lessonTemplatesViewController) {
      showAlert(lessonTemplatesViewController, "Failed to load lesson template", "Please try again");
    }
    return;
  }
  // The template just read replaces the one from the tile, so the editor does not start from older
  // values. It is known to hold a value here, which the dereference below relies on.
  lessonTemplate = std::move(loaded);
  // The menu is gone once it is dismissed: the editor opens from what it held.
  dismiss(true, forUser(user(), [opener = teacherViewController, edited = *lessonTemplate] {
            if (opener) opener->openLessonTemplateEditor(edited, ViewMode::edit);
          }));
}

void LessonTemplateCellMorePopoverController::confirmDeletion() {
  auto alert = std::make_shared<AlertController>(localizedText("edu_profile_deletion_title"),
                                                 localizedText("edu_profile_deletion_description"),
                                                 AlertController::Style::alert);
  // Cancel has no handler: the alert closes and the template stays.
  alert->addAction(
      std::make_shared<AlertAction>(localizedText("edu_profile_deletion_cancel"), AlertAction::Style::cancel));
  // The menu is gone once it is dismissed: the answer goes to the list. The list presents the
  // confirmation, so it lives while the confirmation can be chosen.
  alert->addAction(std::make_shared<AlertAction>(
      localizedText("edu_profile_deletion_ok"), AlertAction::Style::default_,
      forUser<AlertAction&>(
          user(), lessonTemplatesViewController,
          [deleted = lessonTemplate, user = user()](LessonTemplatesViewController& list, AlertAction&) {
            deleteFromList(list, deleted, user);
          })));
  // The menu goes first and without animation, so that the list is free to present the alert. A
  // controller presents one other controller at a time.
  dismiss(false);
  if (lessonTemplatesViewController) lessonTemplatesViewController->present(alert, true);
}

// Deletes at once, without the question, using the same helper as the confirmed path.
void LessonTemplateCellMorePopoverController::deleteLessonTemplate() {
  if (lessonTemplatesViewController) deleteFromList(*lessonTemplatesViewController, lessonTemplate, user());
}

// Static, because it can run after the menu is gone: the list, the template and the token all come
// in as arguments.
void LessonTemplateCellMorePopoverController::deleteFromList(LessonTemplatesViewController& list,
                                                             const std::optional<LessonTemplate>& lessonTemplate,
                                                             const UserLifetime::Token& user) {
  const auto uuid = pathUuid(lessonTemplate);
  // A template without uuid is not deleted, and nothing is told.
  if (!uuid) return;
  // The outcome is delivered on the main queue under the teacher's token, and the list decides
  // what to do with success or failure.
  brenvoldkit::LessonTemplateApi::delete_(
      *uuid, postingTo<brenvoldkit::Result<std::string>>(
                 platform::DispatchQueue::main(), user,
                 // Held: a list the teacher closed meanwhile still tells the failure or reloads.
                 [shown = std::static_pointer_cast<LessonTemplatesViewController>(list.shared_from_this())](
                     const brenvoldkit::Result<std::string>& outcome) { shown->lessonTemplateDeleted(outcome); }));
}

// Taken when a step starts and carried along with it, so the late part is checked against the
// teacher who began it.
UserLifetime::Token LessonTemplateCellMorePopoverController::user() const { return userToken(console); }

}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#include "app/education/StudentsStatusViewController.h"
#include "app/support/StringHelpers.h"

#include <algorithm>
#include <set>

#include "app/education/EducationTheme.h"
#include "app/education/StudentStatusTableViewCell.h"
#include "app/session/AppVersionModel.h"
#include "app/store/MissingAppsTableViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using brenvoldkit::LessonDevice;
using platform::ui::IndexPath;
using platform::ui::Rect;
namespace Autoresizing = platform::ui::AutoresizingMask;

namespace {

// Lists one student's problems in a table: the student's own problems form section 0 if there are
// any, the devices with problems follow, and a label takes the table's place when there is nothing
// to list. `viewDidLoad` takes title and visibility from the model, so the model has to be set by
// then. The table callbacks find their device through `deviceOf`. Tapping a row about missing apps
// or licenses starts a segue with the index path as sender, from which `prepare` finds the device
// again and fills the next screen's list.
bool leadsToMissingApps(LessonDevice::LessonDeviceProblem problem) {
  return problem == LessonDevice::LessonDeviceProblem::missingApps ||
         problem == LessonDevice::LessonDeviceProblem::missingVppAssignments;
}

}  // namespace

// The session may be null; `prepare` then leaves the next screen's list as it is.
StudentsStatusViewController::StudentsStatusViewController(std::shared_ptr<EducationSessionPort> session)
    : session_(std::move(session)) {}

void StudentsStatusViewController::loadView() {
  ViewController::loadView();
  auto root = view();
  const auto bounds = root->bounds();
  studentStatusTableView->setFrame(Rect(0, 0, bounds.width(), bounds.height()));
  studentStatusTableView->setAutoresizingMask(Autoresizing::flexibleWidth | Autoresizing::flexibleHeight);
  studentStatusTableView->registerCellClass<StudentStatusTableViewCell>(StudentStatusTableViewCell::kReuseIdentifier);
  root->addSubview(studentStatusTableView);
  // Covers the same area as the table; `viewDidLoad` hides one of the two.
  emptyStateView->setFrame(Rect(0, 0, bounds.width(), bounds.height()));
  // Centred in height: with bounds 600 high, the label runs from 280 to 320.
  emptyStateLabel->setFrame(Rect(16, bounds.height() / 2 - 20, bounds.width() - 32, 40));
  emptyStateLabel->setTextAlignment(platform::TextAlignment::center);
  emptyStateView->addSubview(emptyStateLabel);
  root->addSubview(emptyStateView);
  navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      "Done", platform::ui::BarButtonItem::Style::done, [this] { doneButtonPressed(); }));
}

void StudentsStatusViewController::viewDidLoad() {
  if (auto navigation = navigationController()) navigation->navigationBar()->setTintColor(educationThemeColor());
  setTitle(model_ ? std::optional(model_->studentName) : std::nullopt);
  emptyStateLabel->setText(localizedStringForKey("There are currently no known problems"));
  // `shared_from_this` needs a controller already owned by a shared pointer, so this wiring cannot
  // move into the constructor.
  auto self = std::static_pointer_cast<StudentsStatusViewController>(shared_from_this());
  studentStatusTableView->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(self));
  studentStatusTableView->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(self));
  // A model without problems is treated like no model at all: the label shows and the table is not
  // reloaded.
  const bool problems = model_ && model_->hasProblems;
  emptyStateView->setHidden(problems);
  studentStatusTableView->setHidden(!problems);
  if (problems) studentStatusTableView->reloadData();
}

void StudentsStatusViewController::doneButtonPressed() { dismiss(true); }

// Maps a table section to its device by taking off `offset()`. With an offset of 1, section 0
// becomes -1 and gives null, while section 2 gives the device at index 1. The pointer refers into
// the model, so it must not be kept longer than the model lives.
const LessonDevice* StudentsStatusViewController::deviceOf(int section) const {
  if (!model_) return nullptr;
  const int device = section - offset();
  if (device < 0 || static_cast<std::size_t>(device) >= model_->problematicDevices.size()) return nullptr;
  return &model_->problematicDevices[static_cast<std::size_t>(device)];
}

int StudentsStatusViewController::numberOfSections(platform::ui::TableView&) {
  if (!model_ || !model_->hasProblems) return 0;
  // Uses the same `offset()` as `deviceOf`; if the two differed, the last sections would have no
  // device or some devices no section.
  return static_cast<int>(model_->problematicDevices.size()) + offset();
}

std::optional<std::string> StudentsStatusViewController::titleForHeaderInSection(platform::ui::TableView&,
                                                                                 int section) {
  if (!model_) return std::nullopt;
  // Tested before the device lookup, as section 0 belongs to the student only when there are
  // student problems. The row count, the cells and the taps repeat this test and must agree with
  // it.
  if (section == 0 && model_->hasStudentProblems) return localizedStringForKey("General Problems");
  if (!deviceOf(section)) return std::nullopt;
  // Counts from 1 over the devices with problems, not over all of the student's devices: with an
  // offset of 1, section 2 gives 2 - 1 + 1 = 2.
  return platform::formatLocalized(localizedStringForKey("Problems of device #%d"),
                                   {std::to_string(section - offset() + 1)});
}

int StudentsStatusViewController::numberOfRowsInSection(platform::ui::TableView&, int section) {
  if (!model_) return 0;
  if (section == 0 && model_->hasStudentProblems) return static_cast<int>(model_->lessonStudent.studentProblems.size());
  const auto* device = deviceOf(section);
  return device ? static_cast<int>(device->lessonDeviceProblems.size()) : 0;
}

std::shared_ptr<platform::ui::TableViewCell> StudentsStatusViewController::cellForRowAt(
    platform::ui::TableView& tableView, IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<StudentStatusTableViewCell>(
      tableView.dequeueReusableCell(StudentStatusTableViewCell::kReuseIdentifier, indexPath));
  // A plain cell stands in when the table yields no cell of the registered class or there is no
  // model.
  if (!cell || !model_) return std::make_shared<platform::ui::TableViewCell>();
  const auto row = static_cast<std::size_t>(indexPath.row());
  // Cleared before any of the returns below, because a reused cell may still show the arrow of a
  // former row.
  cell->setAccessoryType(platform::ui::TableViewCell::AccessoryType::none);
  if (indexPath.section == 0 && model_->hasStudentProblems) {
    const auto& problems = model_->lessonStudent.studentProblems;
    if (row >= problems.size()) return cell;
    const auto problem = problems[row];
    // Passing the row model also repaints the mark and icon. Of its two optional problems, just
    // the student's is filled here; for a device row it is the other way round.
    cell->setConcreteStudentStatusModel(std::make_shared<ConcreteStudentStatusModel>(
        model_, std::nullopt, problem, brenvoldkit::problemLevel(problem), indexPath.row()));
    cell->descriptionLabel->setText(brenvoldkit::description(problem));
    return cell;
  }
  const auto* device = deviceOf(indexPath.section);
  if (!device || row >= device->lessonDeviceProblems.size()) return cell;
  const auto problem = device->lessonDeviceProblems[row];
  cell->setConcreteStudentStatusModel(std::make_shared<ConcreteStudentStatusModel>(
      model_, problem, std::nullopt, brenvoldkit::problemLevel(problem), indexPath.row()));
  cell->descriptionLabel->setText(brenvoldkit::description(problem));
  // The arrow marks the two problems for which `didSelectRowAt` opens another screen, so a new
  // case there needs an entry in this test too.
  if (leadsToMissingApps(problem))
    cell->setAccessoryType(platform::ui::TableViewCell::AccessoryType::disclosureIndicator);
  return cell;
}

void StudentsStatusViewController::didSelectRowAt(platform::ui::TableView&, IndexPath indexPath) {
  // The student's own problems lead to no further screen.
  if (!model_ || (indexPath.section == 0 && model_->hasStudentProblems)) return;
  const auto* device = deviceOf(indexPath.section);
  const auto row = static_cast<std::size_t>(indexPath.row());
  if (!device || row >= device->lessonDeviceProblems.size()) return;
  switch (device->lessonDeviceProblems[row]) {
    case LessonDevice::LessonDeviceProblem::missingApps:
      // The index path travels as the sender because `prepare` needs its section to find the
      // device.
      performSegue(kShowMissingAppsSegue, indexPath);
      break;
    case LessonDevice::LessonDeviceProblem::missingVppAssignments:
      performSegue(kShowMissingLicensesSegue, indexPath);
      break;
    default:
      break;
  }
}

void StudentsStatusViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) {
  ViewController::prepare(segue, sender);
  auto list = std::dynamic_pointer_cast<MissingAppsTableViewController>(segue.destination());
  // The pointer form of `any_cast` gives null instead of throwing when the sender holds another
  // type, so such a segue just passes through.
  const auto* indexPath = std::any_cast<IndexPath>(&sender);
  if (!model_ || !list || !indexPath) return;
  const auto catalogue = session_ ? session_->allAppsSorted() : std::nullopt;
  // Without a catalogue the missing entries cannot be matched to names and icons, so the next
  // screen keeps its title and list.
  if (!catalogue) return;
  const auto* device = deviceOf(indexPath->section);
  if (!device) return;

  std::vector<std::shared_ptr<AppVersionModel>> chosen;
  if (segue.identifier() == kShowMissingLicensesSegue) {
    const std::set<std::string> missing(device->appsMissingVppLicense.begin(), device->appsMissingVppLicense.end());
    // Going through the catalogue keeps its sorted order and drops licenses for apps it does not
    // hold. Several entries with the same identifier all stay.
    std::copy_if(catalogue->begin(), catalogue->end(), std::back_inserter(chosen),
                 [&](const auto& app) { return missing.contains(app->appUuid().value_or("")); });
    list->setTitle(localizedStringForKey("Missing VPP licenses"));
  } else if (segue.identifier() == kShowMissingAppsSegue) {
    std::set<std::string> missing;
    for (const auto& required : device->missingApps) {
      // A required app without an identifier cannot be matched to the catalogue, so it is left
      // out.
      if (required.appUuid) missing.insert(*required.appUuid);
    }
    std::set<std::string> taken;
    for (const auto& app : *catalogue) {
      const auto uuid = app->appUuid();
      // `insert(...).second` is true only the first time an identifier is added, so each app
      // appears once: catalogue entries A, A, B, all missing, give the first A and B. The test for
      // `missing` comes first so that `taken` records only listed apps.
      if (uuid && missing.contains(*uuid) && taken.insert(*uuid).second) chosen.push_back(app);
    }
    list->setTitle(localizedStringForKey("Missing apps"));
  }
  // Replaces whatever the list held before. When nothing matched, or the segue has another
  // identifier, `chosen` is empty and so is the list.
  list->missingApps.clear();
  for (const auto& app : chosen)
    list->missingApps.push_back(std::make_shared<MissingApp>(app->name().value_or(""), app->iconUrl()));
}

}  // namespace brenvold

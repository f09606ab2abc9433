// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/education/EducationSessionPort.h"
#include "app/education/StudentStatusModel.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// The problems of one student of the running lesson: the student's own ("General Problems") and
/// each problematic device's ("Problems of device #N"). A device's missing apps or missing
/// licences open the missing apps list with those of the user's catalogue, in the catalogue's
/// order. Without problems (or without a model) it shows its empty state.
class StudentsStatusViewController : public platform::ui::ViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kShowMissingAppsSegue = "ShowMissingAppsSegue";
  static constexpr const char* kShowMissingLicensesSegue = "ShowMissingLicensesSegue";

  /// `session` gives the user's catalogue.
  explicit StudentsStatusViewController(std::shared_ptr<EducationSessionPort> session);

  std::shared_ptr<platform::ui::TableView> studentStatusTableView = std::make_shared<platform::ui::TableView>();
  std::shared_ptr<platform::ui::View> emptyStateView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::Label> emptyStateLabel = std::make_shared<platform::ui::Label>();

  const std::shared_ptr<StudentStatusModel>& studentStatusModel() const { return model_; }
  /// Set before the screen loads.
  void setStudentStatusModel(std::shared_ptr<StudentStatusModel> model) { model_ = std::move(model); }

  void loadView() override;
  void viewDidLoad() override;
  void doneButtonPressed();
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;

  // Table
  int numberOfSections(platform::ui::TableView& tableView) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView& tableView,
                                                            platform::ui::IndexPath indexPath) override;
  void didSelectRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;

 private:
  int offset() const { return model_ && model_->hasStudentProblems ? 1 : 0; }
  /// The device of a device section; nullptr for the student's section or past the devices.
  const brenvoldkit::LessonDevice* deviceOf(int section) const;

  std::shared_ptr<EducationSessionPort> session_;
  std::shared_ptr<StudentStatusModel> model_;
};

}  // namespace brenvold

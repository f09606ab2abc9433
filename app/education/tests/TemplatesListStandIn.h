// SPDX-License-Identifier: Apache-2.0
#pragma once

// A plain list of the console's lesson templates for the teacher screen to embed in tests: a row
// per template, a tap chooses it. It stands where the lesson templates list plugs in.

#include <memory>
#include <optional>
#include <string>

#include "app/education/LessonTemplatesList.h"
#include "app/education/TeacherConsole.h"
#include "platform/ui/Button.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableViewController.h"

namespace brenvold::educationtest {

class TemplatesListStandIn : public platform::ui::TableViewController, public LessonTemplatesList {
 public:
  explicit TemplatesListStandIn(std::shared_ptr<TeacherConsole> console) : console_(std::move(console)) {}

  void setDataSource(std::weak_ptr<LessonTemplatesViewControllerDataSource> dataSource) override {
    dataSource_ = std::move(dataSource);
  }
  void setDelegate(std::weak_ptr<LessonTemplatesViewControllerDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  void setTeacherViewController(std::weak_ptr<TeacherViewController> teacher) override { teacher_ = std::move(teacher); }
  void reloadList() override {
    ++listReloads;
    reloadData();
  }
  void reloadData() override {
    if (isViewLoaded()) tableView()->reloadData();
  }

  void loadView() override {
    TableViewController::loadView();
    tableView()->setAccessibilityIdentifier("templates");
  }
  int numberOfSections(platform::ui::TableView&) override { return 1; }
  int numberOfRowsInSection(platform::ui::TableView&, int) override {
    return static_cast<int>(console_->allLessonTemplates().size());
  }
  /// A row is a button named after its template (the driver picks in the first list only).
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView&,
                                                            platform::ui::IndexPath indexPath) override {
    auto cell = std::make_shared<platform::ui::TableViewCell>();
    const auto chosen = console_->allLessonTemplates()[static_cast<std::size_t>(indexPath.row())];
    auto button = std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system,
                                                         platform::ui::Rect(0, 0, 200, 40));
    button->setTitle(chosen.name());
    button->addTarget(platform::ui::ControlEvent::touchUpInside, [this, chosen] {
      if (auto delegate = delegate_.lock()) delegate->setSelectedLessonTemplate(chosen);
    });
    cell->contentView()->addSubview(button);
    return cell;
  }

  /// Registers the list as the scene the teacher screen embeds.
  static void registerScene() {
    platform::ui::Storyboard::registerScene("Manage Lessons", "LessonTemplatesViewController", [] {
      return std::make_shared<TemplatesListStandIn>(TeacherConsole::shared());
    });
  }

  std::shared_ptr<LessonTemplatesViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  std::shared_ptr<TeacherViewController> teacher() const { return teacher_.lock(); }
  int listReloads = 0;

 private:
  std::shared_ptr<TeacherConsole> console_;
  std::weak_ptr<LessonTemplatesViewControllerDataSource> dataSource_;
  std::weak_ptr<LessonTemplatesViewControllerDelegate> delegate_;
  std::weak_ptr<TeacherViewController> teacher_;
};

}  // namespace brenvold::educationtest

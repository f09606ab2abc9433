// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/education/LessonTemplateDataController.h"
#include "app/education/LessonTemplatesList.h"
#include "kit/core/Result.h"
#include "kit/education/LessonTemplate.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class TeacherConsole;

/// The grid of lesson templates ("lesson profiles") the teacher console holds, narrowed by the
/// owner and exam toggles and a search text (a regular expression), with a tile menu for the
/// teacher's own templates. It sends no request to load them: the teacher screen, which embeds it,
/// keeps the console loaded. Main thread only.
class LessonTemplatesViewController : public platform::ui::ViewController,
                                      public platform::ui::CollectionViewDataSource,
                                      public platform::ui::CollectionViewDelegate,
                                      public platform::ui::SearchBarDelegate,
                                      public LessonTemplatesList {
 public:
  static constexpr const char* kShowMorePopoverSegue = "ShowLessonTemplateMorePopOver";

  explicit LessonTemplatesViewController(std::shared_ptr<TeacherConsole> console);

  // Outlets (the interface file's views)
  std::shared_ptr<platform::ui::Label> lessonTemplatesLabel;
  std::shared_ptr<platform::ui::Button> myTemplatesFilterButton;
  std::shared_ptr<platform::ui::Button> examsFilterButton;
  std::shared_ptr<platform::ui::Button> addTemplateButton;
  std::shared_ptr<platform::ui::SearchBar> templateSearchBar;
  std::shared_ptr<platform::ui::CollectionViewFlowLayout> collectionViewLayout;
  std::shared_ptr<platform::ui::CollectionView> collectionView;
  std::shared_ptr<platform::ui::View> emptyStateView;
  std::shared_ptr<platform::ui::Button> addProfileEmptyStateButton;

  const std::shared_ptr<TeacherConsole>& console() const { return console_; }
  /// The result of the last search.
  const std::vector<brenvoldkit::LessonTemplate>& filteredLessonTemplates() const { return filteredLessonTemplates_; }
  bool examsFilterActive() const { return examsFilterActive_; }
  bool myTemplatesFilterActive() const { return myTemplatesFilterActive_; }

  // The teacher screen sets these three to itself; they are held weakly (it holds this screen).
  std::shared_ptr<LessonTemplateEditorOpener> teacherViewController() const { return teacherViewController_.lock(); }
  void setTeacherViewController(std::weak_ptr<LessonTemplateEditorOpener> teacher) override {
    teacherViewController_ = std::move(teacher);
  }
  std::shared_ptr<LessonTemplatesViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<LessonTemplatesViewControllerDataSource> source) override {
    dataSource_ = std::move(source);
  }
  std::shared_ptr<LessonTemplatesViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<LessonTemplatesViewControllerDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }

  /// The console's templates the toggles let through: the teacher's own (or everyone's), then
  /// either the exams or all others (no type counts as not an exam). Lent from the console's list
  /// and made again only when that list, a toggle or the user changed.
  const std::vector<const brenvoldkit::LessonTemplate*>& lessonTemplates() const;
  /// Three square columns, four in landscape on a view wider than 1000 points.
  virtual void updateItemSize();
  /// Reloads the grid; shows the empty state instead when the toggles let no template through.
  void reloadList() override;
  /// The grid reloads its data.
  void reloadData() override;
  /// The template of a tile: from the last search while a search text is present.
  virtual std::optional<brenvoldkit::LessonTemplate> lessonTemplate(platform::ui::IndexPath indexPath) const;
  /// The same, lent; none for a tile past the end.
  const brenvoldkit::LessonTemplate* templateAt(platform::ui::IndexPath indexPath) const;
  virtual void toggleFilter(const std::shared_ptr<platform::ui::Button>& sender);

  /// Asks the teacher screen to open the editor for a new template.
  void onAddTemplatePressed();
  /// The outcome of a deletion the tile menu asked for (any thread).
  void lessonTemplateDeleted(const brenvoldkit::Result<std::string>& outcome);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;

  int numberOfSections(platform::ui::CollectionView& collectionView) override;
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAt(platform::ui::CollectionView& collectionView,
                                                                  platform::ui::IndexPath indexPath) override;
  bool shouldSelectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;
  void didSelectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;

  void searchBarTextDidChange(platform::ui::SearchBar& searchBar, const std::string& searchText) override;
  void searchBarTextDidBeginEditing(platform::ui::SearchBar& searchBar) override;
  void searchBarTextDidEndEditing(platform::ui::SearchBar& searchBar) override;
  void searchBarSearchButtonClicked(platform::ui::SearchBar& searchBar) override;

 private:
  bool searching() const;
  int numberOfTemplates(int section) const;
  std::shared_ptr<platform::ui::CollectionViewCell> templateCell(platform::ui::IndexPath indexPath);
  bool shouldSelectTemplate(platform::ui::IndexPath indexPath);
  void applySearchText();
  void filterTemplates(const std::string& searchText);
  void styleFilterButton(platform::ui::Button& button, bool selected);
  void prepareMorePopover(platform::ui::StoryboardSegue& segue, const std::any& sender);

  /// `lessonTemplates` and what it was made of.
  struct ShownTemplates {
    std::uint64_t changes = 0;
    bool mine = false;
    bool exams = false;
    std::optional<std::string> user;
    std::vector<const brenvoldkit::LessonTemplate*> list;
  };

  std::shared_ptr<TeacherConsole> console_;
  mutable std::optional<ShownTemplates> shown_;
  std::vector<brenvoldkit::LessonTemplate> filteredLessonTemplates_;
  bool examsFilterActive_ = false;
  bool myTemplatesFilterActive_ = true;
  std::weak_ptr<LessonTemplateEditorOpener> teacherViewController_;
  std::weak_ptr<LessonTemplatesViewControllerDataSource> dataSource_;
  std::weak_ptr<LessonTemplatesViewControllerDelegate> delegate_;
};

}  // namespace brenvold

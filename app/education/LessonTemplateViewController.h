// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/components/CollectionViewAdapter.h"
#include "app/education/AppsDataSource.h"
#include "app/education/CustomizedAdapter.h"
#include "app/education/LessonContentEditor.h"
#include "app/education/LessonTemplateDataController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// The lesson content editor, for a lesson template (new or existing) or a running lesson: name,
/// exam switch (templates only), apps, system apps, web links and the seven restriction
/// switches, laid out from the editing model the opener hands over before the view loads. Done
/// saves through the model; cancel leaves the server untouched. Main thread only.
class LessonTemplateViewController : public platform::ui::ViewController,
                                     public ChangeObserver,
                                     public LessonContentEditor {
 public:
  static constexpr const char* kStoryboard = LessonContentEditor::kStoryboardName;
  static constexpr const char* kAppSelectionSegue = "AppSelectionSegue";
  static constexpr double kExamBannerHeight = 50;
  static constexpr double kAddRowHeight = 50;
  static constexpr double kNameRowHeight = 44;

  LessonTemplateViewController();

  // Outlets (the interface file's views)
  std::shared_ptr<platform::ui::CollectionViewFlowLayout> collectionViewLayout;
  std::shared_ptr<platform::ui::CollectionView> collectionView;
  std::shared_ptr<platform::ui::BarButtonItem> doneButton;
  std::shared_ptr<platform::ui::BarButtonItem> cancelButton;
  std::shared_ptr<platform::ui::View> examBannerView;
  std::shared_ptr<platform::ui::LayoutConstraint> examBannerHeightConstraint;
  std::shared_ptr<platform::ui::Label> examBannerLabel;

  const std::shared_ptr<CustomizedAdapter>& adapter() const { return adapter_; }
  std::shared_ptr<LessonTemplateDataController> dataController() const override { return dataController_; }
  void setDataController(std::shared_ptr<LessonTemplateDataController> model) override {
    dataController_ = std::move(model);
  }
  void setOnClose(std::function<void(std::shared_ptr<brenvoldkit::LessonContent>)> close) override {
    onClose = std::move(close);
  }
  void setOnCancel(std::function<void()> cancel) override { onCancel = std::move(cancel); }
  /// Runs after a save has closed the screen, with the saved content.
  std::function<void(std::shared_ptr<brenvoldkit::LessonContent>)> onClose;
  /// Runs after cancel has closed the screen.
  std::function<void()> onCancel;
  const std::optional<AppsDataSource::Kind>& dataSourceKind() const { return dataSourceKind_; }

  /// Shown only for an exam.
  bool isExamBannerHidden() const;
  /// The title by the content's kind and the mode; empty without a model.
  std::string titleKey() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;
  void validityDidChange() override;

  void onDonePressed() { save(); }
  void cancel();
  /// The add rows: the app picker for one kind of the model's app sources.
  void showAppSelection(AppsDataSource::Kind kind);

  virtual void save();
  virtual void close(bool animated, std::shared_ptr<brenvoldkit::LessonContent> content);

 private:
  std::shared_ptr<AnySectionAdapter> examSection(LessonTemplateDataController& model);
  std::shared_ptr<AnySectionAdapter> appsSection(LessonTemplateDataController& model);
  std::shared_ptr<AnySectionAdapter> systemAppsSection(LessonTemplateDataController& model);
  std::shared_ptr<AnySectionAdapter> weblinksSection(LessonTemplateDataController& model);
  std::shared_ptr<AnySectionAdapter> restrictionsSection(LessonTemplateDataController& model);
  /// A section of one of the model's lists, with the add rows unless read-only.
  template <class Cell, class Source>
  std::shared_ptr<AnySectionAdapter> itemSection(LessonTemplateDataController& model,
                                                 const std::shared_ptr<Source>& source, const char* nameKey,
                                                 std::optional<int> columns, const char* addKey,
                                                 AppsDataSource::Kind kind, const char* selector);
  void setExam(bool exam);
  void updateExamBanner();
  void saveFinished(const brenvoldkit::Result<LessonTemplateDataController::ContentPtr>& saved);

  std::shared_ptr<CustomizedAdapter> adapter_;
  std::shared_ptr<LessonTemplateDataController> dataController_;
  std::optional<AppsDataSource::Kind> dataSourceKind_;
};

}  // namespace brenvold

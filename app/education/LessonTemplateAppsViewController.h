// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <any>
#include <memory>

#include "app/components/CollectionViewAdapter.h"
#include "app/components/DataSource.h"
#include "app/education/AppsDataSource.h"
#include "app/education/CreateWeblinkTableViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class LessonTemplateDataController;

/// The app picker of the lesson editor: one app source's rows in two columns with check boxes,
/// searchable, with a spinner while the source loads; the web-link picker also creates web links.
/// The choice reaches the lesson's content when the screen goes away. Main thread only.
class LessonTemplateAppsViewController : public platform::ui::ViewController,
                                         public platform::ui::SearchBarDelegate,
                                         public DataSourceObserver,
                                         public CreateWeblinkTableViewDelegate {
 public:
  static constexpr const char* kCreateWeblinkSegue = "CreateWeblinkSegue";
  static constexpr double kNoItemsHeight = 500;

  LessonTemplateAppsViewController();

  /// Set by the editor before the view loads.
  std::shared_ptr<AppsDataSource> dataSource;
  std::shared_ptr<LessonTemplateDataController> dataController;
  const std::shared_ptr<CollectionViewAdapter>& adapter() const { return adapter_; }

  // Outlets (the interface file's views)
  std::shared_ptr<platform::ui::CollectionViewFlowLayout> collectionViewLayout;
  std::shared_ptr<platform::ui::CollectionView> collectionView;
  std::shared_ptr<platform::ui::BarButtonItem> addButton;
  std::shared_ptr<platform::ui::SearchBar> searchBar;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;

  /// Each visible row's check box from the source's chosen apps.
  virtual void refreshSelectionMarks();
  void addButtonClicked();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;

  void searchBarTextDidChange(platform::ui::SearchBar& searchBar, const std::string& searchText) override;

  void dataSourceDidChange(AnyDataSource&) override {}
  void dataSourceDidChangeItemAt(AnyDataSource&, int) override {}
  void dataSourceDidChangeLoadingState(AsyncDataSource& source) override;
  void dataSourceDidFailWith(AsyncDataSource& source, const platform::ErrorPtr& error) override;

  /// Adds the new web link (not chosen) to the rows under the current search, and to the catalogue.
  void weblinkCreated(const brenvoldkit::BrenvoldApp& app) override;

 private:
  void syncSpinner();

  std::shared_ptr<CollectionViewAdapter> adapter_;
};

}  // namespace brenvold

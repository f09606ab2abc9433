// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/session/ReviewStep.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

// Declares the tag strip and the delegate through which it shares the selected step. The strip
// keeps no selection of its own: it asks the delegate while filling cells, passes a tapped step to
// it, and changes the visible marks when select is called. The public metrics feed itemSize and
// sectionInsets, which in turn answer the flow layout's questions.
class CatalogSession;

/// The review list page, which keeps the selected step.
class ReviewStepsCollectionViewControllerDelegate {
 public:
  virtual ~ReviewStepsCollectionViewControllerDelegate() = default;
  // Read each time a cell is filled with a step; null leaves the tag unmarked.
  virtual std::shared_ptr<const ReviewStep> selectedReviewStep() const = 0;
  // Called on a tap with the step held by the tapped cell. The strip does not repaint itself then,
  // so the new mark needs a call to select.
  virtual void reviewStepSelected(const std::shared_ptr<const ReviewStep>& step) = 0;
};

/// The strip of review-step tags above the review list. It reads the steps from the catalogue
/// model of `session` each time, marks the delegate's selected step and reports taps.
class ReviewStepsCollectionViewController : public platform::ui::ViewController,
                                            public platform::ui::CollectionViewDataSource,
                                            public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  // A null session is accepted: the strip then has no items.
  explicit ReviewStepsCollectionViewController(std::shared_ptr<CatalogSession> session);

  // Attaches the strip as data source and delegate, which requires that a shared_ptr already owns
  // the controller.
  void loadView() override;
  const std::shared_ptr<platform::ui::CollectionView>& collectionView() const { return collectionView_; }

  /// Held weakly: the list page owns the strip.
  std::shared_ptr<ReviewStepsCollectionViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ReviewStepsCollectionViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  /// Marks the visible tag of `step` selected and every other unselected.
  void select(const std::shared_ptr<const ReviewStep>& step);
  // Measures the step's title; a row without a step gets the default width.
  platform::ui::Size itemSize(platform::ui::IndexPath indexPath);
  // Centres the tags in regular width and uses small fixed margins otherwise.
  platform::ui::EdgeInsets sectionInsets(platform::ui::CollectionView& collectionView, int section);

  // Applies when the row has no step, not as a lower limit for short titles.
  int defaultCellWidth = 95;
  // Lower limit after padding, so a very short title still gives a tag of this width.
  int minimumCellWidth = 50;
  // With vertInsets above and below, 26 + 3 + 3 matches the collection view's initial height of
  // 32.
  int cellHeight = 26;
  // Used to measure titles; it has to match the font size that ReviewStepCell sets on its label,
  // or the widths no longer fit the text.
  double fontSize = 11.0;
  // Added once on each side of the title.
  int cellHorPadding = 8;
  double minimumInteritemSpacing = 8.0;
  // Top and bottom margin in compact width; in regular width both are 0.
  double vertInsets = 3.0;
  // Filled as cells are requested, so a step whose cell was not yet asked for has no entry.
  std::map<std::string, platform::ui::IndexPath> cellIndicies;  // by step key

  // Collection view
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAt(platform::ui::CollectionView& collectionView,
                                                                  platform::ui::IndexPath indexPath) override;
  void didSelectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;
  std::optional<platform::ui::Size> sizeForItemAt(platform::ui::CollectionView& collectionView,
                                                  platform::ui::CollectionViewLayout& layout,
                                                  platform::ui::IndexPath indexPath) override;
  std::optional<platform::ui::EdgeInsets> insetForSectionAt(platform::ui::CollectionView& collectionView,
                                                            platform::ui::CollectionViewLayout& layout,
                                                            int section) override;
  std::optional<double> minimumLineSpacingForSectionAt(platform::ui::CollectionView& collectionView,
                                                       platform::ui::CollectionViewLayout& layout,
                                                       int section) override;
  std::optional<double> minimumInteritemSpacingForSectionAt(platform::ui::CollectionView& collectionView,
                                                            platform::ui::CollectionViewLayout& layout,
                                                            int section) override;

 private:
  // Null without a session or an application list; callers treat that as no steps.
  const std::vector<ReviewStep>* catalogueReviewSteps() const;
  std::optional<ReviewStep> reviewStepAt(int row) const;

  std::shared_ptr<CatalogSession> session_;
  std::shared_ptr<platform::ui::CollectionView> collectionView_;
  std::weak_ptr<ReviewStepsCollectionViewControllerDelegate> delegate_;
};

}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "app/components/GradientView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

namespace brenvold {

/// The tile of one lesson template: its name, its owner's name, an exam badge, the menu button and
/// a strip of app icons over a footer whose gradient shows the selection.
class LessonTemplateCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* typeName = "LessonTemplateCollectionViewCell";

  LessonTemplateCollectionViewCell();
  void awakeFromNib();
  void setSelected(bool selected) override;
  /// Keeps the strip's data source and delegate (the strip holds them weakly), hands them to the
  /// strip with the tag and reloads it.
  void setIconsPreview(std::shared_ptr<platform::ui::CollectionViewDataSource> dataSource,
                       std::shared_ptr<platform::ui::CollectionViewDelegate> delegate, int tag);
  virtual void updateGradient();
  virtual void setUpAppearance();

  std::shared_ptr<GradientView> footerContainer;
  std::shared_ptr<platform::ui::Label> teacherNameLabel;
  std::shared_ptr<platform::ui::Label> lessonTemplateNameLabel;
  std::shared_ptr<platform::ui::View> examBadgeView;
  std::shared_ptr<platform::ui::Label> examBadgeLabel;
  std::shared_ptr<platform::ui::Button> moreButton;
  std::shared_ptr<platform::ui::CollectionView> collectionView;
  std::shared_ptr<platform::ui::CollectionViewDataSource> collectionViewDataSource;
  std::shared_ptr<platform::ui::CollectionViewDelegate> collectionViewDelegate;
  /// What the menu button does; the list sets it for each template.
  std::function<void(const std::shared_ptr<platform::ui::Button>& sender)> onMore;
};

}  // namespace brenvold

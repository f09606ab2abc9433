// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace platform::ui {

class CollectionView;

/// Where one element of a collection view sits (content coordinates). Cells have an empty
/// `elementKind`; supplementary views name their kind.
struct LayoutAttributes {
  IndexPath indexPath;
  std::string elementKind;
  Rect frame;
  friend bool operator==(const LayoutAttributes&, const LayoutAttributes&) = default;
};

/// Places the elements of a collection view. The base places nothing; subclasses compute frames
/// in `prepare`, which the collection view calls before it asks for sizes and frames after the
/// layout was invalidated (by `invalidateLayout`, a reload, an update or a size change).
class CollectionViewLayout {
 public:
  virtual ~CollectionViewLayout() = default;

  /// The collection view using this layout; nullptr before it is set or after it is gone.
  std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }
  /// Marks the layout for another `prepare` before the next use.
  void invalidateLayout();
  int invalidationCount() const { return invalidations_; }

  virtual void prepare() {}
  virtual Size collectionViewContentSize() const { return {}; }
  virtual std::vector<LayoutAttributes> layoutAttributesForElements(Rect rect) const {
    (void)rect;
    return {};
  }
  virtual std::optional<LayoutAttributes> layoutAttributesForItem(IndexPath indexPath) const {
    (void)indexPath;
    return std::nullopt;
  }
  virtual std::optional<LayoutAttributes> layoutAttributesForSupplementaryView(const std::string& kind,
                                                                               IndexPath indexPath) const {
    (void)kind;
    (void)indexPath;
    return std::nullopt;
  }
  /// Where a drag that would stop at `proposed` comes to rest; layouts that snap override it.
  virtual Point targetContentOffset(Point proposed, Point velocity) const {
    (void)velocity;
    return proposed;
  }

 private:
  friend class CollectionView;
  std::weak_ptr<CollectionView> collectionView_;
  int invalidations_ = 0;
};

}  // namespace platform::ui

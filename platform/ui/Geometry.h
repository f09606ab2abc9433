// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>

namespace platform::ui {

/// Points, as the screen counts them.
struct Point {
  double x = 0;
  double y = 0;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

  constexpr double minX() const { return origin.x; }
  constexpr double minY() const { return origin.y; }
  constexpr double maxX() const { return origin.x + size.width; }
  constexpr double maxY() const { return origin.y + size.height; }
  constexpr double midX() const { return origin.x + size.width / 2; }
  constexpr double midY() const { return origin.y + size.height / 2; }
  constexpr double width() const { return size.width; }
  constexpr double height() const { return size.height; }
  // One side of zero or less is enough, so negative sizes count as empty too.
  constexpr bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

  // Near edges are inside and far edges outside, so a point on the border between two adjoining
  // rectangles belongs to just one. Rect(0, 0, 10, 10) contains (0, 0) but not (10, 0).
  constexpr bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  constexpr Rect insetBy(EdgeInsets insets) const {
    // The size stops at zero, but the origin still moves by the whole inset: width 10 with left 8
    // and right 6 gives width 0 at x + 8. Negative insets enlarge the rectangle.
    return Rect(origin.x + insets.left, origin.y + insets.top, std::max(0.0, size.width - insets.left - insets.right),
                std::max(0.0, size.height - insets.top - insets.bottom));
  }
  constexpr Rect offsetBy(double dx, double dy) const {
    return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
  }
  /// The overlap of both rectangles; an empty rectangle at the origin when they do not meet.
  constexpr Rect intersection(const Rect& other) const {
    // Rect(0, 0, 10, 10) and Rect(6, 4, 10, 10) give x from 6 to 10 and y from 4 to 10, so the
    // result is Rect(6, 4, 4, 6).
    double x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
    double x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
    if (x1 <= x0 || y1 <= y0) return Rect();
    return Rect(x0, y0, x1 - x0, y1 - y0);
  }
  // Rectangles that merely touch along an edge do not intersect, and neither does an empty one
  // with anything.
  constexpr bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

  // The doubles are compared exactly, without a tolerance, so frames that differ by a rounding
  // error are unequal.
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform::ui

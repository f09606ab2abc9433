// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cmath>

namespace platform::ui {

/// A layer's 3-D transform: a 4×4 matrix acting on row vectors, as the platform's layers use it.
struct Transform3D {
  std::array<std::array<double, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

  static Transform3D identity() { return {}; }
  /// `this` followed by `other`.
  Transform3D concat(const Transform3D& other) const {
    Transform3D out;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += m[r][k] * other.m[k][c];
        out.m[r][c] = sum;
      }
    }
    return out;
  }
  /// A rotation by `radians` about the axis (x, y, z), applied before this transform.
  Transform3D rotated(double radians, double x, double y, double z) const {
    double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) return *this;
    x /= length;
    y /= length;
    z /= length;
    double c = std::cos(radians), s = std::sin(radians), t = 1 - c;
    Transform3D r;
    r.m = {{{t * x * x + c, t * x * y + z * s, t * x * z - y * s, 0},
            {t * x * y - z * s, t * y * y + c, t * y * z + x * s, 0},
            {t * x * z + y * s, t * y * z - x * s, t * z * z + c, 0},
            {0, 0, 0, 1}}};
    return r.concat(*this);
  }
  bool isIdentity() const { return *this == Transform3D{}; }
  friend bool operator==(const Transform3D&, const Transform3D&) = default;
};

}  // namespace platform::ui

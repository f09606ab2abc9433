// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// What the session coordinator asks of a single-sign-on request: show its web login screen.
class SingleSignOnPresenting {
 public:
  virtual ~SingleSignOnPresenting() = default;
  virtual void present() const = 0;
};

}  // namespace brenvold

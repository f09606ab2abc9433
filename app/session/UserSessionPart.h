// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// A part of a user's session that an area above the session adds (the teacher console): made
/// with the session, ended with it.
class UserSessionPart {
 public:
  virtual ~UserSessionPart() = default;
  /// The user has left: nothing of the part's may be written, shown, announced or sent any more.
  virtual void userLeft() = 0;
};

}  // namespace brenvold

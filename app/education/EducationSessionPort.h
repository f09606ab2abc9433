// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/support/UserLifetime.h"
#include "kit/accounts/UserInfoWrapper.h"
#include "kit/catalog/ItunesSearchApi.h"
#include "kit/education/Course.h"

namespace brenvold {

class AppVersionModel;

/// What the education features need of the signed-in session. The session implements it; the
/// teacher console holds it and hands it to the education models. Asked anew at every use, on the
/// main thread. The session posts "BrenvoldLogout" when its user leaves.
class EducationSessionPort {
 public:
  virtual ~EducationSessionPort() = default;

  /// A token of the signed-in session as it is now: an answer whose token is no longer current
  /// belongs to a session that has ended.
  virtual UserLifetime::Token sessionToken() const = 0;
  /// The signed-in user's uuid: none before sign-in, after sign-out, or for a user without one.
  virtual std::optional<std::string> currentUserUuid() const = 0;
  /// Whether the current authorization lists the server feature; false without an authorization.
  virtual bool hasFeature(brenvoldkit::UserInfoWrapper::ServerFeature feature) const = 0;
  /// The release version of a catalogue app as the session last loaded the catalogue; nullptr when
  /// the catalogue has none or was not loaded yet.
  virtual std::shared_ptr<AppVersionModel> applicationForAppUuid(const std::string& appUuid) const = 0;
  /// Files a version (a web link created on this device) into the catalogue's apps; nothing when
  /// the catalogue was not loaded yet.
  virtual void addAppVersion(std::shared_ptr<AppVersionModel> version) = 0;
  /// A client of the public app-store lookup.
  virtual brenvoldkit::ItunesSearchApi itunesSearchApi() const = 0;
  /// The courses the signed-in user teaches, as the session loaded them at sign-in. Lent: read it
  /// at once, a later load replaces it.
  virtual std::span<const brenvoldkit::Course> teacherCourses() const = 0;
  /// Every version of the user's catalogue in the catalogue's order; none while the session has
  /// no catalogue. Lent as the courses are.
  virtual std::optional<std::span<const std::shared_ptr<AppVersionModel>>> allAppsSorted() const = 0;
};

}  // namespace brenvold

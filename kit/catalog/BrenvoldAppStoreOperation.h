// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The catalogue operations that the server allows on an app. Version operations follow the
/// release-status order release, review, development, archive; the move operations cover every
/// ordered pair of statuses. The four "DELETE_VERSION_" operations are named `deletedVersion...`.
enum class BrenvoldAppStoreOperation {
  // Cases are numbered from 0 in the order written here, and the table below repeats that order; a
  // new case needs a row at the matching place there.
  updateAppPermissions,
  readVersionRelease,
  readVersionReview,
  readVersionDevelopment,
  readVersionArchive,
  createVersionRelease,
  createVersionReview,
  createVersionDevelopment,
  createVersionArchive,
  // The names say "deleted", but the table pairs these four with texts that begin
  // "DELETE_VERSION_", so searching for the server's text does not lead straight here.
  deletedVersionRelease,
  deletedVersionReview,
  deletedVersionDevelopment,
  deletedVersionArchive,
  updateVersionRelease,
  updateVersionReview,
  updateVersionDevelopment,
  updateVersionArchive,
  // From here on, five cases concern the app as a whole and carry no release status.
  readApp,
  deleteApp,
  updateApp,
  createApp,
  createAppRequest,
  // The first status in the name is where the version stands, the second where it goes. The target
  // changes fastest: four targets for release, then four for review, and so on, which makes 4 x 4
  // = 16 cases. Pairs with the same status twice, like this one, are included.
  moveVersionReleaseRelease,
  moveVersionReleaseReview,
  moveVersionReleaseDevelopment,
  moveVersionReleaseArchive,
  moveVersionReviewRelease,
  moveVersionReviewReview,
  moveVersionReviewDevelopment,
  moveVersionReviewArchive,
  moveVersionDevelopmentRelease,
  moveVersionDevelopmentReview,
  moveVersionDevelopmentDevelopment,
  moveVersionDevelopmentArchive,
  moveVersionArchiveRelease,
  moveVersionArchiveReview,
  moveVersionArchiveDevelopment,
  moveVersionArchiveArchive,
  // The remaining operations name no release status.
  assignVersion,
  approveVersion,
  rejectVersion,
  promoteVersion,
  resignApp,
  downloadAppVersions,
  accessCrashReporting,
  executeAppTarget,
  // Kept last, because the list at the end of the header promises `unknown` as its final element.
  unknown,
};

}  // namespace brenvoldkit

// Must be visible wherever the enum's table is used, so it shares the header with the enum; the
// list further down reads it as well.
template <>
struct platform::RawEnumTable<brenvoldkit::BrenvoldAppStoreOperation> {
  using O = brenvoldkit::BrenvoldAppStoreOperation;
  // One row per case, 47 in all, linking the case to its text in JSON. The compiler does not
  // compare the rows with the enum: a case left out here still compiles, but has no text and is
  // also absent from the list below.
  static constexpr std::array cases{
      std::pair{O::updateAppPermissions, std::string_view{"UPDATE_APP_PERMISSIONS"}},
      std::pair{O::readVersionRelease, std::string_view{"READ_VERSION_RELEASE"}},
      std::pair{O::readVersionReview, std::string_view{"READ_VERSION_REVIEW"}},
      std::pair{O::readVersionDevelopment, std::string_view{"READ_VERSION_DEVELOPMENT"}},
      std::pair{O::readVersionArchive, std::string_view{"READ_VERSION_ARCHIVE"}},
      std::pair{O::createVersionRelease, std::string_view{"CREATE_VERSION_RELEASE"}},
      std::pair{O::createVersionReview, std::string_view{"CREATE_VERSION_REVIEW"}},
      std::pair{O::createVersionDevelopment, std::string_view{"CREATE_VERSION_DEVELOPMENT"}},
      std::pair{O::createVersionArchive, std::string_view{"CREATE_VERSION_ARCHIVE"}},
      std::pair{O::deletedVersionRelease, std::string_view{"DELETE_VERSION_RELEASE"}},
      std::pair{O::deletedVersionReview, std::string_view{"DELETE_VERSION_REVIEW"}},
      std::pair{O::deletedVersionDevelopment, std::string_view{"DELETE_VERSION_DEVELOPMENT"}},
      std::pair{O::deletedVersionArchive, std::string_view{"DELETE_VERSION_ARCHIVE"}},
      std::pair{O::updateVersionRelease, std::string_view{"UPDATE_VERSION_RELEASE"}},
      std::pair{O::updateVersionReview, std::string_view{"UPDATE_VERSION_REVIEW"}},
      std::pair{O::updateVersionDevelopment, std::string_view{"UPDATE_VERSION_DEVELOPMENT"}},
      std::pair{O::updateVersionArchive, std::string_view{"UPDATE_VERSION_ARCHIVE"}},
      std::pair{O::readApp, std::string_view{"READ_APP"}},
      std::pair{O::deleteApp, std::string_view{"DELETE_APP"}},
      std::pair{O::updateApp, std::string_view{"UPDATE_APP"}},
      std::pair{O::createApp, std::string_view{"CREATE_APP"}},
      std::pair{O::createAppRequest, std::string_view{"CREATE_APP_REQUEST"}},
      std::pair{O::moveVersionReleaseRelease, std::string_view{"MOVE_VERSION_RELEASE_RELEASE"}},
      std::pair{O::moveVersionReleaseReview, std::string_view{"MOVE_VERSION_RELEASE_REVIEW"}},
      std::pair{O::moveVersionReleaseDevelopment, std::string_view{"MOVE_VERSION_RELEASE_DEVELOPMENT"}},
      std::pair{O::moveVersionReleaseArchive, std::string_view{"MOVE_VERSION_RELEASE_ARCHIVE"}},
      std::pair{O::moveVersionReviewRelease, std::string_view{"MOVE_VERSION_REVIEW_RELEASE"}},
      std::pair{O::moveVersionReviewReview, std::string_view{"MOVE_VERSION_REVIEW_REVIEW"}},
      std::pair{O::moveVersionReviewDevelopment, std::string_view{"MOVE_VERSION_REVIEW_DEVELOPMENT"}},
      std::pair{O::moveVersionReviewArchive, std::string_view{"MOVE_VERSION_REVIEW_ARCHIVE"}},
      std::pair{O::moveVersionDevelopmentRelease, std::string_view{"MOVE_VERSION_DEVELOPMENT_RELEASE"}},
      std::pair{O::moveVersionDevelopmentReview, std::string_view{"MOVE_VERSION_DEVELOPMENT_REVIEW"}},
      std::pair{O::moveVersionDevelopmentDevelopment, std::string_view{"MOVE_VERSION_DEVELOPMENT_DEVELOPMENT"}},
      std::pair{O::moveVersionDevelopmentArchive, std::string_view{"MOVE_VERSION_DEVELOPMENT_ARCHIVE"}},
      std::pair{O::moveVersionArchiveRelease, std::string_view{"MOVE_VERSION_ARCHIVE_RELEASE"}},
      std::pair{O::moveVersionArchiveReview, std::string_view{"MOVE_VERSION_ARCHIVE_REVIEW"}},
      std::pair{O::moveVersionArchiveDevelopment, std::string_view{"MOVE_VERSION_ARCHIVE_DEVELOPMENT"}},
      std::pair{O::moveVersionArchiveArchive, std::string_view{"MOVE_VERSION_ARCHIVE_ARCHIVE"}},
      std::pair{O::assignVersion, std::string_view{"ASSIGN_VERSION"}},
      std::pair{O::approveVersion, std::string_view{"APPROVE_VERSION"}},
      std::pair{O::rejectVersion, std::string_view{"REJECT_VERSION"}},
      std::pair{O::promoteVersion, std::string_view{"PROMOTE_VERSION"}},
      std::pair{O::resignApp, std::string_view{"RESIGN_APP"}},
      std::pair{O::downloadAppVersions, std::string_view{"DOWNLOAD_APP_VERSIONS"}},
      std::pair{O::accessCrashReporting, std::string_view{"ACCESS_CRASH_REPORTING"}},
      std::pair{O::executeAppTarget, std::string_view{"EXECUTE_APP_TARGET"}},
      std::pair{O::unknown, std::string_view{"unknown"}},
  };
  // Lets an app decode even when the server allows an operation that has no row here; the
  // operation then becomes `unknown` and its original text is lost.
  static constexpr O fallback = O::unknown;
};

namespace brenvoldkit {

/// Every case in declaration order, `unknown` last.
inline constexpr auto allBrenvoldAppStoreOperations = [] {
  // A reference to the static table, so nothing is copied, and constexpr so that `table.size()`
  // can serve as an array size in the next line.
  constexpr auto& table = platform::RawEnumTable<BrenvoldAppStoreOperation>::cases;
  // The size follows the table, so a new row lengthens the list without a change here. The braces
  // set each element to the case numbered 0, `updateAppPermissions`, until the loop overwrites it.
  std::array<BrenvoldAppStoreOperation, table.size()> all{};
  // Copies only the case of each row and leaves the text behind. The order is the table's, not the
  // enum's, so the promised declaration order holds only while both agree: row 0 gives
  // `updateAppPermissions`, row 46 gives `unknown`.
  for (std::size_t i = 0; i < table.size(); ++i) all[i] = table[i].first;
  return all;
}();

}  // namespace brenvoldkit

// SPDX-License-Identifier: Apache-2.0
#include "app/session/App.h"

#include "app/session/AppVersionModel.h"
#include "app/session/PublicAppModel.h"

namespace brenvold {

std::optional<ReleaseStatus> releaseStatusFromInt(int value) {
  // Checked before the cast, because casting 7, say, to this int-based enum is legal and gives a
  // value that no enumerator has.
  if (value < 0 || value > 3) return std::nullopt;
  return static_cast<ReleaseStatus>(value);
}

// An absent text equals none of the literals, so it falls through to none without a check of its
// own.
std::optional<ReleaseStatus> releaseStatusFromText(const std::optional<std::string>& text) {
  if (text == "RELEASE") return ReleaseStatus::release;
  if (text == "REVIEW") return ReleaseStatus::review;
  if (text == "DEVELOPMENT") return ReleaseStatus::development;
  return std::nullopt;
}

App App::forPublicApp(const std::shared_ptr<PublicAppModel>& publicApp) {
  App app;
  if (!publicApp) return app;
  app.appUuid = publicApp->uuid();
  // Set directly and not through add(), so the public app's own release state has no say in where
  // it goes.
  app.reviewVersion = publicApp;
  return app;
}

std::shared_ptr<AppVersionModel> App::version(ReleaseStatus status) const {
  switch (status) {
    case ReleaseStatus::release:
      return releaseVersion;
    case ReleaseStatus::review:
      return reviewVersion;
    case ReleaseStatus::development:
      return developmentVersion;
    // Archived versions have no slot, so they share the null result of an empty one.
    case ReleaseStatus::archive:
      break;
  }
  return nullptr;
}

void App::add(const std::shared_ptr<AppVersionModel>& version) {
  if (!version) return;
  const auto& status = version->releaseStatus();
  if (status == "RELEASE")
    releaseVersion = version;
  else if (status == "REVIEW")
    reviewVersion = version;
  else if (status == "DEVELOPMENT")
    developmentVersion = version;
}

std::vector<std::shared_ptr<AppVersionModel>> App::versions() const {
  std::vector<std::shared_ptr<AppVersionModel>> out;
  // The order of this list is the order of the result; empty slots are skipped, so positions do
  // not identify a state.
  for (const auto& version : {releaseVersion, reviewVersion, developmentVersion}) {
    if (version) out.push_back(version);
  }
  return out;
}

}  // namespace brenvold

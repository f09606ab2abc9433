// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryAppActionSupport.h"

namespace brenvold {

namespace {

// The codes a tile offers: Store, Install, Open, Update, Request, Requested, AddHomeScreen.
constexpr std::uint32_t kTileActionMask = 0x1031E;

bool isTileActionCode(ApplicationActionType code) {
  return code >= 0 && code <= 16 && ((kTileActionMask >> code) & 1U) != 0;
}

bool hasTileActions(const AppVersionModel& version) {
  const auto& status = version.releaseStatus();
  return status == "RELEASE" || status == "REVIEW" || status == "DEVELOPMENT";
}

}  // namespace

std::optional<std::vector<ApplicationActionType>> actionCodes(const AppVersionModel& version) {
  if (!version.actionTypes()) return std::nullopt;
  return version.actionTypes()->codes();
}

std::optional<ActionTypes::Entry> tileAction(const AppVersionModel& version, std::size_t index) {
  if (!version.actionTypes() || !hasTileActions(version)) return std::nullopt;
  std::size_t position = 0;
  for (const auto& entry : version.actionTypes()->entries()) {
    if (!isTileActionCode(entry.first)) continue;
    if (position++ == index) return entry;
  }
  return std::nullopt;
}

std::optional<ActionTypes::Entry> unfilteredAction(const AppVersionModel& version, std::size_t index) {
  if (!version.actionTypes()) return std::nullopt;
  const auto& entries = version.actionTypes()->entries();
  if (index >= entries.size()) return std::nullopt;
  return entries[index];
}

}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryAppActionSupport.h"

#include "app/session/App.h"

namespace brenvold {

namespace {

// The codes a tile offers: Store, Install, Open, Update, Request, Requested, AddHomeScreen.
constexpr std::uint32_t kTileActionMask = 0x1031E;

bool isTileActionCode(ApplicationActionType code) {
  return code >= 0 && code <= 16 && ((kTileActionMask >> code) & 1U) != 0;
}

}  // namespace

std::optional<std::vector<ApplicationActionType>> actionCodes(const AppVersionModel& version) {
  if (!version.actionTypes()) return std::nullopt;
  return version.actionTypes()->codes();
}

std::optional<ActionTypes::Entry> tileAction(const AppVersionModel& version, std::size_t index) {
  // Only versions in release, review or development have tile actions ("ARCHIVE" maps to none).
  if (!version.actionTypes() || !releaseStatusFromText(version.releaseStatus())) return std::nullopt;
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

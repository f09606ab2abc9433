// SPDX-License-Identifier: Apache-2.0
#include "kit/core/BrenvoldResponseWrapperLegacy.h"

#include "kit/core/JSONEntity.h"

namespace brenvoldkit {

// Checks an older envelope as a whole before handing it out, and turns entities into JSON text,
// compact or pretty-printed. Both directions give no value for JSON that is not an object, so a
// caller never gets a half-read envelope.
std::optional<BrenvoldResponseWrapperLegacy> BrenvoldResponseWrapperLegacy::init(const platform::Json& json) {
  if (!json.is_object()) return std::nullopt;
  BrenvoldResponseWrapperLegacy w;
  platform::JsonObjectReader r(json, "");
  r.required("total", w.total).required("status", w.status).required("message", w.message);
  r.required("results", w.results);
  // One test covers the four required members read above; the list's elements are still raw JSON
  // and are checked next.
  if (!r.ok()) return std::nullopt;
  for (const auto& result : w.results) {
    if (!result.is_object()) return std::nullopt;
  }
  if (const auto* exception = r.find("exception")) w.exception = *exception;
  if (const auto* errors = r.find("errors")) w.errors = *errors;
  return w;
}

std::optional<std::string> JSONEntity::jsonRepresentation() const {
  auto json = jsonDictionary();
  if (!json.is_object()) return std::nullopt;
  return platform::writeJson(json);
}

std::optional<std::string> JSONEntity::jsonHumanReadableRepresentation() const {
  auto json = jsonDictionary();
  if (!json.is_object()) return std::nullopt;
  return platform::writeJson(json, {.pretty = true});
}

}  // namespace brenvoldkit

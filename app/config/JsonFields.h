// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace brenvold::jsonfields {

/// Reads an optional string member strictly: missing or null leaves `field` absent; a string sets
/// it; any other type is an error (false, with `error` naming the key).
inline bool readOptional(const nlohmann::json& object, const char* key, std::optional<std::string>& field,
                         std::string* error) {
  field.reset();
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) {
    if (error) *error = std::string("\"") + key + "\": expected a string, found " + it->type_name();
    return false;
  }
  field = it->get<std::string>();
  return true;
}

inline bool readOptional(const nlohmann::json& object, const char* key, std::optional<bool>& field,
                         std::string* error) {
  field.reset();
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_boolean()) {
    if (error) *error = std::string("\"") + key + "\": expected a boolean, found " + it->type_name();
    return false;
  }
  field = it->get<bool>();
  return true;
}

template <class T>
void writeOptional(nlohmann::ordered_json& object, const char* key, const std::optional<T>& field) {
  if (field) object[key] = *field;
}

inline bool requireObject(const nlohmann::json& json, std::string* error) {
  if (json.is_object()) return true;
  if (error) *error = std::string("expected an object, found ") + json.type_name();
  return false;
}

}  // namespace brenvold::jsonfields

// SPDX-License-Identifier: Apache-2.0
#include "tools/demo-server/RecordFilter.h"

#include <algorithm>
#include <vector>

namespace demo {

namespace {

// Follows the dotted name one key at a time, with `current` holding every value reached so far.
// For "a.b" and a record whose "a" is a list of two objects with a "b", the result is two
// pointers. They point into `record` and must not outlive it; a path that leads nowhere gives an
// empty list.
std::vector<const Json*> fieldValues(const Json& record, const std::string& fieldName) {
  std::vector<const Json*> current{&record};
  std::size_t start = 0;
  while (true) {
    const auto dot = fieldName.find('.', start);
    // For "a.b" the first round takes "a" (dot at 1), and the second starts at 2, finds no dot and
    // takes the rest, "b".
    const std::string key = fieldName.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    std::vector<const Json*> next;
    for (const Json* value : current) {
      const auto collect = [&](const Json& object) {
        // Scalars, nulls and lists directly inside a list end their branch here, as they have no
        // keys to follow.
        if (!object.is_object()) return;
        const auto it = object.find(key);
        if (it != object.end()) next.push_back(&*it);
      };
      // A list is opened only when another key follows, so one at the end of the path is returned
      // whole and fieldMatches looks through it.
      if (value->is_array()) {
        for (const auto& element : *value) collect(element);
      } else {
        collect(*value);
      }
    }
    current = std::move(next);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return current;
}

// The number 5 equals "5" and true equals "true", but 1.0 is written "1.0" and does not equal "1".
// Nulls, objects and lists equal nothing.
bool scalarEquals(const Json& value, const std::string& wanted) {
  if (value.is_string()) return value.get_ref<const std::string&>() == wanted;
  if (value.is_number() || value.is_boolean()) return value.dump() == wanted;
  return false;
}

bool fieldMatches(const Json& record, const std::string& fieldName, const std::vector<std::string>& wanted) {
  for (const Json* value : fieldValues(record, fieldName)) {
    const auto test = [&](const Json& scalar) {
      return std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return scalarEquals(scalar, w); });
    };
    if (value->is_array()) {
      if (std::any_of(value->begin(), value->end(), test)) return true;
    } else if (test(*value)) {
      return true;
    }
  }
  return false;
}

// The contains() test must come first: it is false for anything but an object, and reading an
// absent key of a const object is undefined.
bool isText(const Json& filter, const char* key) { return filter.contains(key) && filter[key].is_string(); }

}  // namespace

std::optional<RecordFilter> RecordFilter::parse(const std::string& text) {
  // With exceptions off, malformed text comes back as a discarded value, which the next line turns
  // into nothing.
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !valid(json)) return std::nullopt;
  return RecordFilter(std::move(json));
}

bool RecordFilter::matches(const Json& record) const { return evaluate(json_, record); }

// evaluate() reads the fields without checking them again, so a new filter type needs its checks
// here as well as its branch there.
bool RecordFilter::valid(const Json& filter) {
  if (!isText(filter, "type")) return false;
  const auto& type = filter["type"].get_ref<const std::string&>();
  if (type == "alwaysFalse") return true;
  if (type == "string") return isText(filter, "fieldName") && isText(filter, "value");
  if (type == "stringEnum") {
    if (!isText(filter, "fieldName") || !filter.contains("values") || !filter["values"].is_array()) return false;
    // An empty "values" list passes and makes a filter that matches no record.
    return std::all_of(filter["values"].begin(), filter["values"].end(), [](const Json& v) { return v.is_string(); });
  }
  if (type == "logOp") {
    static const std::vector<std::string> operations{"AND", "OR", "NAND", "NOR", "NOT"};
    if (!isText(filter, "operation") || !filter.contains("filters") || !filter["filters"].is_array()) return false;
    if (std::find(operations.begin(), operations.end(), filter["operation"].get<std::string>()) == operations.end()) {
      return false;
    }
    // Members are checked to any depth, so one bad nested filter rejects the whole text.
    return std::all_of(filter["filters"].begin(), filter["filters"].end(), [](const Json& f) { return valid(f); });
  }
  return false;
}

bool RecordFilter::evaluate(const Json& filter, const Json& record) {
  const auto& type = filter["type"].get_ref<const std::string&>();
  if (type == "alwaysFalse") return false;
  if (type == "string") return fieldMatches(record, filter["fieldName"], {filter["value"].get<std::string>()});
  if (type == "stringEnum")
    return fieldMatches(record, filter["fieldName"], filter["values"].get<std::vector<std::string>>());
  // Only "logOp" gets this far, because valid() refuses types it does not know.
  const auto& operation = filter["operation"].get_ref<const std::string&>();
  const auto& members = filter["filters"];
  const auto holds = [&](const Json& f) { return evaluate(f, record); };
  // With no members `all` is true and `any` is false, so AND, NOR and NOT hold while OR and NAND
  // do not.
  const bool all = std::all_of(members.begin(), members.end(), holds);
  const bool any = std::any_of(members.begin(), members.end(), holds);
  if (operation == "AND") return all;
  if (operation == "OR") return any;
  if (operation == "NAND") return !all;
  return !any;  // NOR, and NOT over its members
}

}  // namespace demo

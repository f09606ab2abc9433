// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "tools/demo-server/DemoData.h"

namespace demo {

/// A query filter as the clients send it in the "filter" query item: "string" (fieldName equals
/// value), "stringEnum" (fieldName is one of values), "logOp" (AND, OR, NAND, NOR, NOT over
/// filters) and "alwaysFalse". A dotted field name walks into nested objects; a field holding a
/// list matches when one of its elements does; numbers and booleans compare by their JSON text.
class RecordFilter {
 public:
  /// The filter of a query value, or nothing when the text is not a filter this server knows.
  static std::optional<RecordFilter> parse(const std::string& text);

  bool matches(const Json& record) const;

 private:
  explicit RecordFilter(Json json) : json_(std::move(json)) {}

  static bool valid(const Json& filter);
  static bool evaluate(const Json& filter, const Json& record);

  Json json_;
};

}  // namespace demo

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/core/Filter.h"

namespace brenvoldkit {

/// Composes filters. `and_`, `or_` and `combine` give nullptr (no filter) for an empty list.
class Filters {
 public:
  /// Builds the next filter about one field; the field name is read at each call.
  class FilterBuilder {
   public:
    explicit FilterBuilder(std::string fieldName) : fieldName(std::move(fieldName)) {}

    std::shared_ptr<Filter> isEqual(std::string value) const;
    /// NOT over one equality.
    std::shared_ptr<Filter> isNotEqual(std::string value) const;
    /// An empty list matches nothing (`AlwaysFalseFilter`).
    std::shared_ptr<Filter> isIn(std::vector<std::string> values) const;

    std::string fieldName;
  };

  Filters() = delete;

  static std::shared_ptr<FilterBuilder> whereField(std::string fieldName);
  /// The names joined with ".".
  static std::shared_ptr<FilterBuilder> whereFields(const std::vector<std::string>& fieldNames);
  static std::shared_ptr<FilterBuilder> whereUuid();
  static std::shared_ptr<Filter> alwaysFalse();

  static std::shared_ptr<Filter> and_(std::vector<std::shared_ptr<Filter>> filters);
  static std::shared_ptr<Filter> or_(std::vector<std::shared_ptr<Filter>> filters);
  /// Never null: NOT over the one filter.
  static std::shared_ptr<Filter> not_(std::shared_ptr<Filter> filter);

  /// No filters: none. One filter: itself for AND/OR, NOT over it for NAND/NOR/NOT, none for an
  /// unknown operation. More: one logical operation over them, nothing flattened.
  static std::shared_ptr<Filter> combine(std::vector<std::shared_ptr<Filter>> filters,
                                         LogOpFilter::Operation operation);
};

}  // namespace brenvoldkit

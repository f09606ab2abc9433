// SPDX-License-Identifier: Apache-2.0
#include "kit/core/Filters.h"

namespace brenvoldkit {

using Operation = LogOpFilter::Operation;

// Builds filter objects from field names, values and logical operations. whereField and its
// variants give a builder holding the name, and the builder's calls then produce the filters.
// and_, or_, not_ and isNotEqual go through combine, which alone decides how empty and
// single-member lists are treated.
std::shared_ptr<Filter> Filters::FilterBuilder::isEqual(std::string value) const {
  return std::make_shared<StringFilter>(fieldName, std::move(value));
}

std::shared_ptr<Filter> Filters::FilterBuilder::isNotEqual(std::string value) const {
  return combine({isEqual(std::move(value))}, Operation::not_);
}

std::shared_ptr<Filter> Filters::FilterBuilder::isIn(std::vector<std::string> values) const {
  // Decided before a StringEnumFilter is made, so isIn never builds one with an empty values list.
  if (values.empty()) return std::make_shared<AlwaysFalseFilter>();
  return std::make_shared<StringEnumFilter>(fieldName, std::move(values));
}

std::shared_ptr<Filters::FilterBuilder> Filters::whereField(std::string fieldName) {
  return std::make_shared<FilterBuilder>(std::move(fieldName));
}

std::shared_ptr<Filters::FilterBuilder> Filters::whereFields(const std::vector<std::string>& fieldNames) {
  std::string joined;
  for (std::size_t i = 0; i < fieldNames.size(); ++i) {
    // The separator goes before each name but the first: {"school", "uuid"} gives "school.uuid",
    // and an empty list gives an empty name.
    if (i > 0) joined += '.';
    joined += fieldNames[i];
  }
  return whereField(std::move(joined));
}

std::shared_ptr<Filters::FilterBuilder> Filters::whereUuid() { return whereField("uuid"); }

std::shared_ptr<Filter> Filters::alwaysFalse() { return std::make_shared<AlwaysFalseFilter>(); }

std::shared_ptr<Filter> Filters::and_(std::vector<std::shared_ptr<Filter>> filters) {
  return combine(std::move(filters), Operation::and_);
}

std::shared_ptr<Filter> Filters::or_(std::vector<std::shared_ptr<Filter>> filters) {
  return combine(std::move(filters), Operation::or_);
}

std::shared_ptr<Filter> Filters::not_(std::shared_ptr<Filter> filter) {
  return combine({std::move(filter)}, Operation::not_);
}

std::shared_ptr<Filter> Filters::combine(std::vector<std::shared_ptr<Filter>> filters, Operation operation) {
  // Null means no restriction, the opposite of alwaysFalse(), so callers must test for it before
  // using the result.
  if (filters.empty()) return nullptr;
  if (filters.size() == 1) {
    switch (operation) {
      case Operation::and_:
      case Operation::or_:
        // This is the caller's own filter object, not a copy; later changes to it show in both
        // places.
        return filters.front();
      case Operation::nand:
      case Operation::nor:
      case Operation::not_:
        // Over one member NAND and NOR both mean plain negation, so the three cases share one
        // written form, NOT.
        return std::make_shared<LogOpFilter>(Operation::not_, std::move(filters));
      case Operation::unknown:
        return nullptr;
    }
  }
  return std::make_shared<LogOpFilter>(operation, std::move(filters));
}

}  // namespace brenvoldkit

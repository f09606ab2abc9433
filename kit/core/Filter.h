// SPDX-License-Identifier: Apache-2.0
#pragma once

// The filter expression that list requests send as the query item "filter" (compact JSON).

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

enum class FilterType { string, stringEnum, logOp, alwaysFalse, unknown };

class Filter;
using FilterDecoder = platform::DecodeResult<std::shared_ptr<Filter>> (*)(const platform::Json&, const std::string&);

/// The record kind that decodes a filter of this type; none for `unknown`.
FilterDecoder metatype(FilterType type);

/// A filter record. Filters are shared, not copied, inside lists and wrappers.
class Filter {
 public:
  virtual ~Filter() = default;
  virtual FilterType type() const = 0;
  /// The record's JSON object, members in their fixed order.
  virtual platform::Json toJson() const = 0;

  /// The compact JSON that travels as the value of the query item "filter"; no value when the
  /// filter cannot be written.
  std::optional<std::string> queryValue() const;
};

class StringFilter final : public Filter {
 public:
  StringFilter(std::string fieldName, std::string value) : fieldName(std::move(fieldName)), value(std::move(value)) {}
  FilterType type() const override { return FilterType::string; }
  platform::Json toJson() const override;
  static platform::DecodeResult<std::shared_ptr<StringFilter>> fromJson(const platform::Json& json,
                                                                        const std::string& path);

  std::string fieldName;
  std::string value;
};

class StringEnumFilter final : public Filter {
 public:
  StringEnumFilter(std::string fieldName, std::vector<std::string> values)
      : fieldName(std::move(fieldName)), values(std::move(values)) {}
  FilterType type() const override { return FilterType::stringEnum; }
  platform::Json toJson() const override;
  static platform::DecodeResult<std::shared_ptr<StringEnumFilter>> fromJson(const platform::Json& json,
                                                                            const std::string& path);

  std::string fieldName;
  std::vector<std::string> values;
};

class LogOpFilter final : public Filter {
 public:
  enum class Operation { and_, or_, nand, nor, not_, unknown };

  explicit LogOpFilter(Operation operation, std::vector<std::shared_ptr<Filter>> filters = {})
      : operation(operation), filters(std::move(filters)) {}
  FilterType type() const override { return FilterType::logOp; }
  platform::Json toJson() const override;
  /// Members of an unknown kind are left out; an unknown operation text gives `unknown`.
  static platform::DecodeResult<std::shared_ptr<LogOpFilter>> fromJson(const platform::Json& json,
                                                                       const std::string& path);

  Operation operation;
  std::vector<std::shared_ptr<Filter>> filters;
};

class AlwaysFalseFilter final : public Filter {
 public:
  FilterType type() const override { return FilterType::alwaysFalse; }
  platform::Json toJson() const override;
  static platform::DecodeResult<std::shared_ptr<AlwaysFalseFilter>> fromJson(const platform::Json& json,
                                                                             const std::string& path);
};

/// Writes and reads a filter of any kind. Reading dispatches on "type": a missing "type" fails,
/// an unknown one leaves `wrapped` empty.
struct FilterCodingWrapper {
  std::shared_ptr<Filter> wrapped;

  static platform::DecodeResult<FilterCodingWrapper> fromJson(const platform::Json& json, const std::string& path);
  platform::Json toJson() const;
};

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::FilterType> {
  using T = brenvoldkit::FilterType;
  static constexpr std::array cases{
      std::pair{T::string, std::string_view{"string"}},   std::pair{T::stringEnum, std::string_view{"stringEnum"}},
      std::pair{T::logOp, std::string_view{"logOp"}},     std::pair{T::alwaysFalse, std::string_view{"alwaysFalse"}},
      std::pair{T::unknown, std::string_view{"unknown"}},
  };
  static constexpr T fallback = T::unknown;
};

template <>
struct platform::RawEnumTable<brenvoldkit::LogOpFilter::Operation> {
  using T = brenvoldkit::LogOpFilter::Operation;
  static constexpr std::array cases{
      std::pair{T::and_, std::string_view{"AND"}},  std::pair{T::or_, std::string_view{"OR"}},
      std::pair{T::nand, std::string_view{"NAND"}}, std::pair{T::nor, std::string_view{"NOR"}},
      std::pair{T::not_, std::string_view{"NOT"}},  std::pair{T::unknown, std::string_view{"unknown"}},
  };
  static constexpr T fallback = T::unknown;
};

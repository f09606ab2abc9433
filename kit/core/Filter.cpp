// SPDX-License-Identifier: Apache-2.0
#include "kit/core/Filter.h"

namespace brenvoldkit {

using platform::DecodeResult;
using platform::Json;
using platform::JsonObjectReader;
using platform::JsonObjectWriter;

namespace {

// Turns filter trees into JSON and back. Reading enters at FilterCodingWrapper::fromJson, which
// reads "type", gets a decoder from metatype and hands it the same object; LogOpFilter reads its
// members as wrappers again, so nesting recurses. Writing runs the other way through the virtual
// toJson. This template upcasts each concrete result to Filter, which gives the decoders the one
// signature that FilterDecoder needs.
template <class R>
DecodeResult<std::shared_ptr<Filter>> decodeAs(const Json& json, const std::string& path) {
  auto record = R::fromJson(json, path);
  if (!record) return record.error();
  return std::shared_ptr<Filter>(std::move(record).value());
}

}  // namespace

FilterDecoder metatype(FilterType type) {
  switch (type) {
    case FilterType::string:
      return &decodeAs<StringFilter>;
    case FilterType::stringEnum:
      return &decodeAs<StringEnumFilter>;
    case FilterType::logOp:
      return &decodeAs<LogOpFilter>;
    case FilterType::alwaysFalse:
      return &decodeAs<AlwaysFalseFilter>;
    case FilterType::unknown:
      return nullptr;
  }
  return nullptr;
}

std::optional<std::string> Filter::queryValue() const { return platform::writeJson(toJson()); }

Json StringFilter::toJson() const {
  return JsonObjectWriter().set("type", type()).set("fieldName", fieldName).set("value", value).take();
}

// "type" is not checked here: the wrapper has already chosen the class by it, and a direct caller
// gets no such test.
DecodeResult<std::shared_ptr<StringFilter>> StringFilter::fromJson(const Json& json, const std::string& path) {
  std::string fieldName, value;
  JsonObjectReader r(json, path);
  r.required("fieldName", fieldName).required("value", value);
  return r.finish(std::make_shared<StringFilter>(std::move(fieldName), std::move(value)));
}

Json StringEnumFilter::toJson() const {
  return JsonObjectWriter().set("type", type()).set("fieldName", fieldName).set("values", values).take();
}

DecodeResult<std::shared_ptr<StringEnumFilter>> StringEnumFilter::fromJson(const Json& json, const std::string& path) {
  std::string fieldName;
  std::vector<std::string> values;
  JsonObjectReader r(json, path);
  r.required("fieldName", fieldName).required("values", values);
  return r.finish(std::make_shared<StringEnumFilter>(std::move(fieldName), std::move(values)));
}

Json LogOpFilter::toJson() const {
  std::vector<FilterCodingWrapper> wrappers;
  wrappers.reserve(filters.size());
  // Wrapping copies only the shared pointers. A null member is written as an empty object, not
  // dropped.
  for (const auto& f : filters) wrappers.push_back(FilterCodingWrapper{f});
  return JsonObjectWriter().set("type", type()).set("operation", operation).set("filters", wrappers).take();
}

DecodeResult<std::shared_ptr<LogOpFilter>> LogOpFilter::fromJson(const Json& json, const std::string& path) {
  auto operation = Operation::unknown;
  std::vector<FilterCodingWrapper> wrappers;
  JsonObjectReader r(json, path);
  r.required("operation", operation).required("filters", wrappers);
  auto filter = std::make_shared<LogOpFilter>(operation);
  for (auto& w : wrappers) {
    // Wrappers left empty by an unknown type are skipped, so decoding adds no null members. Three
    // members with an unknown one in the middle give two, in their old order.
    if (w.wrapped) filter->filters.push_back(std::move(w.wrapped));
  }
  return r.finish(std::move(filter));
}

Json AlwaysFalseFilter::toJson() const { return JsonObjectWriter().set("type", type()).take(); }

DecodeResult<std::shared_ptr<AlwaysFalseFilter>> AlwaysFalseFilter::fromJson(const Json& json,
                                                                             const std::string& path) {
  JsonObjectReader r(json, path);
  return r.finish(std::make_shared<AlwaysFalseFilter>());
}

DecodeResult<FilterCodingWrapper> FilterCodingWrapper::fromJson(const Json& json, const std::string& path) {
  auto type = FilterType::unknown;
  JsonObjectReader r(json, path);
  r.required("type", type);
  // Must come before the dispatch: after a failed read, type may still be unknown, and a missing
  // "type" would then pass as an empty wrapper.
  if (!r.ok()) return *r.error();
  FilterDecoder decode = metatype(type);
  // An unknown type is a success without a filter, so one unfamiliar member does not fail the
  // whole list around it.
  if (!decode) return FilterCodingWrapper{};
  // The path is passed on unchanged because the filter's fields sit in the same object as "type".
  auto filter = decode(json, path);
  if (!filter) return filter.error();
  return FilterCodingWrapper{std::move(filter).value()};
}

Json FilterCodingWrapper::toJson() const { return wrapped ? wrapped->toJson() : Json::object(); }

}  // namespace brenvoldkit

// SPDX-License-Identifier: Apache-2.0
#pragma once

// One input through every decoder of answer bodies and filters. Shared by the fuzzer and by the
// test that replays the kept corpus. Aborts (via the checks) when a decoded value does not
// survive a round trip.

#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "kit/catalog/BrenvoldApp.h"
#include "kit/core/Filter.h"
#include "kit/core/JSONEntity.h"
#include "kit/core/ResponseDecoding.h"

namespace brenvoldkit::fuzzing {

struct Record {
  std::string name;
  std::optional<std::int64_t> count;
  std::optional<std::vector<FilterType>> kinds;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("count", r.count);
    f("kinds", r.kinds);
  }
};

struct Entity final : JSONEntity {
  platform::Json json;
  platform::Json jsonDictionary() const override { return json; }
  static std::shared_ptr<Entity> init(const platform::Json& json) {
    auto e = std::make_shared<Entity>();
    e->json = json;
    return e;
  }
};

inline void check(bool condition) {
  if (!condition) std::abort();
}

/// The same value with the same kind of number in every place (the written text shows a whole
/// number's sign only where it is not zero).
inline bool sameTree(const platform::Json& a, const platform::Json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (!a.is_structured()) return a == b;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    if (a.is_object() && x.key() != y.key()) return false;
    if (!sameTree(*x, *y)) return false;
  }
  return true;
}

/// Reading from the text gives what reading from the library parser's tree gives: both take it or
/// both refuse it, and what they take is the same value. (Their errors may differ in words: a long
/// text is never made a tree to name its fault.) A text refused because its records would cost
/// more than its size allows, on either road, is no disagreement: the roads make different things.
template <class T>
void checkSameAsTree(std::string_view input, platform::JsonParseOptions options) {
  auto fromText = platform::decodeJsonText<T>(input, options);
  if (!fromText.ok() && fromText.error().tooLarge) return;
  auto parsed = platform::parseJsonTree(input, options);
  if (!parsed && parsed.error().tooLarge) return;
  auto fromTree =
      parsed ? platform::decodeJson<T>(std::move(parsed).value()) : platform::DecodeResult<T>(parsed.error());
  check(fromText.ok() == fromTree.ok());
  if (fromText.ok()) {
    const platform::JsonWriteOptions fragments{.allowFragments = true};
    check(platform::writeJson(platform::encodeJson(fromText.value()), fragments) ==
          platform::writeJson(platform::encodeJson(fromTree.value()), fragments));
    if constexpr (std::is_same_v<T, platform::Json>) check(sameTree(fromText.value(), fromTree.value()));
  }
}

inline void fuzzDecoders(std::string_view input) {
  checkSameAsTree<BrenvoldResponseWrapper<Record>>(input, {.allowFragments = true});
  checkSameAsTree<BrenvoldResponseWrapper<BrenvoldApp>>(input, {});
  checkSameAsTree<platform::Json>(input, {.maxDepth = platform::kLegacyJsonMaxDepth});

  (void)deserializeResponseResults<Record>(input);
  (void)deserializeResponseResult<Record>(input);
  (void)deserializeResponseResult<std::string>(input);
  if (auto entity = deserializeLegacyResponseResult<Entity>(input)) (void)entity->jsonRepresentation();

  auto wrapper = deserializeWrappedResponseResults<Record>(input);
  if (wrapper) {
    // What decoded writes out and decodes again to the same text.
    auto text = platform::writeJson(platform::encodeJson(wrapper.value()));
    if (text) {
      auto again = deserializeWrappedResponseResults<Record>(std::string_view(*text));
      check(again.ok());
      check(platform::writeJson(platform::encodeJson(again.value())) == text);
    }
  }

  auto filter = platform::decodeJsonText<FilterCodingWrapper>(input, {.allowFragments = true});
  if (filter && filter.value().wrapped) {
    auto text = filter.value().wrapped->queryValue();
    if (text) {
      auto again = platform::decodeJsonText<FilterCodingWrapper>(*text);
      check(again.ok() && again.value().wrapped);
      check(again.value().wrapped->queryValue() == text);
    }
  }
  (void)platform::parseJson(input, {.allowFragments = true, .maxDepth = platform::kLegacyJsonMaxDepth});
}

}  // namespace brenvoldkit::fuzzing

// SPDX-License-Identifier: Apache-2.0
#include "kit/core/Filters.h"

#include <gtest/gtest.h>

namespace brenvoldkit {
namespace {

using Operation = LogOpFilter::Operation;

// Checks filters in both directions: built through Filters and written by queryValue, then read
// from text through FilterCodingWrapper. The tables compare exact JSON, key order included, and
// json() and decode() turn a missing filter or a refused text into marker words that can stand
// beside it. The tests between them cover what the tables do not: object identity, the moment a
// field name is read, and text that is not UTF-8. json() needs a filter that can be written, as it
// takes the query value unchecked.
std::string json(const std::shared_ptr<Filter>& filter) { return filter ? *filter->queryValue() : "<none>"; }

TEST(FilterTest, BuiltFiltersWriteTheirFixedJson) {
  auto f = Filters::whereField("f");
  struct Row {
    std::shared_ptr<Filter> filter;
    const char* expected;
  };
  // The edge cases differ by builder. isIn of nothing is alwaysFalse, since no value can match,
  // but and_ and or_ of nothing give no filter. isIn keeps order and duplicates, so b, a, b stays
  // as it is. A single filter under nor is still wrapped in NOT, while under unknown it gives
  // none; two filters under unknown are written with that word as the operation. Several field
  // names are joined by dots.
  const Row rows[] = {
      {f->isEqual("u"), R"({"type":"string","fieldName":"f","value":"u"})"},
      {f->isNotEqual("v"),
       R"({"type":"logOp","operation":"NOT","filters":[{"type":"string","fieldName":"f","value":"v"}]})"},
      {f->isIn({}), R"({"type":"alwaysFalse"})"},
      {f->isIn({"a"}), R"({"type":"stringEnum","fieldName":"f","values":["a"]})"},
      {f->isIn({"b", "a", "b"}), R"({"type":"stringEnum","fieldName":"f","values":["b","a","b"]})"},
      {Filters::and_({}), "<none>"},
      {Filters::or_({}), "<none>"},
      {Filters::and_(
           {Filters::whereField("owner")->isEqual("u"), Filters::whereField("status")->isNotEqual("FINISHED")}),
       R"({"type":"logOp","operation":"AND","filters":[{"type":"string","fieldName":"owner","value":"u"},)"
       R"({"type":"logOp","operation":"NOT","filters":[{"type":"string","fieldName":"status","value":"FINISHED"}]}]})"},
      {Filters::or_({f->isEqual("1"), f->isEqual("2"), Filters::alwaysFalse()}),
       R"({"type":"logOp","operation":"OR","filters":[{"type":"string","fieldName":"f","value":"1"},)"
       R"({"type":"string","fieldName":"f","value":"2"},{"type":"alwaysFalse"}]})"},
      {Filters::combine({f->isEqual("1")}, Operation::nor),
       R"({"type":"logOp","operation":"NOT","filters":[{"type":"string","fieldName":"f","value":"1"}]})"},
      {Filters::combine({f->isEqual("1")}, Operation::unknown), "<none>"},
      {Filters::combine({f->isEqual("1"), f->isEqual("2")}, Operation::unknown),
       R"({"type":"logOp","operation":"unknown","filters":[{"type":"string","fieldName":"f","value":"1"},)"
       R"({"type":"string","fieldName":"f","value":"2"}]})"},
      {Filters::whereFields({"a", "b", "c"})->isEqual("x"), R"({"type":"string","fieldName":"a.b.c","value":"x"})"},
      {Filters::whereFields({})->isEqual("x"), R"({"type":"string","fieldName":"","value":"x"})"},
      {Filters::whereUuid()->isEqual("x"), R"({"type":"string","fieldName":"uuid","value":"x"})"},
  };
  for (const auto& row : rows) EXPECT_EQ(json(row.filter), row.expected);
}

TEST(FilterTest, CombineKeepsIdentityAndNesting) {
  auto one = Filters::whereField("f")->isEqual("1");
  // A single filter comes back as the same object, without a logOp around it.
  EXPECT_EQ(Filters::and_({one}), one);
  EXPECT_EQ(Filters::or_({one}), one);
  auto inner = Filters::and_({one, one});
  auto outer = std::dynamic_pointer_cast<LogOpFilter>(Filters::and_({inner, one}));
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->filters.front(), inner);  // nested, not flattened
  // Each call makes a new builder, so changing fieldName on one leaves the others alone.
  EXPECT_NE(Filters::whereUuid(), Filters::whereUuid());
  // The field name is read at each call.
  auto builder = Filters::whereField("a");
  auto first = builder->isEqual("x");
  builder->fieldName = "b";
  // The filter took its own copy of the name when it was built, so renaming the builder does not
  // reach it.
  EXPECT_EQ(std::dynamic_pointer_cast<StringFilter>(first)->fieldName, "a");
  EXPECT_EQ(std::dynamic_pointer_cast<StringFilter>(builder->isEqual("x"))->fieldName, "b");
}

TEST(FilterTest, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  auto query = Filters::whereField("f")->isEqual("a\xff")->queryValue();
  ASSERT_TRUE(query);
  // The search includes both quotes, so the value must be exactly the letter and one replacement
  // character.
  EXPECT_NE(query->find("\"a\uFFFD\""), std::string::npos) << *query;
}

// The filter is written out again, so the expected text shows what survived decoding. The path of
// an error is empty when the root itself is of the wrong kind, as with a list.
std::string decode(const char* text) {
  auto wrapper = platform::decodeJsonText<FilterCodingWrapper>(text);
  if (!wrapper) return "error at '" + wrapper.error().path + "'";
  return wrapper.value().wrapped ? *wrapper.value().wrapped->queryValue() : "<empty>";
}

TEST(FilterTest, DecodingThroughTheWrapper) {
  struct Row {
    const char* text;
    const char* expected;
  };
  // An unknown type is no error: alone it leaves the wrapper empty, and inside filters the entry
  // is dropped, so three entries become two. A known type with a missing or wrong field refuses
  // the whole text, even from a nested filter, whose path is then filters[0].fieldName. Likewise
  // an unknown operation such as XOR is read as unknown, but a missing one is an error.
  const Row rows[] = {
      {R"({"type":"string","fieldName":"f","value":"v","extra":1})",
       R"({"type":"string","fieldName":"f","value":"v"})"},
      {R"({"type":"string","fieldName":"f"})", "error at 'value'"},
      {R"({"fieldName":"f","value":"v"})", "error at 'type'"},
      {R"({"type":"regex"})", "<empty>"},
      {R"({"type":null})", "<empty>"},
      {R"({"type":"stringEnum","fieldName":"f","values":"a"})", "error at 'values'"},
      {R"({"type":"alwaysFalse"})", R"({"type":"alwaysFalse"})"},
      {R"({"type":"logOp","operation":"XOR","filters":[]})", R"({"type":"logOp","operation":"unknown","filters":[]})"},
      {R"({"type":"logOp","operation":"AND","filters":[{"type":"string","fieldName":"a","value":"1"},{"type":"regex"},)"
       R"({"type":"alwaysFalse"}]})",
       R"({"type":"logOp","operation":"AND","filters":[{"type":"string","fieldName":"a","value":"1"},{"type":"alwaysFalse"}]})"},
      {R"({"type":"logOp","operation":"AND","filters":[{"type":"string"}]})", "error at 'filters[0].fieldName'"},
      {R"({"type":"logOp","filters":[]})", "error at 'operation'"},
      {R"({"type":"logOp","operation":"OR"})", "error at 'filters'"},
      {R"(["type"])", "error at ''"},
  };
  for (const auto& row : rows) EXPECT_EQ(decode(row.text), row.expected) << row.text;
}

TEST(FilterTest, FilterTypeTexts) {
  // The word unknown is a raw value of its own, while a text that matches no case, even by
  // capitals alone, gives nullopt.
  EXPECT_EQ(platform::enumFromRawValue<FilterType>("unknown"), FilterType::unknown);
  EXPECT_EQ(platform::enumFromRawValue<FilterType>("String"), std::nullopt);
  EXPECT_EQ(metatype(FilterType::unknown), nullptr);
  EXPECT_NE(metatype(FilterType::logOp), nullptr);
  EXPECT_EQ(platform::enumFromRawValue<Operation>("and"), std::nullopt);
}

}  // namespace
}  // namespace brenvoldkit

// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/JsonCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/JsonRoundTrips.h"
#include "platform/testing/LargeJson.h"

namespace platform {

// Provider and Protocol differ in the one thing the enumeration tests turn on: Provider's table
// names a catch-all case and Protocol's does not. An unknown text therefore decodes to a case of
// the first and is an error for the second.
enum class Provider { saml2, oidc, fallback };
enum class Protocol { webdav, smb };

// Both tables stand in the named namespace, ahead of the unnamed one: a template can only be
// specialised in a namespace that encloses it, and before the first use that would instantiate it.
template <>
struct RawEnumTable<Provider> {
  // The texts are matched exactly, upper and lower case included, so "oidc" is an unknown value
  // here although "OIDC" is a case.
  static constexpr std::array cases{
      std::pair{Provider::saml2, std::string_view{"SAML2"}},
      std::pair{Provider::oidc, std::string_view{"OIDC"}},
      std::pair{Provider::fallback, std::string_view{"fallback"}},
  };
  // The catch-all is also listed among the cases, which gives it a text of its own: it is written
  // as "fallback", whatever unknown text it was read from.
  static constexpr Provider fallback = Provider::fallback;
};

template <>
struct RawEnumTable<Protocol> {
  static constexpr std::array cases{
      std::pair{Protocol::webdav, std::string_view{"WEBDAV"}},
      std::pair{Protocol::smb, std::string_view{"SMB"}},
  };
};

namespace {

// Rows in these tests are often bare values such as 0 or true, which parseJson refuses unless
// fragments are allowed. A text that does not parse is recorded as a failure and comes back as a
// null tree. The caller goes on with that, because a function returning a value cannot use ASSERT.
Json parse(std::string_view text) {
  auto parsed = parseJson(text, {.allowFragments = true});
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? parsed.value() : Json();
}

// Codes itself by hand through the object reader and writer, whereas Listed below relies on a
// field list. It has no equality operator, so tests compare samples by their members or by their
// encoded form.
struct Sample {
  std::string name;
  std::optional<std::int64_t> count;
  std::optional<Clock::Wall> created;
  Provider provider = Provider::saml2;
  std::optional<Provider> preferred;

  // The chained calls fill the record in place, and finish turns the outcome into either the
  // record or an error. The reader puts the given path in front of the failing key: with path "s"
  // and no name in the object, the error is at "s.name".
  static DecodeResult<Sample> fromJson(const Json& json, const std::string& path) {
    Sample s;
    JsonObjectReader r(json, path);
    r.required("name", s.name).optional("count", s.count).optional("created", s.created);
    // A catch-all enumeration accepts whatever value is present, so the required provider fails
    // only when its key is missing, and null reads as the fallback. For the optional one, null
    // means absent instead.
    r.required("provider", s.provider).optional("preferred", s.preferred);
    return r.finish(std::move(s));
  }
  // Keys are written in the order of the set calls, and optionals without a value leave no key
  // behind. The writing test compares the exact text, so reordering these calls changes its
  // result.
  Json toJson() const {
    JsonObjectWriter w;
    w.set("name", name).set("count", count).set("created", created).set("provider", provider);
    w.set("preferred", preferred);
    return w.take();
  }
};

TEST(JsonCodingTest, Int64AcceptsOnlyWholeNumbersThatFit) {
  struct Row {
    const char* text;
    std::optional<std::int64_t> expected;
  };
  // What counts is the number's value, not its spelling: 1.0 and 1e3 are whole and pass, 1.5 is
  // not. The 64-bit limits themselves are accepted and 9223372036854775808, one past the maximum,
  // is refused rather than wrapped or rounded.
  const Row rows[] = {
      {"0", 0},
      {"-17", -17},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"1e30", std::nullopt},
      {"1.0", 1},
      {"1e3", 1000},
      {"1.5", std::nullopt},
      {"true", std::nullopt},
      {"\"5\"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& row : rows) {
    auto decoded = decodeJson<std::int64_t>(parse(row.text), "n");
    // This has to stop the test on a mismatch, because the branches below read the expected number
    // or the error, and only one of the two is there.
    ASSERT_EQ(decoded.ok(), row.expected.has_value()) << row.text;
    if (decoded) {
      EXPECT_EQ(decoded.value(), *row.expected) << row.text;
    } else {
      EXPECT_EQ(decoded.error().path, "n");
    }
  }
}

// No kind is converted into another: 1 is not a bool, "true" in quotes is not one either, and null
// is not an empty string. The one widening accepted is a whole number read as a double.
TEST(JsonCodingTest, ScalarTypesAreStrict) {
  EXPECT_FALSE(decodeJson<bool>(parse("1")).ok());
  EXPECT_FALSE(decodeJson<bool>(parse("\"true\"")).ok());
  EXPECT_TRUE(decodeJson<bool>(parse("false")).ok());
  EXPECT_FALSE(decodeJson<double>(parse("true")).ok());
  EXPECT_DOUBLE_EQ(decodeJson<double>(parse("3")).value(), 3.0);
  EXPECT_FALSE(decodeJson<std::string>(parse("3")).ok());
  EXPECT_FALSE(decodeJson<std::string>(parse("null")).ok());
  // An int has its own, narrower range: 2147483648 is 2^31, one past the largest 32-bit value,
  // while -2147483648 is exactly the smallest and still fits.
  EXPECT_FALSE(decodeJson<int>(parse("2147483648")).ok());
  EXPECT_EQ(decodeJson<int>(parse("-2147483648")).value(), INT32_MIN);
}

TEST(JsonCodingTest, DatesAreSecondsSinceTheReferenceDate) {
  using namespace std::chrono;
  auto date = decodeJson<Clock::Wall>(parse("86400.5"));
  ASSERT_TRUE(date.ok());
  // The wall clock counts from 1970 and the coded number from the start of 2001 UTC, 978307200
  // seconds later. So 86400.5 is one day and half a second past that: 978307200 + 86400 seconds
  // and 500 milliseconds.
  EXPECT_EQ(date.value(), Clock::Wall{seconds{978307200 + 86400} + milliseconds{500}});
  EXPECT_FALSE(decodeJson<Clock::Wall>(parse("\"2001-01-02T00:00:00Z\"")).ok());
  EXPECT_EQ(encodeJson(Clock::Wall{seconds{978307200 - 60}}), Json(-60.0));
  // A number beyond what a time point can hold is clamped to its end instead of failing, so this
  // decoding loses the original number. Date, tested further down, keeps it.
  EXPECT_EQ(decodeJson<Clock::Wall>(parse("1e300")).value(), Clock::Wall::max());
}

/// A record coded from its field list alone; `Shared` travels as a shared object.
struct Listed {
  std::string name;
  std::optional<Date> seen;
  std::vector<Provider> providers;
  // A record may hold a list of its own type because std::vector accepts an element type that is
  // still incomplete at this point.
  std::optional<std::vector<Listed>> children;

  // Self is deduced with or without const, so the same list can serve a reading that fills the
  // members and a writing that only looks at them. The order of the calls is the order of the keys
  // in the written text.
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("seen", r.seen);
    f("providers", r.providers);
    f("children", r.children);
  }
  friend bool operator==(const Listed&, const Listed&) = default;
};

// Deleting the copy constructor also keeps the compiler from declaring a move constructor, so a
// value can only be handled where it was made, here behind a shared pointer. The default
// constructor has to be declared because any other declared constructor suppresses it.
struct Shared {
  Shared() = default;
  Shared(const Shared&) = delete;
  std::optional<std::string> note = "initial";

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("note", r.note);
  }
};

TEST(JsonCodingTest, RecordsWithAFieldListCodeThemselves) {
  using testing::RoundTripRow;
  // A row that gives only an input must come back as the same text. A third column gives the text
  // expected instead, as where a null "seen" disappears and provider "x" returns as "fallback". A
  // null pointer there means the decoding must fail at the path that follows, and an empty path is
  // the record itself.
  testing::expectRoundTrips<Listed>({
      {"required only", R"({"name":"a","providers":[]})"},
      {"every field, nested", R"({"name":"a","seen":-0.25,"providers":["OIDC"],)"
                              R"("children":[{"name":"b","providers":["SAML2"],"children":[]}]})"},
      {"null optional is absent, unknown case falls back", R"({"name":"a","seen":null,"providers":["x"]})",
       R"({"name":"a","providers":["fallback"]})"},
      {"missing required key", R"({"providers":[]})", nullptr, "name"},
      {"null required key", R"({"name":null,"providers":[]})", nullptr, "name"},
      {"nested failure", R"({"name":"a","providers":[],"children":[{"name":"b","providers":[],"seen":"now"}]})",
       nullptr, "children[0].seen"},
      {"not an object", R"([])", nullptr, ""},
  });
  // Taking from the tree gives the same record.
  Json tree = Json::parse(R"({"name":"a","providers":[],"children":[{"name":"b","providers":[]}]})");
  // The const reading has to come first: decoding from the moved tree may take strings and lists
  // out of it, leaving nothing reliable to read again.
  auto fromConst = decodeJson<Listed>(tree);
  auto fromTaken = decodeJson<Listed>(std::move(tree));
  ASSERT_TRUE(fromConst.ok() && fromTaken.ok());
  EXPECT_EQ(fromConst.value(), fromTaken.value());

  // A record that cannot move travels by shared pointer: decoding replaces the initial values.
  auto shared = decodeJson<std::shared_ptr<Shared>>(Json::object());
  ASSERT_TRUE(shared.ok());
  // The object was empty, so the note must end up absent. Had decoding merely skipped the missing
  // key, "initial" would still be there.
  EXPECT_EQ(shared.value()->note, std::nullopt);
  EXPECT_FALSE(decodeJson<std::shared_ptr<Shared>>(Json(nullptr)).ok());
  EXPECT_EQ(encodeJson(std::make_shared<Shared>()), Json::parse(R"({"note":"initial"})"));
  // A null pointer is written as null, yet null is refused when reading a shared record, so this
  // one value does not survive a round trip.
  EXPECT_EQ(encodeJson(std::shared_ptr<Shared>()), Json(nullptr));
}

TEST(JsonCodingTest, DatesOfAnySizeAreKeptExactly) {
  using namespace std::chrono;
  struct Row {
    const char* text;
    double seconds;
    Clock::Wall wall;  // clamped where the number is beyond a time point
  };
  // A time point counting 64-bit nanoseconds reaches about 9.2e9 seconds either side of 1970, so
  // 1e11 and 1.7e12 lie outside it and their wall time is the clock's minimum or maximum. The Date
  // itself must still equal the number in the text and be written back as that number.
  const Row rows[] = {
      {"0", 0, Clock::Wall{seconds{978307200}}},
      {"86400.5", 86400.5, Clock::Wall{seconds{978307200 + 86400} + milliseconds{500}}},
      {"1700000000000", 1.7e12, Clock::Wall::max()},
      {"-1700000000000", -1.7e12, Clock::Wall::min()},
      {"1e300", 1e300, Clock::Wall::max()},
      {"-1e11", -1e11, Clock::Wall::min()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    auto date = decodeJson<Date>(parse(row.text));
    ASSERT_TRUE(date.ok()) << date.error().description();
    EXPECT_EQ(date.value(), Date{row.seconds});
    EXPECT_EQ(encodeJson(date.value()), Json(row.seconds));
    EXPECT_EQ(date.value().wall(), row.wall);
  }
  for (const char* bad : {"\"2001-01-02T00:00:00Z\"", "true", "null", "[0]"}) {
    EXPECT_FALSE(decodeJson<Date>(parse(bad)).ok()) << bad;
  }
  // Every wall time point is a date; whole seconds and binary fractions come over exactly.
  EXPECT_EQ(Date(Clock::Wall{seconds{978307200} + seconds{1700000000}}), Date{1.7e9});
  // A quarter of a second before the reference date is -0.25, which a double holds exactly, so
  // plain equality is right here.
  EXPECT_EQ(Date(Clock::Wall{milliseconds{978307200000 - 250}}), Date{-0.25});
  EXPECT_EQ(Date(Clock::Wall::max()).wall(), Clock::Wall::max());
  EXPECT_LT(Date{1.7e12}, Date{1.8e12});
}

TEST(JsonCodingTest, IntegerKeyedMapsNeedDecimalKeys) {
  using Errors = std::map<std::int64_t, std::optional<std::string>>;
  // A sign is part of a decimal key: "-1" and "+7" are read as -1 and 7. The null value is kept as
  // an entry without text, not dropped.
  auto ok = decodeJson<Errors>(parse(R"({"3222":"outside","-1":null,"+7":"x"})"));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value().at(3222), "outside");
  EXPECT_EQ(ok.value().at(-1), std::nullopt);
  EXPECT_EQ(ok.value().at(7), "x");

  // Each text fails for a different reason: no digits, an empty key, a leading space, a fraction,
  // a key one past the 64-bit maximum, and last a good key whose value is not text.
  for (const char* bad : {R"({"abc":"x"})", R"({"":"x"})", R"({" 1":"x"})", R"({"1.0":"x"})",
                          R"({"9223372036854775808":"x"})", R"({"1":5})"}) {
    auto decoded = decodeJson<Errors>(parse(bad), "errors");
    EXPECT_FALSE(decoded.ok()) << bad;
  }
  // The map is ordered by number, so 1 is written before 3222 whatever order they were given in.
  // An entry without text is written as null, whereas a record's absent optional is left out.
  EXPECT_EQ(writeJson(encodeJson(Errors{{3222, "t"}, {1, std::nullopt}})), R"({"1":null,"3222":"t"})");
}

TEST(JsonCodingTest, FallbackEnumDecodesEveryUnknownValueAsItsCatchAll) {
  struct Row {
    const char* text;
    Provider expected;
  };
  const Row rows[] = {
      {"\"OIDC\"", Provider::oidc}, {"\"oidc\"", Provider::fallback}, {"\"\"", Provider::fallback},
      {"null", Provider::fallback}, {"3", Provider::fallback},        {"[\"OIDC\"]", Provider::fallback},
  };
  for (const auto& row : rows) {
    auto decoded = decodeJson<Provider>(parse(row.text));
    ASSERT_TRUE(decoded.ok()) << row.text;
    EXPECT_EQ(decoded.value(), row.expected) << row.text;
  }
  auto list = decodeJson<std::vector<Provider>>(parse(R"(["SAML2", null, "LDAP"])"));
  ASSERT_TRUE(list.ok());
  // Null and unknown elements keep their places as the catch-all, so the list has as many entries
  // as the text.
  EXPECT_EQ(list.value(), (std::vector{Provider::saml2, Provider::fallback, Provider::fallback}));
  EXPECT_EQ(encodeJson(Provider::fallback), Json("fallback"));
  EXPECT_EQ(valueOrFallback<Provider>(std::nullopt), Provider::fallback);
}

TEST(JsonCodingTest, EnumWithoutCatchAllFailsOnUnknownValues) {
  EXPECT_EQ(decodeJson<Protocol>(parse("\"SMB\"")).value(), Protocol::smb);
  EXPECT_FALSE(decodeJson<Protocol>(parse("\"NFS\"")).ok());
  EXPECT_FALSE(decodeJson<Protocol>(parse("null")).ok());
  EXPECT_EQ(enumFromRawValue<Protocol>("smb"), std::nullopt);
  EXPECT_EQ(rawValue(Protocol::webdav), "WEBDAV");
}

TEST(JsonCodingTest, RecordFieldsRequiredAndOptional) {
  struct Row {
    const char* text;
    bool ok;
    const char* errorPath;
  };
  // The second row passes with null in every field but the name, and with a key "x" the record
  // does not know, which is ignored. The last row is not an object at all, so its error names the
  // record's own path "s" and no field.
  const Row rows[] = {
      {R"({"name":"a","provider":"OIDC"})", true, ""},
      {R"({"name":"a","provider":null,"count":null,"created":null,"preferred":null,"x":[1]})", true, ""},
      {R"({"provider":"OIDC"})", false, "s.name"},
      {R"({"name":"a"})", false, "s.provider"},
      {R"({"name":"a","provider":"OIDC","count":1.5})", false, "s.count"},
      {R"({"name":null,"provider":"OIDC"})", false, "s.name"},
      {R"(["name"])", false, "s"},
  };
  for (const auto& row : rows) {
    auto decoded = decodeJson<Sample>(parse(row.text), "s");
    ASSERT_EQ(decoded.ok(), row.ok) << row.text;
    if (!row.ok) {
      EXPECT_EQ(decoded.error().path, row.errorPath) << row.text;
    }
  }
  // Optional enumeration: absent or null stays absent; a present unknown text is the catch-all.
  auto nulls = decodeJson<Sample>(parse(R"({"name":"a","provider":null,"preferred":null})"));
  EXPECT_EQ(nulls.value().provider, Provider::fallback);
  EXPECT_EQ(nulls.value().preferred, std::nullopt);
  auto unknown = decodeJson<Sample>(parse(R"({"name":"a","provider":"OIDC","preferred":"x"})"));
  EXPECT_EQ(unknown.value().preferred, Provider::fallback);
}

TEST(JsonCodingTest, NestedErrorsNameTheFailingField) {
  // The first element is good, and the second's provider "x" is no error because of the catch-all,
  // so the count given as text is what fails. No path was passed in, so the error's path starts
  // with the element's index, counted from zero.
  auto decoded = decodeJsonText<std::vector<Sample>>(
      R"([{"name":"a","provider":"OIDC"},{"name":"b","provider":"x","count":"7"}])");
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().path, "[1].count");
  EXPECT_EQ(decoded.error().description(), "[1].count: expected a whole number that fits in 64 bits, found text");
}

// The parser's errors are logged: they quote no part of the text, a number out of range neither.
TEST(JsonCodingTest, ParseErrorsQuoteNoneOfTheText) {
  // A digit followed by 400 sevens, with an exponent on top, is far beyond a double. The run of
  // sevens makes any quoted piece of it easy to find in the message.
  const std::string longNumber = "9" + std::string(400, '7');
  for (const std::string& text :
       {std::string(R"({"n":1e309})"), R"({"n":)" + longNumber + "e9999}", std::string(R"({"secret":tru})")}) {
    SCOPED_TRACE(text);
    const auto parsed = parseJson(text);
    ASSERT_FALSE(parsed);
    const std::string message = parsed.error().description();
    EXPECT_FALSE(message.empty());
    // Every fragment is sought in every message, so an error that merely used the word "true"
    // would fail here as well.
    for (const char* quoted : {"1e309", "7777", "tru"}) EXPECT_EQ(message.find(quoted), std::string::npos) << message;
  }
}

/// A record that also decodes from a tree it may take from, as envelopes around long lists do.
struct Listing {
  std::optional<std::vector<Sample>> items;
  std::optional<std::string> note;
  std::optional<Json> extra;

  static DecodeResult<Listing> fromJson(const Json& json, const std::string& path) {
    return read(JsonObjectReader(json, path));
  }
  static DecodeResult<Listing> fromJson(Json&& json, const std::string& path) {
    return read(JsonObjectReader(std::move(json), path));
  }
  // Both overloads end here, so the copying and the taking road share one field list and differ
  // only in whether the reader was given a tree it may move from.
  static DecodeResult<Listing> read(JsonObjectReader&& r) {
    Listing l;
    r.optional("items", l.items).optional("note", l.note).optional("extra", l.extra);
    return r.finish(std::move(l));
  }
};

TEST(JsonCodingTest, DecodingFromATakenTreeGivesTheSameValuesAndErrors) {
  for (
      std::string_view text : {
          R"({"items":[{"name":"a","provider":"OIDC","count":2},{"name":"b","provider":"SAML2"}],"note":"n","extra":{"k":[1]}})",
          R"({"items":null,"note":"n"})",
          R"({"items":[{"name":"a","provider":"OIDC"},{"name":"b","provider":"x"}]})",
          R"({"items":[{"name":"a","provider":"OIDC"}],"note":7})",
          R"({"items":{"name":"a"}})",
          R"([1])",
      }) {
    SCOPED_TRACE(text);
    const Json tree = parse(text);
    auto fromConst = decodeJson<Listing>(tree, "top");
    // The taken road gets a copy because the loop's tree is const and could not be moved from; a
    // move of it would quietly select the const overload.
    Json taken = tree;
    auto fromTaken = decodeJson<Listing>(std::move(taken), "top");
    ASSERT_EQ(fromConst.ok(), fromTaken.ok());
    if (!fromConst.ok()) {
      EXPECT_EQ(fromConst.error(), fromTaken.error());
      continue;
    }
    EXPECT_EQ(encodeJson(fromConst.value().items), encodeJson(fromTaken.value().items));
    EXPECT_EQ(fromConst.value().note, fromTaken.value().note);
    EXPECT_EQ(fromConst.value().extra, fromTaken.value().extra);
  }
}

TEST(JsonCodingTest, DecodingFromATakenTreeReleasesEachListElement) {
  Json tree = parse(R"({"items":[{"name":"a","provider":"OIDC"},{"name":"b","provider":"SAML2"}],"extra":{"k":1}})");
  auto decoded = decodeJson<Listing>(std::move(tree));
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded.value().items->size(), 2U);
  EXPECT_EQ(decoded.value().items->at(1).name, "b");
  // The list keeps its two places but both are now null: each element's content was given up when
  // it was decoded, not merely when the whole tree goes away.
  EXPECT_EQ(tree["items"], Json::parse("[null,null]"));  // NOLINT(bugprone-use-after-move): left as decoded
  EXPECT_EQ(decoded.value().extra, Json::parse(R"({"k":1})"));
}

TEST(JsonCodingTest, WritingLeavesAbsentOptionalsOutAndKeepsOrder) {
  // The members are set by position: name, count, created, provider, preferred. The time is 1500
  // milliseconds past the reference date, hence 1.5 in the text.
  Sample s{"n", std::nullopt, Clock::Wall{std::chrono::milliseconds{978307201500}}, Provider::oidc, std::nullopt};
  EXPECT_EQ(writeJson(s.toJson()), R"({"name":"n","created":1.5,"provider":"OIDC"})");

  JsonObjectWriter w;
  w.setOrNull("z", std::optional<std::string>{}).setOrNull("a", std::optional<std::string>{"x"});
  EXPECT_EQ(writeJson(w.json()), R"({"z":null,"a":"x"})");
}

TEST(JsonCodingTest, ParsingOptions) {
  EXPECT_FALSE(parseJson("3").ok());
  EXPECT_TRUE(parseJson("3", {.allowFragments = true}).ok());
  EXPECT_FALSE(parseJson("\"x\"").ok());
  EXPECT_FALSE(parseJson("").ok());
  EXPECT_FALSE(parseJson("{} x").ok());
  EXPECT_FALSE(parseJson("{\"a\":1,}").ok());
  EXPECT_FALSE(parseJson("{\"a\":\"\xff\"}").ok());  // not UTF-8
  // Trailing bytes of any kind, a NUL byte among them, make the text malformed.
  using namespace std::string_literals;
  // The s suffix makes strings that keep their length; a plain literal converted to a string would
  // end at the first NUL and hide the very bytes under test.
  for (const std::string& text : {"123\0"s, "123\0garbage"s, "{}\0"s, "[1]\0]"s, "\0"s, "{\"a\":\"x\0\"}"s, "123 4"s}) {
    EXPECT_FALSE(parseJson(text, {.allowFragments = true}).ok()) << ::testing::PrintToString(text);
  }

  // The limit is inclusive: 32 nested arrays are accepted under it and 33 are refused.
  std::string deep32 = std::string(32, '[') + std::string(32, ']');
  std::string deep33 = std::string(33, '[') + std::string(33, ']');
  EXPECT_TRUE(parseJson(deep32, {.maxDepth = kLegacyJsonMaxDepth}).ok());
  EXPECT_FALSE(parseJson(deep33, {.maxDepth = kLegacyJsonMaxDepth}).ok());
  // Brackets inside strings do not count.
  EXPECT_TRUE(parseJson("[\"" + std::string(40, '[') + "\"]", {.maxDepth = 2}).ok());
  // Very deep input is refused without parsing it.
  EXPECT_FALSE(parseJson(std::string(100000, '[')).ok());
}

// Both roads of the parse: the fast one (which `parseJson` takes first) and the library's parser.
std::vector<Json> parsedOnBothRoads(const std::string& text) {
  std::vector<Json> trees;
  // Each result is taken by value so that its tree can be moved out. A road that fails adds a test
  // failure and no tree, so callers loop over what is there instead of indexing. The message shows
  // only the first 80 characters, since some texts are megabytes long.
  for (auto parsed : {parseJson(text), parseJsonTree(text)}) {
    EXPECT_TRUE(parsed.ok()) << text.substr(0, 80);
    if (parsed) trees.push_back(std::move(parsed).value());
  }
  return trees;
}

TEST(JsonCodingTest, ARepeatedKeyKeepsItsFirstPlaceAndItsLastValue) {
  // Past a dozen members an object's keys are sorted to find the repeated ones.
  std::string many;
  std::string manyResolved;
  for (int at = 0; at < 20; ++at) {
    const std::string member = "\"k" + std::to_string(at) + "\":" + std::to_string(at);
    many += (at > 0 ? "," : "") + member;
    // Builds the expected result next to the input: k0 and k5 stay in their original places but
    // already carry the values that the repeats appended below give them, "last" and null.
    manyResolved += (at > 0 ? "," : "") + (at == 0 ? "\"k0\":\"last\"" : at == 5 ? "\"k5\":null" : member);
  }
  struct Case {
    std::string text;
    std::string tree;
  } cases[] = {
      {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      {R"({"a":1,"a":2,"a":3,"b":4,"b":5})", R"({"a":3,"b":5})"},
      {R"({"":1,"x":2,"":3})", R"({"":3,"x":2})"},
      {R"({"a":{"x":1,"x":[2]},"b":3,"a":{"y":1,"y":2}})", R"({"a":{"y":2},"b":3})"},
      {R"([{"k":1,"k":2},{"k":3}])", R"([{"k":2},{"k":3}])"},
      {"{" + many + R"(,"k5":null,"k0":"x","k0":"last"})", "{" + manyResolved + "}"},
      {"{" + many + "}", "{" + many + "}"},
  };
  for (const auto& c : cases) {
    // Comparing the dumped text checks the order of the keys along with their values. In the case
    // with nested objects, the later "a" replaces the earlier one whole; the two are not merged.
    for (const auto& tree : parsedOnBothRoads(c.text)) EXPECT_EQ(tree.dump(), c.tree) << c.text;
  }
}

TEST(JsonCodingTest, BothRoadsGiveTheSameKindsOfValues) {
  // Whole numbers from 0 up are unsigned, as the library's parser reads them.
  const std::string text =
      R"({"u":5,"n":-5,"big":18446744073709551615,"f":1.5,"e":1e2,"t":true,"z":null,"s":"\u00e9\"\n","l":[0,{}]})";
  for (const auto& tree : parsedOnBothRoads(text)) {
    EXPECT_TRUE(tree["u"].is_number_unsigned());
    EXPECT_TRUE(tree["n"].is_number_integer() && !tree["n"].is_number_unsigned());
    // This is 2^64 - 1, which fits only an unsigned 64-bit integer; a road that read it as signed
    // or as a double would lose it.
    EXPECT_EQ(tree["big"].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_TRUE(tree["e"].is_number_float());
    EXPECT_TRUE(tree["l"][0].is_number_unsigned());
    EXPECT_EQ(tree["s"], "\xC3\xA9\"\n");
    EXPECT_EQ(tree.dump(), R"({"u":5,"n":-5,"big":18446744073709551615,"f":1.5,"e":100.0,"t":true,"z":null,)"
                           R"("s":"é\"\n","l":[0,{}]})");
  }
}

TEST(JsonCodingTest, LargeAnswersParseWholeOnBothRoads) {
  // Objects of many keys, the first of them repeated at the end: a million on the fast road, a
  // hundred thousand on the library's parser (which is slow under the sanitizers).
  const auto expectKeys = [](const Json& object, std::size_t count) {
    // The appended repeat of k0 must not add a member, so the size is the number of distinct keys.
    // The checks at both ends then show that k0 took the new value in first place and that the
    // last generated key is still last.
    ASSERT_EQ(object.size(), count);
    EXPECT_EQ(object.begin().key(), "k0");
    EXPECT_EQ(object.begin().value(), "again");
    EXPECT_EQ(std::prev(object.end()).key(), "k" + std::to_string(count - 1));
    EXPECT_EQ(std::prev(object.end()).value(), count - 1);
  };
  auto fast = parseJson(testing::jsonObjectOfKeys(1'000'000, R"(,"k0":"again")"));
  ASSERT_TRUE(fast);
  expectKeys(fast.value(), 1'000'000);
  auto slow = parseJsonTree(testing::jsonObjectOfKeys(100'000, R"(,"k0":"again")"));
  ASSERT_TRUE(slow);
  expectKeys(slow.value(), 100'000);
  // Long strings, escapes in them.
  const std::string longText(4 << 20, 'x');
  for (const auto& object : parsedOnBothRoads(R"({"a":")" + longText + R"(\n","b":")" + longText + R"("})")) {
    EXPECT_EQ(object["a"], longText + "\n");
    EXPECT_EQ(object["b"], longText);
  }
}

// A tree that would take more than its text allows (JsonView.h's recordBudget) is refused as too
// large on both roads, and cut short where it passes that: an answer of a message and a long list of
// empty lists (some fifteen bytes of tree per byte of text), whole, and broken at its end so that
// only the library's parser reads it. The same shape with a short list is read.
TEST(JsonCodingTest, ATreeThatWouldTakeMoreThanItsTextAllowsIsRefused) {
  const std::string frame = R"({"message":"Logged out","zz":@})";
  const auto few = parseJson(testing::withListOf(frame, "[]", 100));
  ASSERT_TRUE(few) << few.error().description();
  EXPECT_EQ(few.value()["zz"].size(), 100u);

  const std::string text = testing::withListOf(frame, "[]", 700'000);
  // Dropping the closing brace makes the text malformed only at its very end. The refusal must
  // still be for size, so the budget has to run out before the parser gets as far as the missing
  // brace.
  const std::string broken = text.substr(0, text.size() - 1);
  const struct {
    const char* road;
    std::function<DecodeResult<Json>()> parse;
  } roads[] = {
      {"parseJson", [&] { return parseJson(text); }},
      {"parseJsonTree", [&] { return parseJsonTree(text); }},
      {"parseJson of a broken text", [&] { return parseJson(broken); }},
  };
  const auto budget = static_cast<std::int64_t>(json_detail::recordBudget(text.size()));
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    const auto verdict = AnswerMeter::measure(SIZE_MAX, [&](const AnswerMeter&) {
      const auto parsed = road.parse();
      // A failed ASSERT leaves only this lambda, so the comparison of the peak with the budget
      // still runs for that road.
      ASSERT_FALSE(parsed);
      EXPECT_TRUE(parsed.error().tooLarge) << parsed.error().description();
    });
    // At most the budget and the last step a growing list took past it.
    EXPECT_LE(verdict.peak, 2 * budget);
  }
}

TEST(JsonCodingTest, WritingCompactPrettyAndFragments) {
  Json object = {{"b", 1}, {"a", Json::array({true, nullptr})}};
  EXPECT_EQ(writeJson(object), R"({"b":1,"a":[true,null]})");
  EXPECT_EQ(writeJson(object, {.pretty = true}), "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null\n  ]\n}");
  EXPECT_EQ(writeJson(Json(5)), std::nullopt);
  EXPECT_EQ(writeJson(Json(5), {.allowFragments = true}), "5");
  // JSON has no form for NaN or infinity. The library's own dump would write null in its place,
  // whereas writeJson gives no text at all.
  EXPECT_EQ(writeJson(Json{{"x", std::nan("")}}), std::nullopt);
  EXPECT_FALSE(isValidJson(Json{{"x", std::numeric_limits<double>::infinity()}}));
}

TEST(JsonCodingTest, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"ok \xC3\xA9", "ok \xC3\xA9"},
      {"\xff", r},
      {"ab\xC3", "ab" + r},                 // cut off at the end
      {"\xC3(", r + "("},                   // a lead byte without its continuation
      {"\xE0\x80x", r + r + "x"},           // an overlong form: each byte is replaced
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\xF0\x9F\x98", r},                  // three of four bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(writeJson(Json{{"x", c.text}}), "{\"x\":\"" + c.written + "\"}") << ::testing::PrintToString(c.text);
    // Keys too, and pretty text the same way.
    EXPECT_EQ(writeJson(Json{{c.text, 1}}, {.pretty = true}), "{\n  \"" + c.written + "\": 1\n}")
        << ::testing::PrintToString(c.text);
  }
  EXPECT_EQ(writeJson(Json("user\xff"), {.allowFragments = true}), "\"user" + r + "\"");
  // What is written reads back as valid UTF-8.
  auto text = writeJson(Json{{"name", "\xC0\xAF\xfe"}});
  ASSERT_TRUE(text);
  EXPECT_TRUE(parseJson(*text).ok());
}

}  // namespace
}  // namespace platform

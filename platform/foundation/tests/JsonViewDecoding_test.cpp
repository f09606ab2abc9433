// SPDX-License-Identifier: Apache-2.0
// Reading records straight from the text must give what reading them from the tree gives: the same
// values, or else a refusal, after which the tree's road gives the same error as before.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/SanitizerHeap.h"
#include "platform/testing/HeapPeak.h"
#include "platform/testing/LargeJson.h"

namespace platform {

enum class ViewKind { app, book, other };
enum class ViewStrictKind { one, two };

template <>
struct RawEnumTable<ViewKind> {
  static constexpr std::array cases{std::pair{ViewKind::app, std::string_view{"APP"}},
                                    std::pair{ViewKind::book, std::string_view{"BOOK"}},
                                    std::pair{ViewKind::other, std::string_view{"OTHER"}}};
  static constexpr ViewKind fallback = ViewKind::other;
};
template <>
struct RawEnumTable<ViewStrictKind> {
  static constexpr std::array cases{std::pair{ViewStrictKind::one, std::string_view{"ONE"}},
                                    std::pair{ViewStrictKind::two, std::string_view{"TWO"}}};
};

namespace {

// Reads itself from a tree: the view hands it its value's tree.
struct ViewOwnCoding {
  std::string text;
  static DecodeResult<ViewOwnCoding> fromJson(const Json& json, const std::string& path) {
    ViewOwnCoding out;
    JsonObjectReader in(json, path);
    in.required("t", out.text);
    return in.finish(std::move(out));
  }
  Json toJson() const { return JsonObjectWriter().set("t", text).take(); }
};

struct ViewIcon {
  std::string link;
  std::optional<std::int64_t> size;
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("link", r.link);
    f("size", r.size);
  }
};

struct ViewRecord {
  std::string uuid;
  std::int64_t code = 0;
  std::optional<int> small;
  std::optional<double> ratio;
  std::optional<bool> flag = true;  // a default the reading must not keep when the key is absent
  ViewKind kind = ViewKind::app;
  std::optional<ViewStrictKind> strict;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::map<std::string, std::string>> names;
  std::optional<std::map<std::int64_t, std::optional<std::string>>> errors;
  std::optional<ViewIcon> icon;
  std::optional<std::vector<std::shared_ptr<ViewIcon>>> shots;
  std::optional<Date> created;
  std::optional<Json> extra;
  std::optional<ViewOwnCoding> own;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("code", r.code);
    f("small", r.small);
    f("ratio", r.ratio);
    f("flag", r.flag);
    f("kind", r.kind);
    f("strict", r.strict);
    f("tags", r.tags);
    f("names", r.names);
    f("errors", r.errors);
    f("icon", r.icon);
    f("shots", r.shots);
    f("created", r.created);
    f("extra", r.extra);
    f("own", r.own);
  }
};

using Records = std::vector<ViewRecord>;

// Lists one key for two fields: the tree's reader decides what each gets.
struct ViewKeyTwice {
  std::optional<std::string> first;
  std::string second;
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("k", r.first);
    f("k", r.second);
  }
};

/// The tree's road, as decoding was before.
template <class T>
DecodeResult<T> throughTree(std::string_view text, JsonParseOptions options = {}) {
  auto parsed = parseJson(text, options);
  if (!parsed) return parsed.error();
  return decodeJson<T>(std::move(parsed).value());
}

/// Whether the view's road took the text by itself (without falling back to the tree).
template <class T>
bool viewTakes(std::string_view text, JsonParseOptions options = {}) {
  bool taken = false;
  (void)withJsonView(text, options, [&](const JsonView& root) {
    T value{};
    taken = json_detail::readView(root, value);
  });
  return taken;
}

template <class T>
std::string outcome(const DecodeResult<T>& result) {
  if (!result) return "error " + result.error().description();
  return "value " + writeJson(encodeJson(result.value()), {.allowFragments = true}).value_or("<unwritable>");
}

struct Case {
  const char* text;
  bool viewTakesIt;  // false: the view refuses and the tree decides (value or error)
};

}  // namespace

TEST(JsonViewDecodingTest, GivesTheTreesValueOrLeavesTheTextToIt) {
  const Case cases[] = {
      // Everything present, in another order than the field list, with unknown keys between.
      {R"([{"code":7,"uuid":"u1","x":{"deep":[1,2,{"y":null}]},"small":-3,"ratio":1.25,"flag":false,
           "kind":"BOOK","strict":"TWO","tags":["a","b"],"names":{"de":"Ä","en":"A"},
           "errors":{"3222":null,"-1":"x"},"icon":{"link":"/r/1","size":20480},
           "shots":[{"link":"/s/1"}],"created":1700000000000000,"extra":{"k":[true,null]},"own":{"t":"z"}}])",
       true},
      // Absent and null optionals; the absent flag drops its default.
      {R"([{"uuid":"u2","code":0,"kind":"APP","tags":null,"icon":null}])", true},
      {R"([{"uuid":"","code":0,"kind":"APP","tags":[],"names":{}}])", true},
      // Whole numbers: 1.0 counts; INT64_MAX, INT64_MIN and 2^53+1 exact.
      {R"([{"uuid":"n","code":1.0,"kind":"APP"}])", true},
      {R"([{"uuid":"n","code":9223372036854775807,"kind":"APP"}])", true},
      {R"([{"uuid":"n","code":-9223372036854775808,"kind":"APP"}])", true},
      {R"([{"uuid":"n","code":9007199254740993,"kind":"APP"}])", true},
      {R"([{"uuid":"n","code":1e3,"kind":"APP","ratio":-0,"small":2147483647}])", true},
      // Catch-all enumeration: other text, null and numbers are its catch-all.
      {R"([{"uuid":"e","code":1,"kind":"MOVIE"},{"uuid":"e","code":1,"kind":null},{"uuid":"e","code":1,"kind":5}])",
       true},
      {"\xEF\xBB\xBF"
       R"([{"uuid":"bom","code":1,"kind":"APP"}])",
       true},
      // Escaped surrogates decode in pairs, as the tree decodes them; anything else is refused below.
      {R"([{"uuid":"\ud83d\ude00 \u00e9 \n \udbff\udfff","code":1,"kind":"APP"}])", true},
      // Failures: the view refuses, the tree names the field.
      {R"([{"uuid":"f","code":1.5,"kind":"APP"}])", false},
      {R"([{"uuid":"f","code":9223372036854775808,"kind":"APP"}])", false},
      {R"([{"uuid":"f","code":123456789012345678901234567890,"kind":"APP"}])", false},
      {R"([{"uuid":"f","code":true,"kind":"APP"}])", false},
      {R"([{"uuid":"f","code":1,"kind":"APP","ratio":true}])", false},
      {R"([{"uuid":"f","code":1,"kind":"APP","small":2147483648}])", false},
      {R"([{"uuid":"f","kind":"APP"}])", false},
      {R"([{"uuid":null,"code":1,"kind":"APP"}])", false},
      {R"([{"uuid":"f","code":1}])", false},
      {R"([{"uuid":"f","code":1,"kind":"APP","strict":"THREE"}])", false},
      {R"([{"uuid":"f","code":1,"kind":"APP","errors":{"x1":null}}])", false},
      {R"([{"uuid":"f","code":1,"kind":"APP","icon":{"size":1}}])", false},
      {R"([{"uuid":"f","code":1,"kind":"APP","shots":[null]}])", false},
      {R"([{"uuid":"f","code":1,"kind":"APP","own":{"t":1}}])", false},
      {R"([{"uuid":"f","code":1,"kind":"APP","created":"yesterday"}])", false},
      {R"([{"uuid":"f","code":1,"kind":"APP"},7])", false},
      // A repeated key is read again: its last value counts, as in the tree, whatever the earlier
      // values were; where the last one fails, both refuse.
      {R"([{"uuid":"a","uuid":"b","code":1,"kind":"APP"}])", true},
      {R"([{"uuid":"a","icon":{"link":"/1","size":1},"code":1,"kind":"APP","icon":{"link":"/2"}}])", true},
      {R"([{"uuid":"a","code":1.5,"code":2,"kind":"APP"}])", true},
      {R"([{"uuid":"a","code":18446744073709551616,"kind":"APP","code":3}])", true},
      {R"([{"uuid":"a","icon":{"size":1},"code":1,"kind":"APP","icon":{"link":"/2"}}])", true},
      {R"([{"uuid":"a","code":1,"kind":"APP","names":{"k":1,"k":"v"}}])", true},
      {R"([{"uuid":"a","code":2,"code":1.5,"kind":"APP"}])", false},
      {R"([{"uuid":"a","code":1,"kind":"APP","names":{"k":"v","k":1}}])", false},
      {R"([{"uuid":"a","code":1.5,"kind":"APP","code":2,"small":true,"small":1}])", true},
      // A map's keys in order, out of order and again: each key holds its last value.
      {R"([{"uuid":"o","code":1,"kind":"APP","names":{"a":"1","b":"2","c":"3","c":"4"}}])", true},
      {R"([{"uuid":"o","code":1,"kind":"APP","names":{"c":"1","a":"2","b":"3","d":"4","b":"5","a":"6","e":"7"}}])",
       true},
      {R"([{"uuid":"o","code":1,"kind":"APP","errors":{"1":"a","2":"b","10":"c","3":"d","2":"e","-5":"f"}}])", true},
      // Keys of a map that name one number: the tree holds each text where it came first, with its
      // last value, and the one of them that came first last holds.
      {R"([{"uuid":"m","code":1,"kind":"APP","errors":{"1":"a","01":"b","1":"c"}}])", true},
      {R"([{"uuid":"m","code":1,"kind":"APP","errors":{"01":"a","1":"b","+1":"c","1":"d","01":"e"}}])", true},
      {R"([{"uuid":"m","code":1,"kind":"APP","errors":{"01":7,"1":"b","01":"e"}}])", true},
      {R"([{"uuid":"m","code":1,"kind":"APP","errors":{"01":"a","1":"b","01":7}}])", false},
      // Not JSON, or JSON the tree's parser refuses.
      {R"([{"uuid":"x","code":1,"kind":"APP"}] x)", false},
      {R"([{"uuid":"x","code":1,"kind":"APP",}])", false},
      {R"([{"uuid":"x","code":01,"kind":"APP"}])", false},
      {R"([{"uuid":"x","code":1e400,"kind":"APP"}])", false},
      {R"([{"uuid":"\ud800","code":1,"kind":"APP"}])", false},
      {R"([{"uuid":"\udc00","code":1,"kind":"APP"}])", false},
      {R"([{"uuid":"\ud800\u0041","code":1,"kind":"APP"}])", false},
      {R"([{"uuid":"\ud800\ud800","code":1,"kind":"APP"}])", false},
      {R"([{"uuid":"\udc00\ud800","code":1,"kind":"APP"}])", false},
      {R"([{"uuid":"x","code":1,"kind":"APP","unknown":"\udfff"}])", false},
      {R"([{"uuid":"\xC3\x28","code":1,"kind":"APP"}])", false},
      {R"([{"uuid":"tab	in text","code":1,"kind":"APP"}])", false},
      {"", false},
      {"[]", true},
      {"{}", false},
  };
  for (const auto& c : cases) {
    const std::string_view text(c.text);
    SCOPED_TRACE(text);
    EXPECT_EQ(viewTakes<Records>(text), c.viewTakesIt);
    EXPECT_EQ(outcome(decodeJsonText<Records>(text)), outcome(throughTree<Records>(text)));
  }
}

TEST(JsonViewDecodingTest, EveryKindOfValueReadsAsTheTreeReadsIt) {
  // Values of every kind, nested and side by side, so that each is read where it lies and the walk
  // steps over it whole: numbers take two words, containers all their members.
  struct Text {
    const char* text;
    std::size_t members;  // as the text has them, repeats counted
  };
  const Text texts[] = {
      {R"([])", 0},
      {R"({})", 0},
      {R"([[],{},[[]],{"a":{}},"",0])", 6},
      {R"([1,-2,18446744073709551615,9223372036854775807,-9223372036854775808,1.5,-0.0,1e300,"after numbers"])", 9},
      {R"({"n":null,"t":true,"f":false,"s":"\"\\\/\b\f\n\r\t\u00e9\u20ac","u":"Bäume 😀","last":1})", 6},
      {R"([{"a":[1,{"b":[2,3,{"c":null}]},4],"d":{"e":{"f":[5.5,"six"]}}},[7],{"g":8}])", 3},
      // A repeated key keeps its place and takes the last value.
      {R"({"k":1,"other":[2],"k":{"x":3}})", 3},
  };
  for (const auto& [text, members] : texts) {
    SCOPED_TRACE(text);
    const Json tree = parseJson(text).value();
    bool read = false;
    EXPECT_TRUE(withJsonView(text, {}, [&](const JsonView& root) {
      EXPECT_EQ(root.toJson(), tree);
      EXPECT_EQ(root.size(), members);
      // Each member on its own, as a record's reading walks them.
      if (root.kind() == JsonView::Kind::array) {
        JsonElementCursor elements(root);
        JsonView element;
        std::size_t at = 0;
        while (elements.next(element)) EXPECT_EQ(element.toJson(), tree[at++]);
        EXPECT_EQ(at, tree.size());
      }
      read = true;
    }));
    EXPECT_TRUE(read);
  }
}

TEST(JsonViewDecodingTest, NulBytesDepthAndFragmentsAreRefusedAsTheTreeRefusesThem) {
  using namespace std::string_literals;
  for (const std::string& text : {R"(["a)"s + '\0' + R"(b"])", R"(["ab"])"s + '\0', "\0"s}) {
    EXPECT_FALSE(viewTakes<std::vector<std::string>>(text));
    EXPECT_EQ(outcome(decodeJsonText<std::vector<std::string>>(text)),
              outcome(throughTree<std::vector<std::string>>(text)));
  }

  // No text at all, not even a buffer.
  EXPECT_FALSE(viewTakes<std::vector<std::string>>(std::string_view{}));
  EXPECT_EQ(outcome(decodeJsonText<std::vector<std::string>>(std::string_view{})),
            outcome(throughTree<std::vector<std::string>>(std::string_view{})));

  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  for (std::size_t limit : {std::size_t{4}, kLegacyJsonMaxDepth, kDefaultJsonMaxDepth}) {
    for (std::size_t depth : {limit - 1, limit, limit + 1, limit + 2}) {
      SCOPED_TRACE(std::to_string(limit) + " / " + std::to_string(depth));
      const JsonParseOptions options{.maxDepth = limit};
      const auto text = nested(depth);
      EXPECT_EQ(outcome(decodeJsonText<Json>(text, options)), outcome(throughTree<Json>(text, options)));
      if (depth > limit) {
        EXPECT_FALSE(viewTakes<Json>(text, options));
      }
    }
  }

  for (const char* text : {"5", "\"text\"", "null", "true", "-0", "1.5e3"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(viewTakes<Json>(text));
    EXPECT_EQ(outcome(decodeJsonText<Json>(text)), outcome(throughTree<Json>(text)));
    const JsonParseOptions fragments{.allowFragments = true};
    EXPECT_TRUE(viewTakes<Json>(text, fragments));
    EXPECT_EQ(outcome(decodeJsonText<Json>(text, fragments)), outcome(throughTree<Json>(text, fragments)));
  }
}

TEST(JsonViewDecodingTest, AFieldListNamingAKeyTwiceTakesTheTreesRoad) {
  for (const char* text : {R"([{"k":"v"}])", R"([{}])"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(viewTakes<std::vector<ViewKeyTwice>>(text));
    const auto viaText = decodeJsonText<std::vector<ViewKeyTwice>>(text);
    const auto viaTree = throughTree<std::vector<ViewKeyTwice>>(text);
    ASSERT_EQ(viaText.ok(), viaTree.ok());
    if (viaText.ok()) {
      EXPECT_EQ(viaText.value()[0].first, viaTree.value()[0].first);
      EXPECT_EQ(viaText.value()[0].second, viaTree.value()[0].second);
    } else {
      EXPECT_EQ(viaText.error(), viaTree.error());
    }
  }
}

TEST(JsonViewDecodingTest, ANestedDecodingOnTheSameThreadTakesTheTreesRoad) {
  // A coding that decodes another text while the view is in use must not disturb the outer parse.
  std::optional<std::vector<std::string>> inner;
  bool outerTaken = withJsonView(R"(["outer"])", {}, [&](const JsonView& root) {
    inner = decodeJsonText<std::vector<std::string>>(R"(["inner"])").value();
    std::vector<std::string> outer;
    ASSERT_TRUE(json_detail::readView(root, outer));
    EXPECT_EQ(outer, std::vector<std::string>{"outer"});
  });
  EXPECT_TRUE(outerTaken);
  EXPECT_EQ(inner, std::vector<std::string>{"inner"});
}

TEST(JsonViewDecodingTest, ContainersAreWalkedPastWhetherTheirOwnWalkEndedThemOrNot) {
  // A cursor moves past an array or object that a cursor of its own walked to its end (from where
  // that walk ended), that it left unread (scanned: brackets and quotes inside strings are text),
  // or that a walk left half way. Views of containers stay readable after their cursor moved on.
  const std::string text =
      R"({"skipped":{"s":"]}\"[{\\","t":[[],{}]},"half":[{"a":1},{"b":"}"}],"whole":[{"x":[1,{"y":"]"}]},2],)"
      R"("tail":"\\","after":[3]})";
  const Json tree = parseJson(text).value();
  EXPECT_TRUE(withJsonView(text, {}, [&](const JsonView& root) {
    JsonMemberCursor members(root);
    std::string_view key;
    JsonView value;
    std::vector<std::string> keys;
    std::optional<JsonView> whole;
    while (members.next(key, value)) {
      keys.emplace_back(key);
      if (key == "half") {
        JsonElementCursor elements(value);
        JsonView first;
        ASSERT_TRUE(elements.next(first));
        EXPECT_EQ(first.toJson(), tree["half"][0]);
      } else if (key == "whole") {
        whole = value;
        EXPECT_EQ(value.toJson(), tree["whole"]);
      } else if (key == "after") {
        EXPECT_EQ(value.toJson(), tree["after"]);
      }
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"skipped", "half", "whole", "tail", "after"}));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 2u);
    EXPECT_EQ(whole->toJson(), tree["whole"]);
    EXPECT_EQ(root.size(), 5u);
    EXPECT_EQ(root.toJson(), tree);
  }));
}

TEST(JsonViewDecodingTest, LongListsAndTheMembersBehindThemReadRight) {
  // Lists of records as members of an object: what is read after each list (the key it is the
  // value of, the members behind it) still reads right.
  constexpr int kCount = 25000;
  const std::vector<std::string> keys{"first", "second", "third"};
  std::string text = "{";
  for (const auto& key : keys) {
    text += '"' + key + "\":[";
    for (int i = 0; i < kCount; ++i) {
      if (i) text += ',';
      text += R"({"link":"/icons/)" + key + std::to_string(i) + R"(","size":)" + std::to_string(i) + "}";
    }
    text += "],";
  }
  text += R"("last":[]})";
  bool read = false;
  EXPECT_TRUE(withJsonView(text, {}, [&](const JsonView& root) {
    std::map<std::string, std::vector<ViewIcon>> lists;
    ASSERT_TRUE(json_detail::readView(root, lists));
    std::vector<std::string> found;
    found.reserve(lists.size());
    for (const auto& [key, list] : lists) found.push_back(key + " " + std::to_string(list.size()));
    EXPECT_EQ(found, (std::vector<std::string>{"first 25000", "last 0", "second 25000", "third 25000"}));
    for (const auto& key : keys) {
      const auto& list = lists[key];
      for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        if (list[i].link == "/icons/" + key + std::to_string(i) && list[i].size == i) continue;
        ADD_FAILURE() << key << " " << i << ": " << list[i].link;
        break;
      }
    }
    read = true;
  }));
  EXPECT_TRUE(read);
}

TEST(JsonViewDecodingTest, ALongTextThatIsRefusedIsNeverMadeATree) {
  // Up to kTreeDecodedTextBytes a refused text goes through the tree, which names the failing
  // field; a longer one fails with the parser's error, or with the path the reading refused.
  const auto padded = [](std::string_view head, std::size_t size) {
    std::string text(head);
    text += R"(,"pad":")";
    text.append(size > text.size() + 2 ? size - text.size() - 2 : 0, 'p');
    return text + "\"}";
  };
  struct Row {
    const char* head;  // an object's first members, the padding behind them
    const char* shortError;
    const char* longError;
  };
  const Row rows[] = {
      {R"({"uuid":"u","code":1.5,"kind":"APP")", "code: expected a whole number that fits in 64 bits, found a number",
       "code: expected a whole number that fits in 64 bits in a text of N bytes"},
      {R"({"uuid":"u","uuid":"v","code":1,"kind":"APP")", "value", "value"},
      // The last value of a repeated key holds, whatever the earlier ones were, at every length.
      {R"({"uuid":"u","code":1.5,"code":1,"kind":"APP")", "value", "value"},
      {R"({"uuid":"u","code":1,"kind":"APP",)", "syntax", "syntax"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.head);
    for (const std::size_t size : {kTreeDecodedTextBytes, kTreeDecodedTextBytes + 1}) {
      const std::string text = padded(row.head, size);
      ASSERT_EQ(text.size(), size);
      const auto decoded = decodeJsonText<ViewRecord>(text);
      const std::string expected = size > kTreeDecodedTextBytes ? row.longError : row.shortError;
      std::string got = decoded ? "value" : decoded.error().description();
      if (got.find("syntax error") != std::string::npos) got = "syntax";
      if (const auto n = got.find(std::to_string(size)); n != std::string::npos)
        got.replace(n, std::to_string(size).size(), "N");
      EXPECT_EQ(got, expected) << size;
    }
  }
}

TEST(JsonViewDecodingTest, HostileShapesAreReadOrRefusedWhole) {
  // Shapes an answer may take whatever it should hold: each is read to its end, or refused at once
  // where it is not what is asked for.
  const auto repeated = [](std::string_view head, std::string_view item, std::size_t count, std::string_view tail) {
    std::string text(head);
    for (std::size_t i = 0; i < count; ++i) {
      if (i) text += ',';
      text += item;
    }
    return text += tail;
  };
  constexpr std::size_t kCount = 200000;
  // Elements within what their text allows (a list is made at its count): a number's 8 bytes for 3
  // bytes of text, a string's own 32 for 11. An empty tree's 16 bytes and its object's own for 3 pass
  // it: the list is refused whole, as too large.
  static_assert(sizeof(std::int64_t) <= 3 * json_detail::kRecordBytesPerTextByte);
  static_assert(sizeof(std::string) <= 11 * json_detail::kRecordBytesPerTextByte);
  static_assert(sizeof(Json) + sizeof(Json::object_t) > 3 * json_detail::kRecordBytesPerTextByte);
  const auto numbers = decodeJsonText<std::vector<std::int64_t>>(repeated("[", "10", kCount, "]"));
  ASSERT_TRUE(numbers) << numbers.error().description();
  EXPECT_EQ(numbers.value().size(), kCount);
  const auto strings = decodeJsonText<std::vector<std::string>>(repeated("[", R"("abcdefgh")", kCount, "]"));
  ASSERT_TRUE(strings) << strings.error().description();
  EXPECT_EQ(strings.value().size(), kCount);
  const auto trees = decodeJsonText<std::vector<Json>>(repeated("[", "{}", kCount, "]"));
  ASSERT_FALSE(trees);
  EXPECT_TRUE(trees.error().tooLarge) << trees.error().description();
  const std::string uuid = R"("0b5e2a4c-6f1d-4c8e-9a3b-2d7f1e6c5a90")";
  const auto uuids = decodeJsonText<std::vector<std::string>>(repeated("[", uuid, kCount, "]"));
  ASSERT_TRUE(uuids) << uuids.error().description();
  EXPECT_EQ(uuids.value().size(), kCount);
  // A record from a list, and a record among many keys it does not know.
  EXPECT_FALSE(decodeJsonText<ViewRecord>(repeated("[", "0", kCount, "]")));
  std::string keys = "{";
  for (std::size_t i = 0; i < kCount; ++i) keys += "\"k" + std::to_string(i) + "\":[0],";
  keys += R"("uuid":"u","code":1,"kind":"APP"})";
  const auto record = decodeJsonText<ViewRecord>(keys);
  ASSERT_TRUE(record);
  EXPECT_EQ(record.value().uuid, "u");
  // Nesting at the limit, and a long string.
  const std::string deep = std::string(kDefaultJsonMaxDepth, '[') + std::string(kDefaultJsonMaxDepth, ']');
  EXPECT_TRUE(decodeJsonText<Json>(deep));
  const std::string longText(std::size_t{4} << 20, 'x');
  EXPECT_EQ(decodeJsonText<std::vector<std::string>>("[\"" + longText + "\"]").value().front(), longText);
}

namespace {

struct CostLeaf {
  std::optional<std::string> name;
  std::optional<std::int64_t> count;
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("count", r.count);
  }
};

struct CostInner {
  std::optional<std::vector<CostLeaf>> leaves;
  std::optional<std::vector<std::shared_ptr<CostLeaf>>> shared;
  std::optional<std::map<std::string, CostLeaf>> named;
  std::optional<Json> tree;
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("leaves", r.leaves);
    f("shared", r.shared);
    f("named", r.named);
    f("tree", r.tree);
  }
};

struct CostOuter {
  std::optional<CostInner> inner;
  std::optional<std::vector<CostInner>> inners;
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("inner", r.inner);
    f("inners", r.inners);
  }
};

/// The elements of every list and tree in `outer`.
std::size_t elementsOf(const CostOuter& outer) {
  std::size_t count = 0;
  const auto add = [&](const CostInner& inner) {
    count += inner.leaves ? inner.leaves->size() : 0;
    count += inner.shared ? inner.shared->size() : 0;
    count += inner.tree ? inner.tree->size() : 0;
  };
  if (outer.inner) add(*outer.inner);
  if (outer.inners) {
    for (const auto& inner : *outer.inners) add(inner);
  }
  return count;
}

}  // namespace

TEST(JsonViewDecodingTest, WhatNestedListsMakeIsBoundedByTheirText) {
  // A list inside a record, and inside a record's record, of `count` items: read within the
  // budget its text gives (kRecordBytesPerTextByte per byte, plus kRecordBytesAllowance), refused
  // as too large past it; a list of records that holds no object is refused where it fails. An
  // element's cost is what it takes of the heap: its place in its list (made at its count), and a
  // shared record's block with its counts, a tree's container's own.
  struct Row {
    const char* frame;  // "@" stands for the list
    const char* item;
    std::size_t cost;       // what an element makes
    const char* refusedAt;  // where the reading refuses the record, or null where it is read
  };
  const Row rows[] = {
      {R"({"inner":{"leaves":@}})", "{}", sizeof(CostLeaf), nullptr},
      {R"({"inner":{"leaves":@}})", "0", sizeof(CostLeaf), "inner.leaves[0]"},
      {R"({"inners":[{},{"leaves":@}]})", "{}", sizeof(CostLeaf), nullptr},
      {R"({"inners":[{},{"leaves":@}]})", "0", sizeof(CostLeaf), "inners[1].leaves[0]"},
      {R"({"inner":{"shared":@}})", "{}", sizeof(std::shared_ptr<CostLeaf>) + sizeof(CostLeaf) + 2 * sizeof(void*),
       nullptr},
      {R"({"inners":[{"tree":@}]})", "{}", sizeof(Json) + sizeof(Json::object_t), nullptr},
      {R"({"inner":{"tree":@}})", "[0]", 2 * sizeof(Json) + sizeof(Json::array_t), nullptr},
  };
  for (const auto& row : rows) {
    const std::string item = row.item;
    const std::size_t limit = testing::elementsPastBudget(row.cost, item.size());
    for (const std::size_t count : {limit / 4, limit * 2}) {
      const std::string text = testing::withListOf(row.frame, item, count);
      SCOPED_TRACE(std::string(row.frame) + " " + item + " x" + std::to_string(count));
      const auto decoded = decodeJsonText<CostOuter>(text);
      if (row.refusedAt) {
        ASSERT_FALSE(decoded);
        EXPECT_FALSE(decoded.error().tooLarge);
        EXPECT_EQ(decoded.error().path, row.refusedAt);
      } else if (count < limit) {
        ASSERT_TRUE(decoded) << decoded.error().description();
        EXPECT_EQ(elementsOf(decoded.value()), count);
      } else {
        ASSERT_FALSE(decoded);
        EXPECT_TRUE(decoded.error().tooLarge) << decoded.error().description();
      }
    }
  }
}

/// A value that takes a block of its own for any value it reads, asking nobody: what the reading
/// counts all the same.
struct Hoarder {
  static constexpr std::size_t kBlockBytes = 1024;
  std::vector<char> block;

  static DecodeResult<Hoarder> fromJson(const Json&, const std::string&) {
    return Hoarder{std::vector<char>(kBlockBytes, 'h')};
  }
  static bool fromJsonView(const JsonView&, Hoarder& out) {
    out.block.assign(kBlockBytes, 'h');
    return true;
  }
  Json toJson() const { return 0; }
};

/// What decoding `text` as T takes of the heap at its peak, beyond what was held before, until the
/// result is dropped (a tree's destruction takes a copy of its largest list's places: the JSON
/// library's own way, not the reading's); none where the build cannot count.
template <class T>
std::optional<std::size_t> peakOfDecoding(const std::string& text, bool& read) {
  testing::HeapPeak heap;
  const auto decoded = decodeJsonText<T>(text);
  read = static_cast<bool>(decoded);
  return heap.peak();
}

// What a reading holds at its peak stays within what its text allows to be made of it, with the
// strings (no longer than the text) and the block its escapes are resolved into (as long as the
// text), however its lists grow and whether it is read or refused: shapes that cost many times
// their text, at counts around where they pass what they may cost.
TEST(JsonViewDecodingTest, AReadingHoldsNoMoreThanItsTextAllows) {
  const auto keyed = [](std::size_t count) {
    std::string text = R"({"inner":{"named":{)";
    for (std::size_t at = 0; at < count; ++at) text += (at ? ",\"k" : "\"k") + std::to_string(at) + "\":{}";
    return text + "}}}";
  };
  const struct {
    const char* what;
    std::function<std::string(std::size_t)> text;
    std::function<std::optional<std::size_t>(const std::string&, bool&)> peak;
  } shapes[] = {
      {"records", [](std::size_t n) { return testing::withListOf(R"({"inner":{"leaves":@}})", "{}", n); },
       peakOfDecoding<CostOuter>},
      {"shared records", [](std::size_t n) { return testing::withListOf(R"({"inner":{"shared":@}})", "{}", n); },
       peakOfDecoding<CostOuter>},
      {"records in a map", keyed, peakOfDecoding<CostOuter>},
      {"a tree of objects", [](std::size_t n) { return testing::withListOf(R"({"inner":{"tree":@}})", "{}", n); },
       peakOfDecoding<CostOuter>},
      {"a tree of numbers", [](std::size_t n) { return testing::withListOf(R"({"inner":{"tree":@}})", "0", n); },
       peakOfDecoding<CostOuter>},
      {"whole numbers", [](std::size_t n) { return testing::withListOf("@", "1", n); },
       peakOfDecoding<std::vector<std::int64_t>>},
      {"strings with escapes", [](std::size_t n) { return testing::withListOf("@", R"("\n")", n); },
       peakOfDecoding<std::vector<std::string>>},
      {"strings", [](std::size_t n) { return testing::withListOf("@", R"("a string longer than its own place")", n); },
       peakOfDecoding<std::vector<std::string>>},
      {"records that take a block no road asks about", [](std::size_t n) { return testing::withListOf("@", "0", n); },
       peakOfDecoding<std::vector<Hoarder>>},
  };
  bool counted = false;
  for (const auto& shape : shapes) {
    bool read = false;
    for (std::size_t count = 16; count <= (std::size_t{1} << 17); count *= 2) {
      const std::string text = shape.text(count);
      SCOPED_TRACE(std::string(shape.what) + " x" + std::to_string(count) + ", " + std::to_string(text.size()) +
                   " bytes");
      bool taken = false;
      const auto peak = shape.peak(text, taken);
      read = read || taken;
      if (!peak) continue;
      counted = true;
      EXPECT_LE(*peak, json_detail::recordBudget(text.size()) + 2 * text.size() + (std::size_t{16} << 10));
    }
    // The counts start where every shape is read, and reach past what most may cost.
    EXPECT_TRUE(read) << shape.what;
  }
  if (!counted) GTEST_SKIP() << "this build cannot count the heap";
}

// What a road makes without asking is counted by the reading's meter: a value that takes a block of
// its own for each element of a list is refused as too large once the blocks pass what the text
// allows, at most one block later, whatever the road.
TEST(JsonViewDecodingTest, WhatNoRoadAskedAboutIsCountedAllTheSame) {
  // Each element's block is far beyond what its two bytes of text give.
  const std::size_t fits = json_detail::kRecordBytesAllowance / Hoarder::kBlockBytes / 2;
  const auto few = decodeJsonText<std::vector<Hoarder>>(testing::withListOf("@", "0", fits));
  ASSERT_TRUE(few) << few.error().description();
  EXPECT_EQ(few.value().size(), fits);
  for (const std::size_t count : {std::size_t{1000}, std::size_t{100000}}) {
    const auto many = decodeJsonText<std::vector<Hoarder>>(testing::withListOf("@", "0", count));
    ASSERT_FALSE(many) << count;
    EXPECT_TRUE(many.error().tooLarge) << many.error().description();
    const auto inRecord =
        decodeJsonText<std::map<std::string, std::vector<Hoarder>>>(testing::withListOf(R"({"k":@})", "0", count));
    ASSERT_FALSE(inRecord) << count;
    EXPECT_TRUE(inRecord.error().tooLarge) << inRecord.error().description();
  }
}

namespace {

/// Whether `text` is read as T, or refused for what it would take.
template <class T>
bool readsWithinItsBudget(const std::string& text) {
  const auto decoded = decodeJsonText<T>(text);
  if (!decoded) {
    EXPECT_TRUE(decoded.error().tooLarge) << decoded.error().description();
  }
  return static_cast<bool>(decoded);
}

}  // namespace

// The verdict grows with the answer: of one shape, every count up to one is read and every count past
// it refused, around where a list made by doubling would have jumped too (powers of two) and around
// where the shape passes its budget.
TEST(JsonViewDecodingTest, OfOneShapeEveryCountUpToOneIsReadAndEveryCountPastItRefused) {
  const struct {
    const char* what;
    const char* frame;
    const char* item;
    std::function<bool(const std::string&)> reads;
  } shapes[] = {
      {"whole numbers", "@", "1", readsWithinItsBudget<std::vector<std::int64_t>>},
      {"records", R"({"inner":{"leaves":@}})", "{}", readsWithinItsBudget<CostOuter>},
      {"short strings", "@", R"("")", readsWithinItsBudget<std::vector<std::string>>},
      {"a tree of lists", "@", "[]", readsWithinItsBudget<Json>},
      {"trees in a list", "@", "{}", readsWithinItsBudget<std::vector<Json>>},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const auto reads = [&](std::size_t count) {
      return shape.reads(testing::withListOf(shape.frame, shape.item, count));
    };
    // The last count read, found by halving (up to 2^17; a shape within its budget at every count is
    // read at all of them).
    std::size_t low = 0;
    std::size_t high = std::size_t{1} << 17;
    if (reads(high)) low = high = SIZE_MAX - 64;
    while (high - low > 1) {
      const std::size_t middle = (low + high) / 2;
      (reads(middle) ? low : high) = middle;
    }
    std::vector<std::size_t> counts;
    if (low < high) {
      for (std::size_t at = low > 40 ? low - 40 : 1; at <= low + 40; ++at) counts.push_back(at);
    }
    for (std::size_t power = std::size_t{1} << 10; power <= (std::size_t{1} << 16); power *= 2) {
      for (const std::size_t at : {power - 1, power, power + 1}) counts.push_back(at);
    }
    std::sort(counts.begin(), counts.end());
#if defined(BRENVOLD_SANITIZER_HEAP)
    // The sanitizer's heap counts a block by its size as asked for: the verdict turns at one count.
    const std::size_t slack = 0;
#else
    // The C library's heap counts a block by its usable size, which the heap's state before the
    // reading may make a few bytes larger: the count where the verdict turns moves by a few.
    const std::size_t slack = low < high ? low / 64 : 0;
#endif
    for (const std::size_t count : counts) {
      if (count + slack <= low || count > low + slack) EXPECT_EQ(reads(count), count <= low) << count;
    }
  }
}

// A shape read in a text just short enough to be made a tree is read just past that length too.
TEST(JsonViewDecodingTest, AShapeReadJustShortOfTheTreesLengthIsReadJustPastIt) {
  const struct {
    const char* frame;
    const char* item;
    std::function<bool(const std::string&)> reads;
  } shapes[] = {
      {"@", "1", readsWithinItsBudget<std::vector<std::int64_t>>},
      {R"({"inner":{"leaves":@}})", R"({"name":"a leaf's name","count":12})", readsWithinItsBudget<CostOuter>},
      {"@", R"("short")", readsWithinItsBudget<std::vector<std::string>>},
      {"@", "1", readsWithinItsBudget<Json>},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.item);
    const std::size_t perItem = std::string_view(shape.item).size() + 1;
    const std::size_t around = kTreeDecodedTextBytes / perItem;
    for (std::size_t count = around - 2; count <= around + 2; ++count) {
      EXPECT_TRUE(shape.reads(testing::withListOf(shape.frame, shape.item, count))) << count;
    }
  }
}

// A map's key is data, perhaps a user's: a refused entry is named without it, on both roads.
TEST(JsonViewDecodingTest, ARefusedMapEntryIsNamedWithoutItsKey) {
  for (const std::string& tail : {std::string(), std::string(kTreeDecodedTextBytes, ' ')}) {
    SCOPED_TRACE(tail.size());
    const auto named =
        decodeJsonText<CostOuter>(R"({"inner":{"named":{"a":{},"secret key":{"count":"x"}})" + tail + "}}");
    ASSERT_FALSE(named);
    EXPECT_EQ(named.error().path, "inner.named{…}.count");
    EXPECT_EQ(named.error().description().find("secret"), std::string::npos) << named.error().description();
    const auto numbered =
        decodeJsonText<std::map<std::string, std::map<std::int64_t, int>>>(R"({"m":{"secret":1})" + tail + "}");
    ASSERT_FALSE(numbered);
    EXPECT_EQ(numbered.error().path, "{…}{…}");
    EXPECT_EQ(numbered.error().description().find("secret"), std::string::npos) << numbered.error().description();
  }
}

// A repeated key holds its last value, as in the tree, whether the text is short enough to be made
// a tree or not; so do keys of a map that name one number.
TEST(JsonViewDecodingTest, RepeatedKeysReadAlikeAtEveryLength) {
  const char* objects[] = {
      R"({"uuid":"a","code":18446744073709551616,"kind":"APP","code":3)",
      R"({"uuid":"a","code":"x","code":1,"kind":"APP","names":{"k":1,"k":"v"})",
      R"({"uuid":"m","code":1,"kind":"APP","errors":{"1":"a","01":"b","1":"c"})",
      R"({"uuid":"m","code":1,"kind":"APP","errors":{"01":7,"1":"b","01":"e"})",
      R"({"uuid":"a","code":3,"kind":"APP","code":"x")",
  };
  const std::string pad = R"(,"pad":")" + std::string(kTreeDecodedTextBytes, 'p') + "\"";
  for (const char* object : objects) {
    SCOPED_TRACE(object);
    const std::string text = std::string("[") + object + "}]";
    const auto expected = outcome(throughTree<Records>(text));
    EXPECT_EQ(outcome(decodeJsonText<Records>(text)), expected);
    const auto padded = decodeJsonText<Records>(std::string("[") + object + pad + "}]");
    ASSERT_EQ(static_cast<bool>(padded), expected.starts_with("value"));
    if (padded) {
      EXPECT_EQ(outcome(padded), expected);
    }
  }
}

TEST(JsonViewDecodingTest, ALongTextRefusedNamesThePathOfItsFieldAsTheTreeDoes) {
  // A long text is never made a tree: the reading names the field it refused as it unwinds.
  struct Row {
    const char* text;
    const char* path;
    const char* expected;
  };
  const Row rows[] = {
      {R"({"inners":[{},{"leaves":[{},{"count":"x"}]}])", "inners[1].leaves[1].count",
       "expected a whole number that fits in 64 bits"},
      {R"({"inner":{"named":{"a":{},"b c":{"name":5}}})", "inner.named{…}.name", "expected text"},
      {R"({"inner":{"leaves":{}})", "inner.leaves", "expected a list"},
      {R"({"inner":{"leaves":[{"name":"n"},7]})", "inner.leaves[1]", "expected an object"},
  };
  const std::string pad = R"(,"pad":")" + std::string(kTreeDecodedTextBytes, 'p') + R"("})";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const auto tree = decodeJsonText<CostOuter>(std::string(row.text) + "}");
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().path, row.path);
    const auto view = decodeJsonText<CostOuter>(row.text + pad);
    ASSERT_FALSE(view);
    EXPECT_EQ(view.error().path, row.path);
    EXPECT_EQ(view.error().message.rfind(row.expected, 0), 0u) << view.error().message;
    EXPECT_FALSE(view.error().tooLarge);
  }
}

}  // namespace platform

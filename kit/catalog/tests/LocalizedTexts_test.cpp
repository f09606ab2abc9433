// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kit/catalog/LocalizedTexts.h"
#include "kit/catalog/Version.h"

namespace brenvoldkit {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

template <class M>
Entries entriesOf(const M& texts) {
  Entries out;
  for (const auto& [key, text] : texts) out.emplace_back(key, text);
  return out;
}

TEST(LocalizedTextsTest, BehavesLikeAMapOfTexts) {
  // Each step runs on the texts and on a std::map; both must then hold the same entries in the same order.
  using Step = std::pair<const char*, std::function<void(LocalizedTexts&, std::map<std::string, std::string>&)>>;
  const std::vector<Step> steps{
      {"list constructor keeps the first of a repeated key",
       [](auto& t, auto& m) {
         t = {{"en_US", "A"}, {"de_DE", "B"}, {"en_US", "C"}};
         m = {{"en_US", "A"}, {"de_DE", "B"}, {"en_US", "C"}};
       }},
      {"insert before the first key",
       [](auto& t, auto& m) {
         EXPECT_TRUE(t.insert({"ar", "D"}).second && m.insert({"ar", "D"}).second);
       }},
      {"insert of a present key changes nothing",
       [](auto& t, auto& m) {
         EXPECT_FALSE(t.insert({"de_DE", "X"}).second || m.insert({"de_DE", "X"}).second);
       }},
      {"insert_or_assign replaces",
       [](auto& t, auto& m) { t.insert_or_assign("de_DE", "E"), m.insert_or_assign("de_DE", "E"); }},
      {"insert_or_assign adds in the middle",
       [](auto& t, auto& m) { t.insert_or_assign("cs", "F"), m.insert_or_assign("cs", "F"); }},
      {"subscript adds an empty text", [](auto& t, auto& m) { EXPECT_EQ(t["fr"], m["fr"]); }},
      {"subscript writes", [](auto& t, auto& m) { t["ar"] += "!", m["ar"] += "!"; }},
      {"erase", [](auto& t, auto& m) { EXPECT_EQ(t.erase("cs"), m.erase("cs")); }},
      {"erase of a missing key", [](auto& t, auto& m) { EXPECT_EQ(t.erase("xx"), m.erase("xx")); }},
  };
  LocalizedTexts texts;
  std::map<std::string, std::string> map;
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step(texts, map);
    EXPECT_EQ(entriesOf(texts), entriesOf(map));
    EXPECT_EQ(texts.size(), map.size());
  }
  EXPECT_EQ(texts.at("en_US"), "A");
  EXPECT_EQ(texts.find("en_US")->second, "A");
  EXPECT_TRUE(texts.contains("fr"));
  EXPECT_EQ(texts.find("en"), texts.end());
  EXPECT_THROW((void)texts.at("en"), std::out_of_range);
}

TEST(LocalizedTextsTest, BothDecodingRoadsSortTextsAndKeepTheLastOfARepeatedKey) {
  const std::string text = R"({"name":{"en_US":"B","de_DE":"A","en_US":"C"},"keywords":{}})";
  auto fromText = platform::decodeJsonText<Version>(text);
  auto fromTree = platform::decodeJson<Version>(platform::parseJson(text).value());
  ASSERT_TRUE(fromText.ok() && fromTree.ok());
  EXPECT_TRUE(fromText.value() == fromTree.value());
  EXPECT_EQ(entriesOf(*fromText.value().name), (Entries{{"de_DE", "A"}, {"en_US", "C"}}));
  EXPECT_TRUE(fromText.value().keywords && fromText.value().keywords->empty());
  // Written in key order, as a map of texts was written.
  EXPECT_EQ(platform::encodeJson(*fromText.value().name).dump(), R"({"de_DE":"A","en_US":"C"})");

  for (const char* failing : {R"({"name":{"de_DE":"A","en_US":5}})", R"({"name":["de_DE"]})"}) {
    SCOPED_TRACE(failing);
    auto viaText = platform::decodeJsonText<Version>(failing);
    auto viaTree = platform::decodeJson<Version>(platform::parseJson(failing).value());
    ASSERT_FALSE(viaText.ok() || viaTree.ok());
    EXPECT_EQ(viaText.error(), viaTree.error());
  }
}

}  // namespace
}  // namespace brenvoldkit

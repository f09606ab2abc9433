// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/UserDefaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/testing/HeapPeak.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Dictionary = PropertyList::Dictionary;
using Array = PropertyList::Array;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

/// The store's layout, made from the text's tree: a tree's dump with an indent of two, except that
/// each element of a list takes a line of its own, written without spaces.
std::string laidOut(const nlohmann::json& value, std::size_t level = 0) {
  if (!value.is_structured() || value.empty()) return value.dump();
  const std::string inner(2 * (level + 1), ' ');
  std::string text(1, value.is_object() ? '{' : '[');
  bool first = true;
  for (const auto& [key, item] : value.items()) {
    text += std::exchange(first, false) ? "\n" : ",\n";
    text += inner;
    if (value.is_object()) {
      text += nlohmann::json(key).dump() + ": " + laidOut(item, level + 1);
    } else {
      text += item.dump();
    }
  }
  return text + "\n" + std::string(2 * level, ' ') + (value.is_object() ? '}' : ']');
}

class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "defaults-XXXXXX";
    root = fs::path(::mkdtemp(pattern.data())) / "defaults";
    UserDefaults::setRootForTesting(root);
    previousSink = Log::setSink([this](const LogRecord& record) { logged.push_back(record); });
  }
  void TearDown() override {
    Log::setSink(previousSink);
    UserDefaults::setRootForTesting(std::nullopt);
    fs::remove_all(root.parent_path());
  }

  std::vector<fs::path> filesInRoot() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root;
  std::vector<LogRecord> logged;
  Log::Sink previousSink;
};

TEST_F(UserDefaultsTest, EveryKindSurvivesASaveAndLoadWithFlagsKeptApartFromNumbers) {
  const Clock::Wall when = Date::fromMilliseconds1970(1772719629123.0);
  const Dictionary nested{{"name", "share"}, {"useSingleSignOn", true}, {"port", 445}};
  {
    auto defaults = UserDefaults::standard();
    defaults->setBool(true, "flag");
    defaults->setInteger(1, "one");
    defaults->setDouble(1.0, "oneReal");
    defaults->setInteger(INT64_MAX, "big");
    defaults->setDouble(std::numeric_limits<double>::infinity(), "infinite");
    defaults->setObject("text ✓", "text");
    defaults->setObject(PropertyList::Data{0x00, 0xff, 0x10}, "bytes");
    defaults->setObject(when, "when");
    defaults->setObject(Array{true, 0, 2.5, "x"}, "list");
    defaults->setObject(Array{}, "none");
    defaults->setObject(Dictionary{{"inner", nested}, {"empty", Dictionary{}}}, "tree");
    EXPECT_TRUE(defaults->synchronize());
  }
  UserDefaults::setRootForTesting(root);  // forget the open store
  const auto loaded = UserDefaults::standard();

  EXPECT_EQ(loaded->objectForKey("flag"), PropertyList(true));
  EXPECT_EQ(loaded->objectForKey("flag")->kind(), PropertyList::Kind::boolean);
  EXPECT_EQ(loaded->objectForKey("one")->kind(), PropertyList::Kind::integer);
  EXPECT_EQ(loaded->objectForKey("oneReal")->kind(), PropertyList::Kind::real);
  EXPECT_NE(loaded->objectForKey("flag"), loaded->objectForKey("one"));
  EXPECT_EQ(loaded->integerForKey("big"), INT64_MAX);
  EXPECT_EQ(loaded->doubleForKey("infinite"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(loaded->stringForKey("text"), "text ✓");
  EXPECT_EQ(loaded->dataForKey("bytes"), (PropertyList::Data{0x00, 0xff, 0x10}));
  EXPECT_EQ(loaded->objectForKey("when"), PropertyList(when));
  EXPECT_EQ(loaded->arrayForKey("list"), (Array{true, 0, 2.5, "x"}));
  EXPECT_EQ((*loaded->arrayForKey("list"))[1].kind(), PropertyList::Kind::integer);
  EXPECT_EQ(loaded->dictionaryForKey("tree"), (Dictionary{{"inner", nested}, {"empty", Dictionary{}}}));
  EXPECT_FALSE(loaded->error());

  const std::string text = readFile(root / "standard.json");
  const auto file = nlohmann::json::parse(text);
  EXPECT_EQ(text, laidOut(file));
  // A list's elements, each on its line.
  EXPECT_THAT(text, ::testing::HasSubstr(R"("value": [
        {"type":"bool","value":true},
        {"type":"integer","value":0},
        {"type":"real","value":2.5},
        {"type":"string","value":"x"}
      ])"));
  EXPECT_THAT(text, ::testing::HasSubstr(R"("value": [])"));
  EXPECT_EQ(file["values"]["flag"], (nlohmann::json{{"type", "bool"}, {"value", true}}));
  EXPECT_EQ(file["values"]["one"], (nlohmann::json{{"type", "integer"}, {"value", 1}}));
}

/// The JSON of a value of texts, flags, integers, lists and dictionaries.
nlohmann::json plainJson(const PropertyList& value) {
  if (const auto* text = value.getIf<std::string>()) return *text;
  if (const auto* flag = value.getIf<bool>()) return *flag;
  if (const auto* integer = value.getIf<std::int64_t>()) return *integer;
  if (const auto* items = value.getIf<Array>()) {
    auto out = nlohmann::json::array();
    for (const auto& item : *items) out.push_back(plainJson(item));
    return out;
  }
  auto out = nlohmann::json::object();
  for (const auto& [key, item] : *value.getIf<Dictionary>()) out[key] = plainJson(item);
  return out;
}

TEST_F(UserDefaultsTest, AListOfPlainValuesIsWrittenAsItsJsonAndReadBackOfItsKinds) {
  const Clock::Wall when = Date::fromMilliseconds1970(1772719629123.0);
  Dictionary wide;
  for (int i = 0; i < 130; ++i) wide.emplace("k" + std::to_string(1000 + i), PropertyList(i));
  struct Row {
    std::string name;
    Array list;
    std::string type;  ///< how the file tags it
  };
  const std::vector<Row> rows{
      {"texts, flags, integers, lists, dictionaries",
       {Dictionary{{"path", "smb://a/b \"\u2713\""}, {"reachable", false}, {"port", -445}}, "x",
        Array{true, Dictionary{}, Array{}}, PropertyList(wide)},
       "plain"},
      {"empty", {}, "plain"},
      {"a real within", {Dictionary{{"a", Array{1, 1.5}}}}, "array"},
      {"bytes within", {Dictionary{{"a", PropertyList::Data{1}}}}, "array"},
      {"a date within", {"x", Array{when}}, "array"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto file = root / "plain.json";
    for (const bool packed : {true, false}) {
      fs::remove(file);
      {
        UserDefaults defaults(file);
        if (packed) {
          defaults.setArray(
              row.list.size(), [&](std::size_t i) { return row.list[i]; }, "l");
        } else {
          defaults.setObject(PropertyList(row.list), "l");
        }
      }
      const std::string text = readFile(file);
      EXPECT_EQ(text, laidOut(nlohmann::json::parse(text)));
      const auto stored = nlohmann::json::parse(text)["values"]["l"];
      EXPECT_EQ(stored["type"], row.type);
      if (row.type == "plain") {
        // Each element as its JSON: the file holds what the list holds, and no more.
        EXPECT_EQ(stored["value"], plainJson(PropertyList(row.list)));
      }
      const UserDefaults loaded(file);
      EXPECT_FALSE(loaded.error());
      ASSERT_EQ(loaded.arrayForKey("l"), row.list);
      if (row.name.starts_with("texts")) {
        const auto first = *(*loaded.arrayForKey("l"))[0].getIf<Dictionary>();
        EXPECT_EQ(first.at("port").kind(), PropertyList::Kind::integer);
        EXPECT_EQ(first.at("reachable").kind(), PropertyList::Kind::boolean);
      }
    }
  }
}

TEST_F(UserDefaultsTest, TextThatIsNotUtf8IsSavedWithReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  {
    auto defaults = UserDefaults::standard();
    defaults->setObject("ada\xff", "lastUser");
    defaults->setObject("https://h\xC3.example", "server\xfe");
    defaults->setObject(Dictionary{{"k\xC3", Array{"v\xE0\x80"}}}, "tree");
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_FALSE(defaults->error());
  }
  UserDefaults::setRootForTesting(root);
  const auto loaded = UserDefaults::standard();
  EXPECT_FALSE(loaded->error());
  EXPECT_EQ(loaded->stringForKey("lastUser"), "ada" + r);
  EXPECT_EQ(loaded->stringForKey("server" + r), "https://h" + r + ".example");
  EXPECT_EQ(loaded->dictionaryForKey("tree"), (Dictionary{{"k" + r, Array{"v" + r + r}}}));
  const std::string text = readFile(root / "standard.json");
  EXPECT_EQ(text, laidOut(nlohmann::json::parse(text)));
}

TEST_F(UserDefaultsTest, FilesAreOwnerOnlyAndNoTemporaryFileStays) {
  UserDefaults::suite("group.example.files")->setBool(true, "changed");
  UserDefaults::standard()->setObject("x", "k");
  struct stat info {};
  ASSERT_EQ(::stat((root / "group.example.files.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(filesInRoot(), (std::vector<fs::path>{"group.example.files.json", "standard.json"}));
}

TEST_F(UserDefaultsTest, OpeningAStoreRemovesOnlyTheTemporariesItsOwnCutShortSavesLeft) {
  writeFile(root / "standard.json", R"({"version":1,"values":{"k":{"type":"string","value":"kept"}}})");
  // Saves killed before their rename, and names that only look like them.
  const std::vector<std::string> stale = {".standard.json.Ab12Z9", ".standard.json.zzzzzz"};
  const std::vector<std::string> others = {".standard.json.Ab12Z",
                                           ".standard.json.Ab12Z90",
                                           ".standard.json.Ab-2Z9",
                                           "standard.json.Ab12Z9",
                                           ".group.x.json.Ab12Z9",
                                           ".standard.json.bak",
                                           "notes.txt"};
  for (const auto& name : stale) writeFile(root / name, "{");
  for (const auto& name : others) writeFile(root / name, "{");
  fs::create_directory(root / ".standard.json.Dir123");
  writeFile(root.parent_path() / "outside", "not ours");
  fs::create_symlink(root.parent_path() / "outside", root / ".standard.json.Link12");

  EXPECT_EQ(UserDefaults::standard()->stringForKey("k"), "kept");
  std::vector<fs::path> expected = {"standard.json", ".standard.json.Dir123", ".standard.json.Link12"};
  expected.insert(expected.end(), others.begin(), others.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesInRoot(), expected);
  EXPECT_EQ(readFile(root.parent_path() / "outside"), "not ours");

  // The group's store removes its own when it is opened.
  UserDefaults::suite("group.x");
  std::erase(expected, ".group.x.json.Ab12Z9");
  EXPECT_EQ(filesInRoot(), expected);
}

// What killed saves left is removed at the program's start too, for every store at once, before
// any store is opened.
TEST_F(UserDefaultsTest, TheStartRemovesTheTemporariesOfEveryStoreAndNothingElse) {
  const std::vector<std::string> stale = {".standard.json.Ab12Z9", ".group.x.json.zzzzzz"};
  const std::vector<std::string> others = {".standard.json.Ab12Z", ".group.x.json.Ab-2Z9", "standard.json.Ab12Z9",
                                           ".standard.txt.Ab12Z9", ".json.Ab12Z9",         "notes.txt"};
  for (const auto& name : stale) writeFile(root / name, "{");
  for (const auto& name : others) writeFile(root / name, "{");
  fs::create_directory(root / ".standard.json.Dir123");
  writeFile(root.parent_path() / "outside", "not ours");
  fs::create_symlink(root.parent_path() / "outside", root / ".standard.json.Link12");

  UserDefaults::removeUnfinishedSaves(root, root.parent_path());
  std::vector<fs::path> expected = {".standard.json.Dir123", ".standard.json.Link12"};
  expected.insert(expected.end(), others.begin(), others.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesInRoot(), expected);
  EXPECT_EQ(readFile(root.parent_path() / "outside"), "not ours");
}

TEST_F(UserDefaultsTest, TypedGettersFollowThePlatformConventions) {
  UserDefaults defaults;
  EXPECT_FALSE(defaults.boolForKey("absent"));
  EXPECT_EQ(defaults.integerForKey("absent"), 0);
  EXPECT_EQ(defaults.doubleForKey("absent"), 0.0);
  EXPECT_FALSE(defaults.stringForKey("absent"));
  EXPECT_FALSE(defaults.objectForKey("absent"));

  defaults.setObject(Dictionary{{"a", 1}}, "dict");
  defaults.setObject("YES", "yes");
  defaults.setObject("12abc", "leading");
  defaults.setObject(" 2.5", "realText");
  defaults.setDouble(2.9, "real");
  defaults.setInteger(42, "int");
  defaults.setBool(true, "flag");

  EXPECT_TRUE(defaults.boolForKey("yes"));
  EXPECT_TRUE(defaults.boolForKey("leading"));
  EXPECT_TRUE(defaults.boolForKey("int"));
  EXPECT_FALSE(defaults.boolForKey("dict"));
  EXPECT_EQ(defaults.integerForKey("leading"), 12);
  EXPECT_EQ(defaults.integerForKey("real"), 2);
  EXPECT_EQ(defaults.integerForKey("flag"), 1);
  EXPECT_EQ(defaults.doubleForKey("realText"), 2.5);
  EXPECT_EQ(defaults.stringForKey("int"), "42");
  EXPECT_EQ(defaults.stringForKey("real"), "2.9");
  EXPECT_EQ(defaults.stringForKey("flag"), "1");
  EXPECT_FALSE(defaults.stringForKey("dict"));
  EXPECT_FALSE(defaults.dataForKey("yes"));
  EXPECT_FALSE(defaults.arrayForKey("dict"));
  EXPECT_FALSE(defaults.dictionaryForKey("int"));
  EXPECT_TRUE(defaults.synchronize());  // a store in memory has nothing to save
}

TEST_F(UserDefaultsTest, RegisteredValuesFillInUnsetKeysAndAreNeverSaved) {
  auto defaults = UserDefaults::standard();
  defaults->registerDefaults({{"groupAppsByCategory", true}, {"name", "registered"}});
  EXPECT_TRUE(defaults->boolForKey("groupAppsByCategory"));
  defaults->setBool(false, "groupAppsByCategory");
  EXPECT_FALSE(defaults->boolForKey("groupAppsByCategory"));
  EXPECT_EQ(defaults->dictionaryRepresentation(), (Dictionary{{"groupAppsByCategory", false}, {"name", "registered"}}));
  defaults->removeObjectForKey("groupAppsByCategory");
  EXPECT_TRUE(defaults->boolForKey("groupAppsByCategory"));
  defaults->registerDefaults({{"name", "later"}});
  EXPECT_EQ(defaults->stringForKey("name"), "later");

  defaults->setObject("stored", "other");
  UserDefaults::setRootForTesting(root);
  EXPECT_EQ(UserDefaults::standard()->dictionaryRepresentation(), (Dictionary{{"other", "stored"}}));
}

TEST_F(UserDefaultsTest, CorruptFileIsReportedAndKeptAside) {
  const std::string corrupt[] = {
      "{\"version\":1,\"values\":{\"a\":{\"type\":\"bool\",\"value\":tru",                         // cut short
      "{\"version\":1,\"values\":{\"a\":{\"type\":\"bool\",\"value\":1}}}",                        // wrong kind
      "{\"version\":1,\"values\":{\"a\":{\"type\":\"colour\",\"value\":\"red\"}}}",                // unknown kind
      "{\"version\":1,\"values\":{\"a\":{\"type\":\"integer\",\"value\":18446744073709551615}}}",  // too big
      "{\"version\":2,\"values\":{}}",
      "[]",
      "",
  };
  for (const auto& text : corrupt) {
    SCOPED_TRACE(text);
    fs::remove_all(root);
    writeFile(root / "standard.json", text);
    logged.clear();
    UserDefaults::setRootForTesting(root);
    const auto toldBefore = UserDefaults::problemCount();

    const auto defaults = UserDefaults::standard();
    const auto error = defaults->error();
    ASSERT_TRUE(error);
    ASSERT_EQ(UserDefaults::problemsFrom(toldBefore).size(), 1U);
    EXPECT_EQ(UserDefaults::problemsFrom(toldBefore)[0].movedTo, error->movedTo);
    EXPECT_EQ(error->kind, UserDefaultsError::Kind::corruptFile);
    ASSERT_TRUE(error->movedTo);
    EXPECT_THAT(error->movedTo->filename().string(), ::testing::StartsWith("standard.json.corrupt-"));
    EXPECT_EQ(readFile(*error->movedTo), text);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, LogLevel::error);
    EXPECT_THAT(logged[0].message, ::testing::HasSubstr("corrupt"));
    EXPECT_FALSE(defaults->objectForKey("a"));

    defaults->setBool(true, "a");  // a fresh file; the corrupt one stays where it was moved
    EXPECT_EQ(readFile(*error->movedTo), text);
    EXPECT_EQ(filesInRoot().size(), 2u);
  }
}

TEST_F(UserDefaultsTest, CorruptFilesMovedAsideNeverOverwriteEachOther) {
  writeFile(root / "standard.json", "{");
  const auto first = UserDefaults::standard()->error()->movedTo;
  writeFile(root / "standard.json", "}");
  UserDefaults::setRootForTesting(root);
  const auto second = UserDefaults::standard()->error()->movedTo;
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(readFile(*first), "{");
  EXPECT_EQ(readFile(*second), "}");
}

/// A file as another writer (or a hand) may have laid it out, and what it reads as: its values, or
/// none when it is moved aside as corrupt.
struct FileCase {
  std::string name;
  std::string text;
  std::optional<Dictionary> values;
};

class UserDefaultsFileTest : public UserDefaultsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(UserDefaultsFileTest, ReadsAsATreeOfItsTextWould) {
  writeFile(root / "standard.json", GetParam().text);
  const auto defaults = UserDefaults::standard();
  const auto error = defaults->error();
  if (!GetParam().values) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, UserDefaultsError::Kind::corruptFile);
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    return;
  }
  EXPECT_FALSE(error) << error->message;
  EXPECT_EQ(defaults->dictionaryRepresentation(), *GetParam().values);
}

/// A store's file of `values` (the members' text).
std::string fileOf(const std::string& values) { return R"({"values":{)" + values + R"(},"version":1})"; }

/// `levels` dictionaries one in the other, the innermost {"k": 1}, as tagged text.
std::string nestedValueText(int levels) {
  std::string text = R"({"type":"integer","value":1})";
  for (int i = 0; i < levels; ++i) text = R"({"type":"dictionary","value":{"k":)" + text + "}}";
  return text;
}
/// "a" holding `nestedValueText(levels)`.
std::string nestedText(int levels) { return fileOf(R"("a":)" + nestedValueText(levels)); }
Dictionary nestedValues(int levels) {
  PropertyList value(1);
  for (int i = 0; i < levels; ++i) value = PropertyList(Dictionary{{"k", value}});
  return {{"a", value}};
}

/// "l" holding one element: `nestedValueText(levels)`.
std::string listOfNested(int levels) {
  return fileOf(R"("l":{"type":"array","value":[)" + nestedValueText(levels) + "]}");
}

/// "l" holding one element: `levels` lists one in the other, in the plain form.
std::string plainListOfNested(int levels) {
  return fileOf(R"("l":{"type":"plain","value":[)" + std::string(levels, '[') + std::string(levels, ']') + "]}");
}
PropertyList nestedLists(int levels) {
  PropertyList value{Array{}};
  for (int i = 1; i < levels; ++i) value = PropertyList(Array{value});
  return value;
}

std::vector<FileCase> fileCases() {
  using namespace std::string_literals;
  const std::string one = R"({"type":"integer","value":1})";
  const std::string deepText = std::string(300, '[') + std::string(300, ']');
  return {
      {"TypeAfterValue", fileOf(R"("l":{"value":[{"value":"x","type":"string"}],"type":"array"})"),
       Dictionary{{"l", Array{"x"}}}},
      {"LastOfARepeatedKeyCounts",
       fileOf(R"("a":{"type":"colour","value":0},"a":{"type":"bool","value":true},)"
              R"("d":{"type":"dictionary","value":{"k":{"type":"bool","value":1},"k":{"type":"string","value":"x"}}})"),
       Dictionary{{"a", true}, {"d", Dictionary{{"k", "x"}}}}},
      {"RepeatedKeyThatFailsLast", fileOf(R"("a":{"type":"bool","value":true},"a":{"type":"bool","value":1})"),
       std::nullopt},
      {"RepeatedTypeAndValue", fileOf(R"("a":{"type":"string","value":"x","type":"integer","value":5})"),
       Dictionary{{"a", 5}}},
      {"TypeRepeatedAfterItsValue", fileOf(R"("a":{"type":"integer","value":5,"type":"string"})"), std::nullopt},
      {"ListRepeatedAsAValue", fileOf(R"("l":{"type":"array","value":[)" + one + R"(]},"l":)" + one),
       Dictionary{{"l", 1}}},
      {"ValueRepeatedAsAList", fileOf(R"("l":)" + one + R"(,"l":{"type":"array","value":[)" + one + "]}"),
       Dictionary{{"l", Array{1}}}},
      {"RepeatedValuesObject", R"({"values":{"a":0},"version":1,"values":{"b":)" + one + "}}", Dictionary{{"b", 1}}},
      {"DeepTextUnderARepeatedKey", fileOf(R"("a":)" + deepText + R"(,"a":)" + one), Dictionary{{"a", 1}}},
      {"ListWithAnElementThatFails",
       fileOf(R"("l":{"type":"array","value":[)" + one + R"(,{"type":"integer","value":"2"}]})"), std::nullopt},
      {"MemberBesideTypeAndValue", fileOf(R"("a":{"type":"integer","value":1,"note":""})"), std::nullopt},
      {"NumbersAtTheEdges",
       fileOf(R"("min":{"type":"integer","value":-9223372036854775808},)"
              R"("max":{"type":"integer","value":9223372036854775807},)"
              R"("whole":{"type":"real","value":18446744073709551615},)"
              R"("tiny":{"type":"real","value":1e-400},"l":{"type":"array","value":[{"type":"real","value":-2}]})"),
       Dictionary{{"min", INT64_MIN},
                  {"max", INT64_MAX},
                  {"whole", 18446744073709551615.0},
                  {"tiny", 0.0},
                  {"l", Array{-2.0}}}},
      {"IntegerBelowInt64", fileOf(R"("a":{"type":"integer","value":-9223372036854775809})"), std::nullopt},
      {"IntegerAboveInt64", fileOf(R"("a":{"type":"integer","value":9223372036854775808})"), std::nullopt},
      {"NumberPastADouble", fileOf(R"("a":{"type":"real","value":1e309})"), std::nullopt},
      {"EscapesInKeysAndStrings",
       fileOf(R"("caf\u00e9":{"typ\u0065":"string","value":"a\"b\\c\u0000d\ud83d\ude00"},)"
              R"("l":{"type":"array","value":[{"type":"dictionary","value":{"\t":{"type":"data","value":"00Ff"}}}]})"),
       Dictionary{{"caf\u00e9", "a\"b\\c\0d\U0001F600"s},
                  {"l", Array{Dictionary{{"\t", PropertyList::Data{0x00, 0xff}}}}}}},
      {"LoneSurrogate", fileOf(R"("a":{"type":"string","value":"\ud800"})"), std::nullopt},
      {"ByteOrderMark", "\xEF\xBB\xBF" + fileOf(R"("a":)" + one), Dictionary{{"a", 1}}},
      {"TrailingGarbage", fileOf(R"("a":)" + one) + " x", std::nullopt},
      {"NulEndsTheText", fileOf(R"("a":)" + one) + std::string("\0x", 2), Dictionary{{"a", 1}}},
      {"Nesting128", nestedText(128), nestedValues(128)},
      {"Nesting129", nestedText(129), std::nullopt},
      {"ListElementsKeysOutOfOrderAndRepeated",
       fileOf(
           R"("l":{"type":"array","value":[{"type":"dictionary","value":{"b":{"type":"string","value":"2"},)"
           R"("a":{"type":"bool","value":1},"a":{"type":"string","value":"1"},"b":{"type":"string","value":"3"}}}]})"),
       Dictionary{{"l", Array{Dictionary{{"a", "1"}, {"b", "3"}}}}}},
      {"ListElementWithAMemberThatFails",
       fileOf(R"("l":{"type":"array","value":[{"type":"dictionary","value":{"a":{"type":"bool","value":1}}}]})"),
       std::nullopt},
      {"ListElementNesting127", listOfNested(127), Dictionary{{"l", Array{nestedValues(127).at("a")}}}},
      {"ListElementNesting128", listOfNested(128), std::nullopt},
      // A list of plain values: each element its JSON, without a type.
      {"PlainList", fileOf(R"("l":{"type":"plain","value":["x",true,-3,18,[],{"b":{"c":[false]},"a":"\u00e9"}]})"),
       Dictionary{{"l", Array{"x", true, -3, 18, Array{},
                              Dictionary{{"a", "\u00e9"}, {"b", Dictionary{{"c", Array{false}}}}}}}}},
      {"PlainValueThatIsNoList", fileOf(R"("a":{"type":"plain","value":{"k":1}},"b":{"type":"plain","value":"t"})"),
       Dictionary{{"a", Dictionary{{"k", 1}}}, {"b", "t"}}},
      {"PlainElementKeysOutOfOrderAndRepeated",
       fileOf(R"("l":{"type":"plain","value":[{"b":"2","a":1,"a":"1","b":"3"}]})"),
       Dictionary{{"l", Array{Dictionary{{"a", "1"}, {"b", "3"}}}}}},
      {"PlainRealRefused", fileOf(R"("l":{"type":"plain","value":[2.5]})"), std::nullopt},
      {"PlainNullRefused", fileOf(R"("l":{"type":"plain","value":[{"a":null}]})"), std::nullopt},
      {"PlainIntegerAboveInt64", fileOf(R"("l":{"type":"plain","value":[9223372036854775808]})"), std::nullopt},
      {"PlainElementNesting127", plainListOfNested(127), Dictionary{{"l", Array{nestedLists(127)}}}},
      {"PlainElementNesting128", plainListOfNested(128), std::nullopt},
      {"VersionAsText", R"({"values":{},"version":"1"})", std::nullopt},
      // The number 1 however it is written, as earlier builds read it; no other number.
      {"VersionWithAFraction", R"({"values":{"a":)" + one + R"(},"version":1.0})", Dictionary{{"a", 1}}},
      {"VersionWithAnExponent", R"({"values":{"a":)" + one + R"(},"version":1e0})", Dictionary{{"a", 1}}},
      {"VersionOneAndAHalf", R"({"values":{"a":)" + one + R"(},"version":1.5})", std::nullopt},
      {"VersionMinusOne", R"({"values":{"a":)" + one + R"(},"version":-1})", std::nullopt},
      {"VersionTwoAsAFraction", R"({"values":{"a":)" + one + R"(},"version":2.0})", std::nullopt},
      {"ValuesNotAnObject", R"({"values":[],"version":1})", std::nullopt},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, UserDefaultsFileTest, ::testing::ValuesIn(fileCases()),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

/// A writer that runs its tasks when the test says, in the order it says.
class HeldTasks final : public DispatchQueue {
 public:
  void async(Task task) override { tasks_.push_back(std::move(task)); }
  void asyncAfter(Seconds, Task task) override { async(std::move(task)); }
  bool isCurrent() const override { return false; }

  std::size_t count() const { return tasks_.size(); }
  void run(bool newestFirst = false) {
    auto tasks = std::exchange(tasks_, {});
    if (newestFirst) std::reverse(tasks.begin(), tasks.end());
    for (auto& task : tasks) task();
  }

 private:
  std::vector<Task> tasks_;
};

TEST_F(UserDefaultsTest, ChangesOfARunLoopPassAreSavedTogetherByTheWriterWhenItEnds) {
  const auto file = root / "pass.json";
  RunLoop loop(std::make_shared<ManualClock>());
  UserDefaults(file).setObject(PropertyList("kept"), "old");
  HeldTasks writer;
  UserDefaults defaults(file, std::nullopt, &writer);
  loop.post([&] {
    defaults.setObject(PropertyList("alice"), "user");
    defaults.setInteger(3, "count");
    defaults.removeObjectForKey("old");
    // Not on disk before the pass ends, also when asked to save now.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(writer.count(), 0U);
  });
  loop.post([&] { defaults.setBool(true, "later in the pass"); });
  loop.runUntilIdle();
  // The pass did not wait for the file: one save is handed to the writer.
  ASSERT_EQ(writer.count(), 1U);
  EXPECT_EQ(UserDefaults(file).stringForKey("old"), "kept");
  writer.run();
  UserDefaults saved(file);
  EXPECT_FALSE(saved.objectForKey("old"));
  EXPECT_EQ(saved.stringForKey("user"), "alice");
  EXPECT_EQ(saved.integerForKey("count"), 3);
  EXPECT_TRUE(saved.boolForKey("later in the pass"));

  // A store that goes before its pass ends saves as it goes; the save queued for it does nothing.
  loop.post([&] {
    auto gone = std::make_unique<UserDefaults>(file);
    gone->setObject(PropertyList("bob"), "user");
    gone.reset();
    EXPECT_EQ(UserDefaults(file).stringForKey("user"), "bob");
  });
  loop.runUntilIdle();
  EXPECT_EQ(UserDefaults(file).stringForKey("user"), "bob");
  EXPECT_EQ(writer.count(), 0U);
}

TEST_F(UserDefaultsTest, AnOlderSaveNeverOvertakesANewerOne) {
  const auto file = root / "order.json";
  RunLoop loop(std::make_shared<ManualClock>());
  HeldTasks writer;
  UserDefaults defaults(file, std::nullopt, &writer);
  const auto list = [&](std::vector<std::string> texts) {
    defaults.setArray(
        texts.size(), [&](std::size_t i) { return PropertyList(texts[i]); }, "list");
  };
  const auto pass = [&](const std::function<void()>& changes) {
    loop.post(changes);
    loop.runUntilIdle();
  };
  pass([&] {
    defaults.setObject(PropertyList("first"), "user");
    list({"a", "b"});
  });
  pass([&] {
    defaults.setObject(PropertyList("second"), "user");
    list({"a", "c", "d"});
  });
  ASSERT_EQ(writer.count(), 2U);
  EXPECT_FALSE(fs::exists(file));
  // Even run the wrong way round, the older save leaves the file to the newer one.
  writer.run(/*newestFirst=*/true);
  UserDefaults saved(file);
  EXPECT_EQ(saved.stringForKey("user"), "second");
  EXPECT_EQ(saved.arrayForKey("list"), (Array{PropertyList("a"), PropertyList("c"), PropertyList("d")}));
  EXPECT_THAT(filesInRoot(), ::testing::ElementsAre("order.json"));

  // Saves run as they come land each in turn.
  pass([&] { list({"e"}); });
  writer.run();
  EXPECT_EQ(UserDefaults(file).arrayForKey("list"), Array{PropertyList("e")});
  pass([&] { defaults.removeObjectForKey("list"); });
  writer.run();
  EXPECT_FALSE(UserDefaults(file).objectForKey("list"));
  EXPECT_EQ(UserDefaults(file).stringForKey("user"), "second");
}

TEST_F(UserDefaultsTest, SynchronizeWaitsForTheSaveOfAPassThatEnded) {
  const auto file = root / "wait.json";
  RunLoop loop(std::make_shared<ManualClock>());
  UserDefaults defaults(file);
  for (int round = 1; round <= 20; ++round) {
    loop.post([&] {
      defaults.setArray(
          1000, [&](std::size_t i) { return PropertyList(static_cast<std::int64_t>(i) * round); }, "list");
    });
    loop.runUntilIdle();
    EXPECT_TRUE(defaults.synchronize());
    const auto saved = UserDefaults(file).arrayForKey("list");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 1000U);
    EXPECT_EQ(saved->back(), PropertyList(std::int64_t{999} * round));
  }
}

// A save that fails (here a folder in the file's place: its rename fails, as one on a full disk
// does) is told once and kept; it is written by the next change, by the retry a while later on the
// main loop, or by the end of the process, whichever comes first once it can be written.
TEST_F(UserDefaultsTest, AFailedSaveIsToldOnceKeptAndWrittenAgainOnceItCan) {
  auto clock = std::make_shared<ManualClock>();
  RunLoop::resetMainForTesting(clock);
  auto& loop = RunLoop::main();
  const auto read = [](const fs::path& file) { return UserDefaults(file).dictionaryRepresentation(); };
  struct Case {
    const char* writtenBy;
    std::function<void(UserDefaults&)> writeAgain;
    Dictionary saved;
  };
  const Case cases[] = {
      {"the next change",
       [&](UserDefaults& store) {
         loop.post([&] { store.setInteger(3, "c"); });
         loop.runUntilIdle();
         EXPECT_TRUE(store.synchronize());
       },
       Dictionary{{"a", 1}, {"b", 2}, {"c", 3}}},
      {"the retry",
       [&](UserDefaults& store) {
         loop.advance(Seconds(UserDefaults::kRetryAfterSeconds - 1));
         UserDefaults::waitForAllSaves();
         EXPECT_FALSE(fs::exists(store.file().value())) << "written before its time";
         loop.advance(Seconds(1));
         UserDefaults::waitForAllSaves();
       },
       Dictionary{{"a", 1}, {"b", 2}}},
      {"the end", [](UserDefaults&) { EXPECT_TRUE(UserDefaults::saveAllBeforeTheEnd().empty()); },
       Dictionary{{"a", 1}, {"b", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writtenBy);
    const auto file = root / (std::string(c.writtenBy) + ".json");
    UserDefaults store(file);
    const auto toldBefore = UserDefaults::problemCount();
    fs::create_directories(file / "in the way");
    for (const auto& [key, value] : {std::pair{"a", 1}, std::pair{"b", 2}}) {
      loop.post([&store, key, value] { store.setInteger(value, key); });
      loop.runUntilIdle();
      EXPECT_FALSE(store.synchronize());
      ASSERT_TRUE(store.error());
      EXPECT_EQ(store.error()->kind, UserDefaultsError::Kind::writeFailed);
    }
    // Told once, however often it fails.
    const auto told = UserDefaults::problemsFrom(toldBefore);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].kind, UserDefaultsError::Kind::writeFailed);
    EXPECT_EQ(told[0].file, file);
    EXPECT_THAT(told[0].message, ::testing::HasSubstr("Could not write " + file.string()));
    fs::remove_all(file);
    c.writeAgain(store);
    EXPECT_EQ(read(file), c.saved);
    EXPECT_FALSE(store.error());
    EXPECT_EQ(UserDefaults::problemCount(), toldBefore + 1);
  }

  // A store still failing at the end is told as lost.
  const auto file = root / "lost.json";
  UserDefaults store(file);
  fs::create_directories(file / "in the way");
  loop.post([&] { store.setInteger(1, "a"); });
  loop.runUntilIdle();
  EXPECT_FALSE(store.synchronize());
  const auto lost = UserDefaults::saveAllBeforeTheEnd();
  ASSERT_EQ(lost.size(), 1U);
  EXPECT_EQ(lost[0].file, file);
  fs::remove_all(file);
}

TEST_F(UserDefaultsTest, MissingFileIsAnEmptyStoreAndNothingIsWrittenUntilAChange) {
  const auto defaults = UserDefaults::standard();
  EXPECT_FALSE(defaults->error());
  EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
  EXPECT_FALSE(fs::exists(root));
  defaults->removeObjectForKey("nothing");
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(UserDefaultsTest, SettingWhatTheStoreHoldsWritesNothing) {
  const auto file = root / "same.json";
  UserDefaults defaults(file);
  const PropertyList shares(Dictionary{{"shares", Array{PropertyList("a"), PropertyList(2)}}});
  defaults.setObject(PropertyList("alice"), "user");
  defaults.setObject(shares, "files");
  // A mark in the file shows whether the store wrote it again.
  const std::string marked = readFile(file) + " ";
  writeFile(file, marked);
  defaults.setObject(PropertyList("alice"), "user");
  defaults.setObject(shares, "files");
  EXPECT_EQ(readFile(file), marked);
  defaults.setObject(PropertyList(Dictionary{{"shares", Array{PropertyList("a"), PropertyList(3)}}}), "files");
  EXPECT_NE(readFile(file), marked);
  EXPECT_EQ(UserDefaults(file).stringForKey("user"), "alice");
}

TEST_F(UserDefaultsTest, AListSetElementByElementReadsAsAnyListAndIsWrittenOnlyWhenItChanges) {
  const auto file = root / "list.json";
  UserDefaults defaults(file);
  const Array shares{Dictionary{{"path", "smb://h/a"}, {"reachable", false}},
                     Dictionary{{"path", "dav \"\u2713\"\n"}, {"port", 445}, {"none", Array{}}}};
  const auto element = [&](std::size_t i) { return shares[i]; };
  defaults.setArray(shares.size(), element, "Shares");
  defaults.setObject("text", "name");
  EXPECT_EQ(defaults.arrayForKey("Shares"), shares);
  EXPECT_EQ(defaults.dictionaryRepresentation().at("Shares"), PropertyList(shares));
  Array seen;
  const auto collect = [&](const PropertyList& item) { seen.push_back(item); };
  EXPECT_EQ(defaults.forEachElement("Shares", collect), UserDefaults::ListReading::read);
  EXPECT_EQ(seen, shares);
  EXPECT_EQ(defaults.forEachElement("missing", collect), UserDefaults::ListReading::missing);
  EXPECT_EQ(defaults.forEachElement("name", collect), UserDefaults::ListReading::notAList);

  // A mark in the file shows whether the store wrote it again.
  const std::string marked = readFile(file) + " ";
  writeFile(file, marked);
  defaults.setArray(shares.size(), element, "Shares");
  EXPECT_EQ(readFile(file), marked);
  defaults.setArray(1, element, "Shares");
  EXPECT_NE(readFile(file), marked);
  const std::string text = readFile(file);
  EXPECT_EQ(text, laidOut(nlohmann::json::parse(text)));

  // Read back, from a file as any list is written (and the other way round).
  UserDefaults loaded(file);
  EXPECT_EQ(loaded.arrayForKey("Shares"), Array{shares[0]});
  EXPECT_EQ(loaded.stringForKey("name"), "text");
  loaded.setObject(PropertyList(shares), "Shares");
  seen.clear();
  EXPECT_EQ(UserDefaults(file).forEachElement("Shares", collect), UserDefaults::ListReading::read);
  EXPECT_EQ(seen, shares);
  loaded.setArray(shares.size(), element, "Shares");
  loaded.setObject(PropertyList(3), "Shares");
  EXPECT_EQ(UserDefaults(file).integerForKey("Shares"), 3);
  loaded.setArray(shares.size(), element, "Shares");
  loaded.removeObjectForKey("Shares");
  EXPECT_FALSE(loaded.objectForKey("Shares"));
  EXPECT_FALSE(UserDefaults(file).objectForKey("Shares"));

  // Packed elsewhere, taken whole: read and written as a list set here, and not written again when
  // it is the same.
  auto packed = UserDefaults::packArray(shares.size(), element);
  loaded.setObject(PropertyList(3), "Shares");
  loaded.setArray(std::move(packed), "Shares");
  EXPECT_EQ(loaded.arrayForKey("Shares"), shares);
  EXPECT_EQ(UserDefaults(file).arrayForKey("Shares"), shares);
  const std::string packedMark = readFile(file) + " ";
  writeFile(file, packedMark);
  loaded.setArray(UserDefaults::packArray(shares.size(), element), "Shares");
  EXPECT_EQ(readFile(file), packedMark);
  loaded.setArray(UserDefaults::packArray(0, element), "Shares");
  EXPECT_EQ(UserDefaults(file).arrayForKey("Shares"), Array{});
}

TEST_F(UserDefaultsTest, ADictionaryWrittenMemberByMemberIsPackedAsItsValue) {
  using Member = std::pair<std::string, PropertyList>;
  std::vector<Member> many;
  many.reserve(130);
  for (int i = 0; i < 130; ++i) many.emplace_back("k" + std::to_string(1000 + i), PropertyList(i % 3 == 0));
  const std::vector<std::pair<std::string, std::vector<Member>>> rows{
      {"none", {}},
      {"in order", {{"a", "x"}, {"b", true}, {"c", false}}},
      {"out of order", {{"b", true}, {"a", "x"}}},
      {"a key twice", {{"a", "first"}, {"b", false}, {"a", "last"}}},
      {"more than 127", many},
  };
  for (const auto& [name, members] : rows) {
    SCOPED_TRACE(name);
    Dictionary value;
    for (const auto& [key, item] : members) value.insert_or_assign(key, item);
    const auto write = [&](std::size_t, UserDefaults::PackedDictionary& dictionary) {
      for (const auto& [key, item] : members) {
        if (const auto* text = item.getIf<std::string>()) dictionary.setString(key, *text);
        if (const auto* flag = item.getIf<bool>()) dictionary.setBool(key, *flag);
      }
    };
    // Three of them: the later ones are packed after others in their block.
    EXPECT_TRUE(UserDefaults::packDictionaries(3, write) ==
                UserDefaults::packArray(3, [&](std::size_t) { return PropertyList(value); }));
    UserDefaults store(root / "written.json");
    store.setArray(UserDefaults::packDictionaries(3, write), "l");
    EXPECT_EQ(store.arrayForKey("l"), Array(3, PropertyList(value)));
    store.setDictionaries(3, write, "set");
    EXPECT_EQ(store.arrayForKey("set"), Array(3, PropertyList(value)));
  }
}

TEST_F(UserDefaultsTest, AListReadFromItsFileIsNotWrittenAgainWhenSetTheSame) {
  Dictionary many;
  for (int i = 0; i < 130; ++i) many.emplace("k" + std::to_string(i), PropertyList(i % 2 == 0));
  const std::vector<std::pair<std::string, Array>> lists{
      {"as the store writes it", {Dictionary{{"a", "x"}, {"b", true}}, Array{1, "y", Array{}}}},
      {"many members", {PropertyList(many), Array(200, PropertyList("z"))}},
  };
  for (const auto& [name, list] : lists) {
    SCOPED_TRACE(name);
    const auto file = root / "again.json";
    UserDefaults(file).setArray(
        list.size(), [&](std::size_t i) { return list[i]; }, "l");
    const std::string marked = readFile(file) + " ";
    writeFile(file, marked);
    UserDefaults loaded(file);
    EXPECT_EQ(loaded.arrayForKey("l"), list);
    loaded.setArray(
        list.size(), [&](std::size_t i) { return list[i]; }, "l");
    EXPECT_EQ(readFile(file), marked);
  }
  // Keys given out of order and one twice read as the last of each, sorted: the same list.
  const auto file = root / "shuffled.json";
  writeFile(file,
            fileOf(R"("l":{"type":"array","value":[{"type":"dictionary","value":{"b":{"type":"bool","value":true},)"
                   R"("a":{"type":"string","value":"w"},"a":{"type":"string","value":"x"}}}]})"));
  const std::string marked = readFile(file);
  UserDefaults loaded(file);
  const Array same{Dictionary{{"a", "x"}, {"b", true}}};
  loaded.setArray(
      same.size(), [&](std::size_t i) { return same[i]; }, "l");
  EXPECT_EQ(readFile(file), marked);
}

TEST_F(UserDefaultsTest, PackedElementsAreReadWhereTheyLieMemberByMember) {
  const auto epoch = Clock::Wall(Clock::Wall::duration(0));
  const Dictionary record{{"a", Array{1, Dictionary{{"x", "in"}}, PropertyList::Data{1, 2}}},
                          {"b", "text"},
                          {"c", 2.5},
                          {"d", true},
                          {"e", Dictionary{{"y", false}}},
                          {"f", epoch},
                          {"g", false}};
  // What a walk of an element sees: each member's key, and its text or flag or "-".
  const auto walk = [](const UserDefaults::PackedValue& element) {
    std::string seen;
    const bool dictionary = element.forEachMember([&](std::string_view key, const UserDefaults::PackedValue& value) {
      seen += std::string(key) + "=";
      if (auto text = value.string()) seen += "'" + std::string(*text) + "'";
      if (auto flag = value.boolean()) seen += *flag ? "yes" : "no";
      if (!value.string() && !value.boolean()) seen += "-";
      seen += " ";
    });
    return dictionary ? seen : "not a dictionary";
  };
  const auto elementsOf = [&](const UserDefaults& defaults, std::string_view key) {
    std::vector<std::string> seen;
    const auto found = defaults.forEachPackedElement(
        key, [&](const UserDefaults::PackedValue& element) { seen.push_back(walk(element)); });
    return std::make_pair(found, seen);
  };
  // The same, through the list the store lends.
  const auto lentElementsOf = [&](const UserDefaults& defaults, std::string_view key) {
    UserDefaults::PackedList lent;
    const auto found = defaults.packedList(key, lent);
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < lent.size(); ++i) seen.push_back(walk(lent[i]));
    return std::make_pair(found, seen);
  };
  const std::vector<std::string> expected{"a=- b='text' c=- d=yes e=- f=- g=no ", "not a dictionary"};

  const auto file = root / "packed.json";
  UserDefaults defaults(file);
  const Array list{record, "loose"};
  defaults.setArray(
      list.size(), [&](std::size_t i) { return list[i]; }, "held");
  defaults.registerDefaults({{"registered", list}, {"other", 1}});
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(elementsOf(defaults, "held"), std::make_pair(UserDefaults::ListReading::read, expected));
  EXPECT_EQ(elementsOf(UserDefaults(file), "held"), std::make_pair(UserDefaults::ListReading::read, expected));
  EXPECT_EQ(elementsOf(defaults, "registered"), std::make_pair(UserDefaults::ListReading::read, expected));
  EXPECT_EQ(elementsOf(defaults, "other").first, UserDefaults::ListReading::notAList);
  EXPECT_EQ(elementsOf(defaults, "missing").first, UserDefaults::ListReading::missing);
  EXPECT_EQ(lentElementsOf(defaults, "held"), std::make_pair(UserDefaults::ListReading::read, expected));
  EXPECT_EQ(lentElementsOf(UserDefaults(file), "held"), std::make_pair(UserDefaults::ListReading::read, expected));
  EXPECT_EQ(lentElementsOf(defaults, "registered"), std::make_pair(UserDefaults::ListReading::read, expected));
  EXPECT_EQ(lentElementsOf(defaults, "other"),
            std::make_pair(UserDefaults::ListReading::notAList, std::vector<std::string>{}));
  EXPECT_EQ(lentElementsOf(defaults, "missing"),
            std::make_pair(UserDefaults::ListReading::missing, std::vector<std::string>{}));
}

TEST_F(UserDefaultsTest, ALentListStaysAsItWasWhateverTheStoreDoesMeanwhile) {
  const auto file = root / "lent.json";
  UserDefaults defaults(file);
  const auto texts = [](const UserDefaults::PackedList& list) {
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < list.size(); ++i) seen.emplace_back(list[i].string().value_or("-"));
    return seen;
  };
  const auto set = [&](std::vector<std::string> items) {
    defaults.setArray(
        items.size(), [&](std::size_t i) { return PropertyList(items[i]); }, "list");
  };
  set({"a", "b", "c"});
  const std::vector<std::string> before{"a", "b", "c"};
  // Each way the store changes a list it holds: an element in place, one more, fewer, a list set whole,
  // none at all.
  const std::vector<std::pair<std::string, std::function<void()>>> changes{
      {"an element changed",
       [&] {
         set({"a", "x", "c"});
       }},
      {"one added",
       [&] {
         set({"a", "b", "c", "d"});
       }},
      {"fewer", [&] { set({"a"}); }},
      {"set whole",
       [&] {
         defaults.setArray(UserDefaults::packArray(1, [](std::size_t) { return PropertyList("whole"); }), "list");
       }},
      {"removed", [&] { defaults.removeObjectForKey("list"); }},
  };
  for (const auto& [name, change] : changes) {
    set(before);
    UserDefaults::PackedList lent;
    ASSERT_EQ(defaults.packedList("list", lent), UserDefaults::ListReading::read) << name;
    change();
    EXPECT_EQ(texts(lent), before) << name;
    UserDefaults::PackedList now;
    defaults.packedList("list", now);
    EXPECT_NE(texts(now), before) << name;
  }
  // Lent while a save reads it too: the save and the lent list both keep what they read.
  set(before);
  UserDefaults::PackedList lent;
  defaults.packedList("list", lent);
  set({"a", "b", "z"});
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(texts(lent), before);
  EXPECT_EQ(UserDefaults(file).arrayForKey("list"), (Array{"a", "b", "z"}));
}

TEST_F(UserDefaultsTest, ALongListIsRewrittenWithoutACopyOfItOrOfItsText) {
  const auto file = root / "long.json";
  UserDefaults defaults(file);
  constexpr std::size_t kCount = 20'000;
  const auto share = [](std::size_t i, bool reachable) {
    return PropertyList(Dictionary{{"path", "https://files.test/dav/" + std::to_string(i)},
                                   {"passwordId", "0B000000-0000-4000-8000-" + std::to_string(100'000'000'000 + i)},
                                   {"reachable", reachable},
                                   {"shareManaged", true}});
  };
  defaults.setArray(
      kCount, [&](std::size_t i) { return share(i, false); }, "Shares");
  const auto size = fs::file_size(file);
  std::optional<std::size_t> peak;
  {
    testing::HeapPeak heap;
    // Every element changes, and the file is written anew.
    defaults.setArray(
        kCount, [&](std::size_t i) { return share(i, true); }, "Shares");
    peak = heap.peak();
  }
  EXPECT_EQ(defaults.arrayForKey("Shares")->back(), share(kCount - 1, true));
  EXPECT_EQ(UserDefaults(file).arrayForKey("Shares")->front(), share(0, true));
  if (!peak) GTEST_SKIP() << "the heap is counted under a sanitizer only";
  // The file is megabytes; the list's elements, or its text, would take about as much again.
  EXPECT_LT(*peak, size / 8) << size;
}

TEST_F(UserDefaultsTest, SuitesAreSharedPerNameAndNamesMustBePlainFileNames) {
  const auto a = UserDefaults::suite("group.com.example.files");
  EXPECT_EQ(a, UserDefaults::suite("group.com.example.files"));
  EXPECT_NE(a, UserDefaults::standard());
  EXPECT_EQ(a->file(), root / "group.com.example.files.json");
  for (const char* bad : {"", "..", ".hidden", "a/b", "../escape", "tab\there"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(UserDefaults::suite(bad), nullptr);
  }
}

TEST_F(UserDefaultsTest, RootFollowsXdgDataHome) {
  UserDefaults::setRootForTesting(std::nullopt);
  auto saved = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  auto restore = [](const char* name, const std::optional<std::string>& value) {
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  };
  const auto previousData = saved("XDG_DATA_HOME");
  const auto previousHome = saved("HOME");
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(UserDefaults::rootDirectory(), fs::path("/data/home/brenvold/defaults"));
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(UserDefaults::rootDirectory(), fs::path("/home/someone/.local/share/brenvold/defaults"));
  restore("XDG_DATA_HOME", previousData);
  restore("HOME", previousHome);
}

TEST_F(UserDefaultsTest, ChangesFromSeveralThreadsAreAllKept) {
  const auto defaults = UserDefaults::suite("threads");
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        defaults->setInteger(i, "k" + std::to_string(t) + "-" + std::to_string(i));
        (void)defaults->integerForKey("k0-0");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  UserDefaults::setRootForTesting(root);
  EXPECT_EQ(UserDefaults::suite("threads")->dictionaryRepresentation().size(), 80u);
}

}  // namespace
}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
#include "app/config/ManagedConfiguration.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/config/fuzz/PlistFuzzing.h"
#include "app/support/UserDefaultsSetSaveObject.h"
#include "platform/foundation/Log.h"
#include "platform/testing/ScratchPath.h"

namespace brenvold {
namespace {

using platform::PropertyList;
using Dictionary = PropertyList::Dictionary;

// Checks how a managed configuration is obtained from user defaults or from a property-list file,
// and what the XML reader underneath accepts. The two sources fail differently: defaults without a
// dictionary give null, while an unreadable file gives a configuration over an empty dictionary.
// The file tests write to a scratch path and load it; the reader's limits are tested directly on
// texts. The last parts check that the device password stays out of all output, replay the fuzzing
// corpus and cover the helper that stores texts in user defaults.
std::string key() { return std::string(ManagedConfiguration::kDefaultsKey); }

TEST(ManagedConfigurationTest, FromDefaultsNeedsADictionary) {
  platform::UserDefaults defaults;
  EXPECT_EQ(ManagedConfiguration::fromDefaults(defaults), nullptr);
  // A value of another type under the right key is treated like no value.
  defaults.setObject(PropertyList("not a dictionary"), key());
  EXPECT_EQ(ManagedConfiguration::fromDefaults(defaults), nullptr);

  // An empty dictionary is still a dictionary, so there is an object whose accessors all answer
  // absent or false.
  defaults.setObject(PropertyList(Dictionary{}), key());
  auto empty = ManagedConfiguration::fromDefaults(defaults);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->serverUrl(), std::nullopt);
  EXPECT_EQ(empty->deviceUuid(), std::nullopt);
  EXPECT_EQ(empty->devicePassword(), std::nullopt);
  EXPECT_FALSE(empty->hideDataCollectionHint());
}

TEST(ManagedConfigurationTest, AccessorsTakeOnlyTheExactType) {
  struct Case {
    Dictionary dict;
    std::optional<std::string> serverUrl, deviceUuid, devicePassword;
    bool hide;
  };
  // Nothing is converted: the number 5 is no address, and neither the text "true" nor the number 1
  // is a flag. An empty text has the right type and is returned as "", not as absent.
  const Case cases[] = {
      {{{"serverUrl", "https://mdm.example"},
        {"deviceUuid", "U-1"},
        {"devicePassword", "key"},
        {"hideDataCollectionHint", true}},
       "https://mdm.example",
       "U-1",
       "key",
       true},
      {{{"serverUrl", 5},
        {"deviceUuid", true},
        {"devicePassword", PropertyList::Data{1, 2}},
        {"hideDataCollectionHint", "true"}},
       std::nullopt,
       std::nullopt,
       std::nullopt,
       false},
      {{{"hideDataCollectionHint", 1}}, std::nullopt, std::nullopt, std::nullopt, false},
      {{{"hideDataCollectionHint", false}, {"serverUrl", ""}}, "", std::nullopt, std::nullopt, false},
      {{{"other", "x"}}, std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    platform::UserDefaults defaults;
    defaults.setObject(PropertyList(c.dict), key());
    auto config = ManagedConfiguration::fromDefaults(defaults);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->serverUrl(), c.serverUrl);
    EXPECT_EQ(config->deviceUuid(), c.deviceUuid);
    EXPECT_EQ(config->devicePassword(), c.devicePassword);
    EXPECT_EQ(config->hideDataCollectionHint(), c.hide);
    // The dictionary is kept whole, including unknown keys such as "other" and values the
    // accessors refuse.
    EXPECT_EQ(config->dict(), c.dict);
  }
}

// A configuration is a snapshot; the change is seen because fromDefaults is called again, not
// because an existing object is updated.
TEST(ManagedConfigurationTest, SeesChangesAtTheNextAccess) {
  platform::UserDefaults defaults;
  defaults.setObject(PropertyList(Dictionary{{"serverUrl", "https://a"}}), key());
  EXPECT_EQ(ManagedConfiguration::fromDefaults(defaults)->serverUrl(), "https://a");
  defaults.setObject(PropertyList(Dictionary{{"serverUrl", "https://b"}}), key());
  EXPECT_EQ(ManagedConfiguration::fromDefaults(defaults)->serverUrl(), "https://b");
}

// Wraps a body in the property-list frame, writes it to a scratch file and loads that file.
class PlistFileTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(path); }
  // The raw text must begin with "<?xml", since XML allows nothing before the declaration. The
  // stream is a temporary and is closed before the file is read.
  std::shared_ptr<ManagedConfiguration> load(const std::string& body) {
    std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist>
<plist version="1.0">)" << body
                        << "</plist>\n";
    return ManagedConfiguration::fromPlistWithPath(path);
  }
  std::filesystem::path path = platform::testing::scratchPath("brenvold-managed") += ".plist";
};

// Goes through the element types and through what the parser has to undo: the entity &amp; becomes
// "&", the character reference U+002D becomes "-", and the comment between the entries is skipped.
TEST_F(PlistFileTest, ReadsTheConfigurationOfTheCommand) {
  auto config = load(R"(
<dict>
  <key>Command</key>
  <dict>
    <key>RequestType</key><string>Settings</string>
    <key>Configuration</key>
    <dict>
      <!-- preset by the administrator -->
      <key>serverUrl</key><string>https://mdm.example/a&amp;b</string>
      <key>deviceUuid</key><string>U&#x2D;1</string>
      <key>hideDataCollectionHint</key><true/>
      <key>count</key><integer>-3</integer>
      <key>ratio</key><real>0.5</real>
      <key>blob</key><data>
        AAEC
      </data>
      <key>when</key><date>2024-01-02T03:04:05Z</date>
      <key>list</key><array><string/><false/></array>
    </dict>
  </dict>
</dict>)");
  EXPECT_EQ(config->serverUrl(), "https://mdm.example/a&b");
  EXPECT_EQ(config->deviceUuid(), "U-1");
  EXPECT_TRUE(config->hideDataCollectionHint());
  EXPECT_EQ(config->dict().at("count"), PropertyList(-3));
  EXPECT_EQ(config->dict().at("ratio"), PropertyList(0.5));
  // "AAEC" is Base64 for the bytes 0, 1, 2; the line breaks and blanks around it do not count.
  EXPECT_EQ(config->dict().at("blob"), PropertyList(PropertyList::Data{0, 1, 2}));
  // A self-closed string element is an empty text, not a missing entry.
  EXPECT_EQ(config->dict().at("list"), PropertyList(PropertyList::Array{PropertyList(""), PropertyList(false)}));
  using namespace std::chrono;
  EXPECT_EQ(config->dict().at("when"), PropertyList(platform::Clock::Wall{sys_days{2024y / 1 / 2} + 3h + 4min + 5s}));
}

TEST_F(PlistFileTest, AnythingMissingOrBrokenGivesAnEmptyConfiguration) {
  // Some bodies are well formed but have the wrong type on the way to "Configuration"; the others
  // cannot be parsed. The one with the integer "x" fails through its unclosed dict, as a bad
  // number alone would read as 0.
  const char* bodies[] = {
      "<dict><key>Command</key><dict><key>Other</key><dict/></dict></dict>",
      "<dict><key>Command</key><string>x</string></dict>",
      "<dict><key>Command</key><dict><key>Configuration</key><array/></dict></dict>",
      "<dict><key>Command</key><dict><key>Configuration</key><dict><key>serverUrl</key></dict></dict></dict>",
      "<dict><key>Command</key><dict><key>Configuration</key><dict><key>a</key><integer>x</integer></dict></dict>",
      "<array/>",
      ("<dict><key>Command</key><dict><key>Configuration</key><dict><key>a</key><string>&bogus;</string></dict>"
       "</dict></dict>"),
  };
  for (const char* body : bodies) {
    auto config = load(body);
    // Stops the test here, because the next lines use the pointer.
    ASSERT_NE(config, nullptr) << body;
    EXPECT_TRUE(config->dict().empty()) << body;
    EXPECT_EQ(config->serverUrl(), std::nullopt);
    EXPECT_FALSE(config->hideDataCollectionHint());
  }
  auto missing = ManagedConfiguration::fromPlistWithPath(path.string() + ".missing");
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->dict().empty());
  EXPECT_EQ(readXmlPropertyList(std::string(200, '<')), std::nullopt);
  // One hundred arrays opened and none closed: deeper than the 64 levels allowed, and incomplete
  // as well.
  std::string deep = "<plist>";
  for (int i = 0; i < 100; ++i) deep += "<array>";
  EXPECT_EQ(readXmlPropertyList(deep), std::nullopt);
}

// Binary mode keeps the bytes unchanged and the string may contain NUL bytes. A file that cannot
// be opened gives an empty string, not an error.
std::string corpusFile(const std::string& name) {
  std::ifstream file(std::filesystem::path(BRENVOLD_SOURCE_DIR) / "app/config/fuzz/corpus" / name, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST_F(PlistFileTest, ABinaryFileGivesAnEmptyConfiguration) {
  // The same configuration in both forms; libplist would stop the process on some binary lists.
  for (const char* name : {"managed-command.bin", "binary-key-with-nul.bin", "binary-string-with-nul.bin"}) {
    std::ofstream(path, std::ios::binary) << corpusFile(name);
    EXPECT_TRUE(ManagedConfiguration::fromPlistWithPath(path)->dict().empty()) << name;
  }
  // The counterpart to the loop: the XML form through the same path is read, so the empty results
  // above come from the binary format and not from the way the file is written.
  std::ofstream(path, std::ios::binary) << corpusFile("managed-command.xml");
  EXPECT_EQ(ManagedConfiguration::fromPlistWithPath(path)->devicePassword(), "device-key");
}

TEST(PropertyListTest, WhatLibplistReadsAndWhatIsRefused) {
  // The frame adds no level to the nesting count, as the 64-level check at the end shows.
  const auto wrapped = [](const std::string& body) { return "<plist version=\"1.0\">" + body + "</plist>"; };
  // Opens and closes the same number of arrays, so a refusal can only come from the depth.
  const auto nested = [](int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
      open += "<array>";
      close += "</array>";
    }
    return open + close;
  };
  struct Case {
    const char* what;
    std::string text;
    std::optional<PropertyList> read;
  };
  // An absent result means refused. The limits are tried from both sides: INT64_MAX is read and
  // one more is refused, and 65 levels are refused where 64 are read. The string with the NUL byte
  // is given its length, 8 + 3 + 9 = 20, because construction from the literal alone would stop at
  // the NUL. The oversized text has 256 * 1024 characters before its tags are counted.
  const Case cases[] = {
      {"the largest integers",
       wrapped("<array><integer>9223372036854775807</integer><integer>-9223372036854775808</integer></array>"),
       PropertyList(PropertyList::Array{PropertyList(INT64_MAX), PropertyList(INT64_MIN)})},
      {"beyond 64 signed bits", wrapped("<integer>9223372036854775808</integer>"), std::nullopt},
      {"a string ends at a NUL byte", wrapped(std::string("<string>c\0d</string>", 20)), PropertyList("c")},
      {"a malformed number is 0", wrapped("<dict><key>a</key><integer>x</integer></dict>"),
       PropertyList(Dictionary{{"a", PropertyList(0)}})},
      {"65 levels of nesting", wrapped(nested(65)), std::nullopt},
      {"what follows the end is ignored", wrapped("<true/>") + "<false/>", PropertyList(true)},
      {"not a property list", "devicePassword=secret", std::nullopt},
      {"empty", "", std::nullopt},
      {"longer than 256 KiB", wrapped("<string>" + std::string(256 * 1024, 'x') + "</string>"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readXmlPropertyList(c.text), c.read);
  }
  EXPECT_TRUE(readXmlPropertyList(wrapped(nested(64)))) << "64 levels are read";
}

TEST_F(PlistFileTest, TheDevicePasswordReachesNoLogWhateverTheFile) {
  std::vector<std::string> logged;
  // With debug output on, the most talkative messages are collected too.
  platform::Log::setDebugEnabled(true);
  // The sink refers to the local vector, so the previous one has to be put back before this test
  // ends.
  auto previous = platform::Log::setSink([&](const platform::LogRecord& record) { logged.push_back(record.message); });
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const std::string configuration =
      "<dict><key>Command</key><dict><key>Configuration</key><dict><key>devicePassword</key><string>pw-7f3a</string>";
  // One complete file, then three broken after the password was already read: a mismatched tag, an
  // undefined entity and a text that just stops. Parser errors that quote their surroundings would
  // expose the password there.
  for (const auto& body : {configuration + "</dict></dict></dict>", configuration + "<integer>x</dict></dict></dict>",
                           configuration + "&bogus;</dict></dict></dict>", configuration}) {
    load(body);
  }
  // Ends both captures. Output the parser prints by itself bypasses the log sink and would show up
  // only here.
  const std::string printed = ::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout();
  platform::Log::setSink(previous);
  platform::Log::setDebugEnabled(false);
  EXPECT_EQ(printed.find("pw-7f3a"), std::string::npos) << printed;
  for (const auto& line : logged) EXPECT_EQ(line.find("pw-7f3a"), std::string::npos) << line;
}

// Has no expectation about the results: an input passes when reading it and asking every accessor
// returns normally.
TEST(PlistFuzzCorpusTest, EveryKeptInputReadsWithoutFault) {
  const std::filesystem::path folder = std::filesystem::path(BRENVOLD_SOURCE_DIR) / "app/config/fuzz/corpus";
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    fuzzing::fuzzPropertyList(corpusFile(entry.path().filename().string()));
    ++count;
  }
  // Without this an empty corpus folder would pass unnoticed.
  EXPECT_GT(count, 0u);
}

// Clearing a text must remove the entry. The checks use objectForKey, which tells a removed key
// from a stored empty text.
TEST(UserDefaultsSetSaveObjectTest, EmptyOrAbsentTextRemovesTheKey) {
  platform::UserDefaults defaults;
  setString(defaults, "https://server", "currentUrl", true);
  EXPECT_EQ(defaults.stringForKey("currentUrl"), "https://server");
  setString(defaults, "", "currentUrl", false);
  EXPECT_EQ(defaults.objectForKey("currentUrl"), std::nullopt);
  setString(defaults, "x", "currentUser", false);
  setString(defaults, std::nullopt, "currentUser", true);
  EXPECT_EQ(defaults.objectForKey("currentUser"), std::nullopt);
}

}  // namespace
}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kit/devices/PushDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"

namespace brenvoldkit {
namespace {

/// Installs a known running device and application for the defaults of `PushDevice::init`.
class PushDeviceTest : public ::testing::Test {
 protected:
  // The device and the main bundle are process-wide, so whatever is installed here must be undone
  // in TearDown or it would leak into later tests.
  void SetUp() override {
    platform::DeviceInfo device;
    device.systemVersion = "16.4";
    device.model = "TestPhone";
    device.name = "Test Device";
    previousDevice_ = platform::DeviceInfo::setCurrentForTesting(device);

    // The process id in the name keeps test processes that run at the same time from sharing, and
    // deleting, one another's directory.
    bundleDir_ = std::filesystem::temp_directory_path() / ("push-device-bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bundleDir_);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the bundle is made from the directory.
    std::ofstream(bundleDir_ / "Info.json")
        << R"({"CFBundleIdentifier":"org.example.brenvold","CFBundleVersion":"77"})";
    platform::Bundle::setMainForTesting(std::make_shared<platform::Bundle>(bundleDir_));
  }
  void TearDown() override {
    // The bundle is uninstalled before its directory is removed, so the main bundle never refers
    // to files that are gone.
    platform::Bundle::setMainForTesting(nullptr);
    platform::DeviceInfo::setCurrentForTesting(previousDevice_);
    std::filesystem::remove_all(bundleDir_);
  }

  /// The record of `text` as the view's reader makes it, checked against the one made of its tree
  /// (the same record, or none from both).
  static std::shared_ptr<PushDevice> init(const std::string& text) {
    auto ofTree = PushDevice::init(platform::Json::parse(text));
    std::shared_ptr<PushDevice> ofView;
    // Fragments are allowed so that a text whose root is a bare string, such as "p-1" in quotes,
    // still reaches the record's reader and is refused there rather than by the parser.
    const auto reading = platform::withJsonView(
        text, {.allowFragments = true}, [&](const platform::JsonView& root) { ofView = PushDevice::init(root); });
    // If the text could not be read, the callback would not set a record, and the null result
    // would look like a refused one. This check tells the two apart.
    EXPECT_TRUE(reading) << text;
    EXPECT_EQ(ofTree == nullptr, ofView == nullptr) << text;
    if (ofTree && ofView) {
      // Comparing the written dictionaries covers every key the record writes. Whatever a test
      // then checks on the returned record holds for the tree's record too.
      EXPECT_EQ(ofTree->jsonDictionary(), ofView->jsonDictionary()) << text;
    }
    return ofView;
  }

 private:
  std::optional<platform::DeviceInfo> previousDevice_;
  std::filesystem::path bundleDir_;
};

TEST_F(PushDeviceTest, NewRecordWritesAllKeysWithNulls) {
  PushDevice record;
  record.token = "abc";
  // The text is parsed again with a second JSON library, so the comparison does not rest on the
  // platform's own equality.
  auto written = nlohmann::json::parse(record.jsonDictionary().dump());
  EXPECT_EQ(written, nlohmann::json::parse(R"({
      "uuid":null,"token":"abc","providerType":"","deviceIdentifier":null,"vendor":null,"user":null,
      "model":"","name":"","appPackageName":null,"appVersion":"","language":null,"country":null,
      "badge":0,"osVersion":"","attributes":{}})"));
  // The same number of keys that the API test expects in a request body, so a key added to the
  // record changes both tests.
  EXPECT_EQ(written.size(), 15u);
  EXPECT_EQ(record.jsonRepresentation(), record.jsonDictionary().dump());
}

TEST_F(PushDeviceTest, SubscribedAppsAreTheAttributes) {
  PushDevice record;
  record.attributes = {{"old", "x"}};
  record.setSubscribedApps({{"app-1", "version-9"}});
  // The old entry is gone: setting the apps replaces the attributes and does not merge into them.
  EXPECT_EQ(record.attributes, (PushDevice::Attributes{{"app-1", "version-9"}}));
  // The accessor gives a reference, so an entry added through it lands in the attributes
  // themselves and is written out below.
  record.subscribedApps()["app-2"] = "version-3";
  EXPECT_EQ(record.jsonDictionary()["attributes"],
            platform::Json::parse(R"({"app-1":"version-9","app-2":"version-3"})"));
}

TEST_F(PushDeviceTest, InitNeedsUuidText) {
  EXPECT_EQ(init(R"({"token":"t"})"), nullptr);
  EXPECT_EQ(init(R"({"uuid":7})"), nullptr);
  EXPECT_EQ(init(R"({"uuid":null})"), nullptr);
  // The last two cases have a root that is no object. They must give no record rather than one
  // made up of defaults.
  EXPECT_EQ(init("[]"), nullptr);
  EXPECT_EQ(init(R"("p-1")"), nullptr);
}

TEST_F(PushDeviceTest, InitFillsMissingFactsFromTheRunningDeviceAndApp) {
  auto record = init(R"({"uuid":"p-1"})");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->uuid, "p-1");
  EXPECT_EQ(record->osVersion, "16.4");
  EXPECT_EQ(record->model, "TestPhone");
  EXPECT_EQ(record->name, "Test Device");
  // The next two values come from the Info.json written in SetUp; the three before them come from
  // the installed device.
  EXPECT_EQ(record->appPackageName, "org.example.brenvold");
  EXPECT_EQ(record->appVersion, "77");
  // The provider type, badge and attributes have no counterpart on the device, so they fall back
  // to empty or zero. The optional texts checked last stay unset.
  EXPECT_EQ(record->providerType, "");
  EXPECT_EQ(record->badge, 0);
  EXPECT_TRUE(record->attributes.empty());
  EXPECT_FALSE(record->token || record->vendor || record->deviceIdentifier || record->user || record->language ||
               record->country);
}

TEST_F(PushDeviceTest, InitTakesEveryKeyOfTheRightType) {
  // The device and app facts differ from the fixture's, for instance osVersion "1" against "16.4",
  // so a default that overrode a given value would show. An empty user stays "" and does not
  // become null, and the unknown key "extra" is not written back.
  auto record = init(R"({"uuid":"p-1","token":"t","providerType":"APNS","vendor":"V","deviceIdentifier":"d",
      "user":"","osVersion":"1","model":"m","name":"n","appPackageName":"a","appVersion":"9","language":"de",
      "country":"DE","badge":4,"attributes":{"k":"v"},"extra":true})");
  ASSERT_NE(record, nullptr);
  auto written = nlohmann::json::parse(record->jsonDictionary().dump());
  EXPECT_EQ(written, nlohmann::json::parse(R"({"uuid":"p-1","token":"t","providerType":"APNS","vendor":"V",
      "deviceIdentifier":"d","user":"","osVersion":"1","model":"m","name":"n","appPackageName":"a",
      "appVersion":"9","language":"de","country":"DE","badge":4,"attributes":{"k":"v"}})"));
}

TEST_F(PushDeviceTest, InitTreatsValuesOfAnotherTypeAsMissing) {
  auto record = init(R"({"uuid":"p-1","badge":"3","attributes":{"a":"b","n":1},"token":5,"model":null,
      "appPackageName":false})");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->badge, 0);
  // One number among the attributes drops them all, the valid "a" included. The record itself is
  // still made.
  EXPECT_TRUE(record->attributes.empty());
  EXPECT_FALSE(record->token);
  EXPECT_EQ(record->model, "TestPhone");
  EXPECT_EQ(record->appPackageName, "org.example.brenvold");
}

// The attributes taken from the tree are the texts of the member in any key order; a member that
// is no object or holds anything but texts gives none.
TEST_F(PushDeviceTest, InitTakesTheAttributesTextsInAnyOrder) {
  const struct {
    const char* attributes;
    PushDevice::Attributes expected;
  } cases[] = {
      {R"({"a":"1","b":"2","c":"3"})", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {R"({"c":"3","b":"2","a":"1"})", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {R"({"b":"2","c":"3","a":"1","b":"4"})", {{"a", "1"}, {"b", "4"}, {"c", "3"}}},
      {R"({"a":1,"a":"5"})", {{"a", "5"}}},
      {R"({"a":"5","a":1})", {}},
      {R"({"\u0061":"\u00e9\n"})", {{"a", "\xC3\xA9\n"}}},
      {R"({})", {}},
      {R"({"a":"1","b":null})", {}},
      {R"(["a"])", {}},
      {R"("a")", {}},
      {"null", {}},
  };
  for (const auto& c : cases) {
    // The attributes are spliced in as raw JSON, so a case can be a list, a bare text or null as
    // well as an object.
    const auto record = init(std::string(R"({"uuid":"p-1","attributes":)") + c.attributes + "}");
    // Unusable attributes must never cost the record itself.
    ASSERT_NE(record, nullptr) << c.attributes;
    EXPECT_EQ(record->attributes, c.expected) << c.attributes;
  }
}

// A key given twice counts with its last value, a value of another type included; keys may be escaped.
TEST_F(PushDeviceTest, InitTakesTheLastValueOfARepeatedKey) {
  const struct {
    const char* text;
    const char* written;  ///< the record's uuid, token, badge and attributes; null: no record
  } cases[] = {
      {R"({"uuid":"a","uuid":"b"})", R"({"uuid":"b","token":null,"badge":0,"attributes":{}})"},
      {R"({"uuid":1,"uuid":"b"})", R"({"uuid":"b","token":null,"badge":0,"attributes":{}})"},
      {R"({"uuid":"a","uuid":null})", nullptr},
      {R"({"uuid":"a","token":"t","token":5,"badge":2,"badge":1.5})",
       R"({"uuid":"a","token":null,"badge":0,"attributes":{}})"},
      {R"({"uuid":"a","badge":"2","badge":7,"attributes":{"x":"1"},"attributes":{"y":"2"}})",
       R"({"uuid":"a","token":null,"badge":7,"attributes":{"y":"2"}})"},
      {R"({"uuid":"a","attributes":{"x":"1"},"attributes":[]})",
       R"({"uuid":"a","token":null,"badge":0,"attributes":{}})"},
      {R"({"\u0075uid":"a","to\u006ben":"t\"1","uuid\u0000":"b"})",
       R"({"uuid":"a","token":"t\"1","badge":0,"attributes":{}})"},
  };
  for (const auto& c : cases) {
    const auto record = init(c.text);
    if (c.written == nullptr) {
      EXPECT_EQ(record, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(record, nullptr) << c.text;
    const auto written = record->jsonDictionary();
    // Only these four keys are compared, because the others are filled from the installed device
    // and bundle and would have to be repeated in each case.
    const platform::Json picked = {{"uuid", written["uuid"]},
                                   {"token", written["token"]},
                                   {"badge", written["badge"]},
                                   {"attributes", written["attributes"]}};
    EXPECT_EQ(picked, platform::Json::parse(c.written)) << c.text;
  }
}

}  // namespace
}  // namespace brenvoldkit

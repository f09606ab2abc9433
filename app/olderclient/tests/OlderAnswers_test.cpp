// SPDX-License-Identifier: Apache-2.0
// The older client's answers read through field lists against the older road: the answer parsed
// into a tree and read with the getters (app/support/tests/OlderTreeParse.h), as the handlers did.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "OlderClientTestSupport.h"
#include "app/olderclient/LoadUnboundedDeviceHandler.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/UserModel.h"
#include "app/support/JsonHelper.h"
#include "app/support/tests/OlderTreeParse.h"

namespace brenvold::testing {
namespace {

using Json = nlohmann::json;
using Rows = std::vector<std::pair<std::string, std::string>>;
using olderroad::olderTreeOf;

// Compares two readings of the same JSON answer: the one by the models and the lookup handler, and
// one by getters on a parsed tree. Both sides are flattened into one text, so a single string
// comparison covers all the fields. In that text a missing value is a bare dash and a present one
// stands in quotes, which keeps an empty string apart from a missing one. Roles and settings are
// read straight from the text, while the device lookup goes through the server and its handler.
// The tests with very long answers state their expected values directly instead of asking the
// tree.
std::string text(const std::optional<std::string>& value) { return value ? "'" + *value + "'" : "-"; }

/// The model's rows, then every shape of answer.
Rows withShapes(Rows rows) {
  for (auto& shape : olderroad::olderAnswerShapes()) rows.push_back(std::move(shape));
  return rows;
}

// The four flags come first as digits, in the order of the parameters, then the names sorted by
// uuid, since a map holds them. A developer with one named role X reads "1000 X=first". The order
// of roles in the answer therefore shows only where one uuid occurs twice.
std::string describeRoles(bool developer, bool reviewer, bool store, bool admin,
                          const std::map<std::string, std::string>& named) {
  std::string out =
      std::to_string(developer) + std::to_string(reviewer) + std::to_string(store) + std::to_string(admin);
  for (const auto& [uuid, name] : named) out += " " + uuid + "=" + name;
  return out;
}

// The expected side for roles. An answer without a tree gives "none", whereas a tree without a
// usable `roles` array gives "0000": a readable answer that grants nothing is not the same as an
// unreadable one.
std::string olderRoles(std::string_view answer) {
  const auto json = olderTreeOf(answer);
  if (!json) return "none";
  // Missing, mistyped and empty strings all come back as nullopt, so the callers below need one
  // test for the three.
  const auto nonEmpty = [](const Json& role, const char* key) -> std::optional<std::string> {
    auto it = role.find(key);
    if (it == role.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
    return it->get<std::string>();
  };
  bool developer = false, reviewer = false, store = false, admin = false;
  std::map<std::string, std::string> named;
  // The tree is const here, and `operator[]` on a const object must not be asked for a key that is
  // absent. The two checks before it are therefore needed, in this order.
  if (json->is_object() && json->contains("roles") && (*json)["roles"].is_array()) {
    for (const auto& role : (*json)["roles"]) {
      if (!role.is_object()) continue;
      auto uuid = nonEmpty(role, "uuid");
      // A role without a usable uuid is dropped whole, even if it has a name.
      if (!uuid) continue;
      // The flags gather over all the roles: once set, a later role can't clear one. They depend
      // on the uuid alone, so a reviewer without a name still counts as a reviewer.
      developer = developer || *uuid == "APP_CREATOR" || *uuid == "APP_DEVELOPER";
      reviewer = reviewer || *uuid == "APP_REVIEWER";
      store = store || *uuid == "APPSTORE_USER" || *uuid == "APP_USER";
      admin = admin || *uuid == "ADMIN";
      // The last usable name wins: X named "first" and then "second" ends as "X=second". A later
      // role with the same uuid but no name leaves the earlier name in place.
      if (auto name = nonEmpty(role, "name")) named[*uuid] = *name;
    }
  }
  return describeRoles(developer, reviewer, store, admin, named);
}

// The side under test. It must use the same "none" and the same `describeRoles` as `olderRoles`,
// or the comparison would find differences that come from the text and not from the reading.
std::string readRoles(std::string_view answer) {
  const auto roles = UserRoles::ofAnswer(answer);
  if (!roles) return "none";
  return describeRoles(roles->isDeveloper, roles->isReviewer, roles->isAppstoreUser, roles->isAdmin, roles->named);
}

TEST(OlderAnswersTest, RolesReadAsTheTreeReadThem) {
  // In the first case the usable roles are APP_USER, APP_REVIEWER, ADMIN and APP_CREATOR, which
  // set all four flags. Only APP_USER has a usable name, because the others have none, an empty
  // one and an object. The text is thus "1111 APP_USER=App user".
  for (const auto& [name, answer] : withShapes({
           {"named and unnamed", R"({"roles":[{"uuid":"APP_USER","name":"App user"},{"uuid":"APP_REVIEWER"},
              "not an object",{"uuid":7,"name":"number"},{"uuid":"ADMIN","name":""},{"uuid":"","name":"empty"},
              {"uuid":"APP_CREATOR","name":{"message":"m"}},{"name":"no uuid"},null,[{"uuid":"ADMIN"}]]})"},
           {"every kind", R"({"roles":[{"uuid":"APP_DEVELOPER","name":"D"},{"uuid":"APPSTORE_USER","name":"S"},
              {"uuid":"APP_USER","name":"U &amp; V"},{"uuid":"X","name":"first"},{"uuid":"X","name":"second"}]})"},
           {"roles no array", R"({"roles":{"uuid":"ADMIN","name":"A"}})"},
           {"roles a string", R"({"roles":"ADMIN"})"},
           {"roles null", R"({"roles":null})"},
           {"repeated keys", R"({"roles":[{"uuid":"ADMIN"}],"roles":[{"uuid":"APP_REVIEWER","uuid":"APP_USER",
              "name":"N","name":"M"}]})"},
           {"unicode and escapes", R"({"roles":[{"uuid":"R\u00fc","name":"Gr\u00fc\u00dfe \"q\" \\ \ud83d\ude00"}]})"},
       })) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readRoles(answer), olderRoles(answer));
  }
}

TEST(OlderAnswersTest, OfManyRolesOnlyWhatIsKeptStays) {
  // 200,000 roles, one of them whole: the reading keeps the kinds and the one name.
  std::string answer = R"({"roles":[)";
  // The whole role sits in the middle, at index 123,456, so a reading that stopped early or looked
  // at the ends alone would miss it. The other elements have no uuid.
  for (int i = 0; i < 200'000; ++i) answer += i == 123'456 ? R"({"uuid":"ADMIN","name":"Admins"},)" : R"({"x":1},)";
  // Closes the list after the loop's trailing comma, and puts a second usable role at the very
  // end.
  answer += R"({"uuid":"APP_REVIEWER"}]})";
  const auto roles = UserRoles::ofAnswer(answer);
  ASSERT_TRUE(roles);
  EXPECT_TRUE(roles->isAdmin);
  EXPECT_TRUE(roles->isReviewer);
  EXPECT_FALSE(roles->isDeveloper);
  // The reviewer sets a flag but has no name, so it must not appear in the map.
  EXPECT_EQ(roles->named, (std::map<std::string, std::string>{{"ADMIN", "Admins"}}));
}

std::string describeSettings(const ServerSettingsModel& s) {
  std::string faqs;
  // Dumping each pair as JSON escapes quotes inside the texts, so a question and its answer can't
  // run into each other or into the next pair.
  for (const auto& faq : s.faqs()) faqs += Json{{"title", faq.question}, {"content", faq.answer}}.dump();
  return std::to_string(s.useCategories()) + std::to_string(s.hideAppRequester()) + " title=" + text(s.title()) +
         " email=" + text(s.email()) + " phone=" + text(s.phone()) + " text=" + text(s.supportText()) +
         " imprint=" + text(s.imprintText()) + " faqs=" + faqs;
}

// The expected side for settings. "none" is kept for an answer without a tree; one that parses but
// holds no first result is still described, from whatever the getters yield for a null value.
std::string olderSettings(std::string_view answer) {
  const auto json = olderTreeOf(answer);
  if (!json) return "none";
  auto results = JsonHelper::getArrayFromJson(*json, "results");
  // Takes element 0 and ignores the rest. Without a results array, or with an empty one, `first`
  // stays null and the getters below run on that null.
  const Json first = results && !results->empty() ? (*results)[0] : Json();
  // A part that isn't found becomes null as well, so each part can be missing without affecting
  // how the other two are read.
  auto categories = JsonHelper::getDictionaryFromJson(first, "categories").value_or(Json());
  auto customizing = JsonHelper::getDictionaryFromJson(first, "customizing").value_or(Json());
  auto support = JsonHelper::getDictionaryFromJson(first, "support").value_or(Json());
  std::string faqs;
  // `support` isn't const, so `operator[]` would insert a missing key and would throw on a string
  // or a number. The type and the key are checked first for that reason; the fallback is an empty
  // array, which the loop passes over.
  auto faq =
      support.is_object() && support.contains("faq") && support["faq"].is_array() ? support["faq"] : Json::array();
  for (const auto& entry : faq) {
    auto question = JsonHelper::getFirstLocalizedStringFromJson(entry, "question");
    auto content = JsonHelper::getFirstLocalizedStringFromJson(entry, "answer");
    // Both texts are needed: the entry with the question "Q2" has no answer and adds nothing.
    if (question && content) faqs += Json{{"title", *question}, {"content", *content}}.dump();
  }
  // The defaults differ: `enabled` falls back to true and `hideAppRequester` to false. Swapping
  // them would change the two leading digits for answers that lack these members.
  return std::to_string(JsonHelper::getBoolFromJson(categories, "enabled", true)) +
         std::to_string(JsonHelper::getBoolFromJson(customizing, "hideAppRequester", false)) +
         " title=" + text(JsonHelper::getStringFromJson(customizing, "title")) +
         " email=" + text(JsonHelper::getFirstLocalizedStringFromJson(support, "email")) +
         " phone=" + text(JsonHelper::getFirstLocalizedStringFromJson(support, "phone")) +
         " text=" + text(JsonHelper::getFirstLocalizedStringFromJson(support, "text")) +
         " imprint=" + text(JsonHelper::getFirstLocalizedStringFromJson(support, "imprint")) + " faqs=" + faqs;
}

std::string readSettings(std::string_view answer) {
  const auto settings = ServerSettingsModel::ofAnswer(answer);
  return settings ? describeSettings(*settings) : "none";
}

TEST(OlderAnswersTest, SettingsReadAsTheTreeReadThem) {
  // The cases vary one level at a time: all members, the two booleans with odd types, whole parts
  // of the wrong type, then `results` itself as object, string, empty or null. Several carry a
  // second element with other values, which would show up in the text if the reading went past the
  // first.
  for (const auto& [name, answer] : withShapes({
           {"every member", R"({"results":[{"categories":{"enabled":false},"customizing":{"title":"T &amp; U",
              "hideAppRequester":"X"},"support":{"email":{"de":"d@x","aa":"a@x"},"phone":"+49 &amp;","text":{"en":7},
              "imprint":{"en":{"message":"m"}},"faq":[{"question":"Q1","answer":{"en":"A1"}},{"question":"Q2"},
              "junk",null,{"question":{},"answer":"A3"},{"question":5,"answer":"A4"},{"question":"Q5","answer":"A5"}]}},
              {"categories":{"enabled":false},"customizing":{"title":"second"}}]})"},
           {"first element only", R"({"results":[{"customizing":{"title":"one"}},{"customizing":{"title":"two"}}]})"},
           {"booleans of every kind",
            R"({"results":[{"categories":{"enabled":0.0},"customizing":{"hideAppRequester":2}}]})"},
           {"booleans mistyped",
            R"({"results":[{"categories":{"enabled":"true"},"customizing":{"hideAppRequester":[1]}}]})"},
           {"booleans null",
            R"({"results":[{"categories":{"enabled":null},"customizing":{"hideAppRequester":null}}]})"},
           {"parts mistyped", R"({"results":[{"categories":[{"enabled":false}],"customizing":"x","support":5}]})"},
           {"faq no array", R"({"results":[{"support":{"faq":{"question":"Q","answer":"A"}}}]})"},
           {"results an object", R"({"results":{"customizing":{"title":"alone"}}})"},
           {"results a string", R"({"results":"x"})"},
           {"results empty", R"({"results":[]})"},
           {"results null", R"({"results":null})"},
           {"first element null", R"({"results":[null,{"customizing":{"title":"second"}}]})"},
           {"repeated keys", R"({"results":[{"customizing":{"title":"a","title":"b"}}],"results":[{"support":
              {"email":"e1","email":"e2","faq":[{"question":"q","answer":"a"}],"faq":[]}}]})"},
       })) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readSettings(answer), olderSettings(answer));
  }
}

TEST(OlderAnswersTest, OfManyFaqEntriesOnlyThoseWithBothTextsStay) {
  std::string answer = R"({"results":[{"support":{"faq":[)";
  // These entries have a question but no answer, so none may be kept, however many there are.
  for (int i = 0; i < 200'000; ++i) answer += R"({"question":"Q"},)";
  // The one complete entry comes last, which proves that the reading goes on to the end of the
  // list.
  answer += R"({"question":"Last","answer":"Yes"}]}}]})";
  const auto settings = ServerSettingsModel::ofAnswer(answer);
  ASSERT_TRUE(settings);
  ASSERT_EQ(settings->faqs().size(), 1u);
  EXPECT_EQ(settings->faqs()[0], (ServerSettingsModel::Faq{"Last", "Yes"}));
}

class OlderUnboundedAnswersTest : public OlderClientTest {
 protected:
  // Sends `answer` as the body of a 200, runs the handler on it and returns what the callback got,
  // in the same form as `olderLookup`. The callback writes to a local variable by reference, so
  // the loop has to be pumped here, before this frame ends.
  std::string lookup(const std::string& answer) {
    server.route("GET", "/brenvold/api/v1/devices/unbounded",
                 platform::testing::FakeResponse{200, {}, answer, "application/json"});
    std::optional<std::string> result;
    EXPECT_TRUE(handler->loadUnboundedDevice(
        [&](auto uuid, auto password) { result = "uuid=" + text(uuid) + " password=" + text(password); }));
    pumpUntil([&] { return result.has_value(); });
    return *result;
  }

  // One handler serves all the cases of a test, so a lookup must have reported before the next one
  // starts. The base fixture's `session` already exists when this initializer runs.
  std::shared_ptr<LoadUnboundedDeviceHandler> handler = std::make_shared<LoadUnboundedDeviceHandler>(session);
};

// The expected side for the lookup. There is no "none" here: an answer without a tree or without a
// first result leaves both values unset and gives "uuid=- password=-".
std::string olderLookup(std::string_view answer) {
  std::optional<std::string> uuid, password;
  if (const auto json = olderTreeOf(answer)) {
    auto results = JsonHelper::getArrayFromJson(*json, "results");
    if (results && !results->empty()) {
      const auto& first = (*results)[0];
      // Checks that the value is an object before looking for the key, because `device` may be a
      // plain string, as in the case "device no object".
      auto string = [](const Json& object, const char* key) -> std::optional<std::string> {
        if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return std::nullopt;
        return object[key].get<std::string>();
      };
      // Password and uuid are read independently. With the device "D-3" given as a string, the
      // uuid is missing but the password stays: "uuid=- password='pw'".
      password = string(first, "devicePassword");
      if (first.is_object() && first.contains("device")) uuid = string(first["device"], "uuid");
    }
  }
  return "uuid=" + text(uuid) + " password=" + text(password);
}

TEST_F(OlderUnboundedAnswersTest, TheLookupReadsAsTheTreeReadIt) {
  for (const auto& [name, answer] : withShapes({
           {"both", R"({"results":[{"devicePassword":"pw &amp;","device":{"uuid":"D-1"}},{"devicePassword":"2nd"}]})"},
           {"mistyped", R"({"results":[{"devicePassword":7,"device":{"uuid":{"message":"m"}}}]})"},
           {"device no object", R"({"results":[{"devicePassword":"pw","device":"D-3"}]})"},
           {"nulls", R"({"results":[{"devicePassword":null,"device":null}]})"},
           {"results an object", R"({"results":{"devicePassword":"alone","device":{"uuid":"D-4"}}})"},
           {"results empty", R"({"results":[]})"},
           {"results null", R"({"results":null})"},
           {"first element no object", R"({"results":["x",{"devicePassword":"pw"}]})"},
           {"repeated keys",
            R"({"results":[{"devicePassword":"a","devicePassword":"b","device":{"uuid":"u1","uuid":"u2"}}]})"},
           {"empty body", ""},
       })) {
    SCOPED_TRACE(name);
    EXPECT_EQ(lookup(answer), olderLookup(answer));
  }
}

TEST_F(OlderUnboundedAnswersTest, OnlyTheFirstResultIsRead) {
  // The elements after the first are skipped; one that is no record does not matter.
  std::string answer = R"({"results":[{"devicePassword":"pw","device":{"uuid":"D-1"}})";
  // The text so far leaves the array open. Each round adds an element with its leading comma, and
  // "]}" in the call below closes the answer.
  for (int i = 0; i < 100'000; ++i) answer += R"(,{"devicePassword":"other","device":{"uuid":[1,2,3]}})";
  EXPECT_EQ(lookup(answer + "]}"), "uuid='D-1' password='pw'");
}

}  // namespace
}  // namespace brenvold::testing

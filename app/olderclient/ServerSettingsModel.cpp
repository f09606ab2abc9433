// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/ServerSettingsModel.h"

#include "app/support/OlderJsonValues.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/JsonString.h"

namespace brenvold {
namespace {

// Reads the server's settings answer into flat members, and writes the FAQ and support parts out
// again as JSON. ofAnswer and the constructor from a tree both go through readAnswer, which
// decodes the text into nested records, takes the first of "results" and moves its values into the
// model. The records keep their values optional, so a missing key is told apart from a given one
// until readAnswer applies the defaults.
struct SettingsCategories {
  std::optional<OlderBool> enabled;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("enabled", r.enabled);
  }
};

struct SettingsCustomizing {
  std::optional<OlderText> title;
  std::optional<OlderBool> hideAppRequester;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("title", r.title);
    f("hideAppRequester", r.hideAppRequester);
  }
};

struct SettingsFaqEntry {
  std::optional<OlderLocalizedText> question;
  std::optional<OlderLocalizedText> answer;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("question", r.question);
    f("answer", r.answer);
  }
};

/// The FAQ entries that have both texts, as the model keeps them.
struct SettingsFaqs {
  std::vector<ServerSettingsModel::Faq> entries;

  /// Whether the entry is kept (one with both texts).
  bool add(OlderObject<SettingsFaqEntry>&& entry) {
    // An entry with only a question or only an answer is dropped here, so faqsJson can write both
    // members of each entry without testing them.
    auto question = olderValue(std::move(entry.record.question));
    auto answer = olderValue(std::move(entry.record.answer));
    if (!question || !answer) return false;
    entries.push_back({std::move(*question), std::move(*answer)});
    return true;
  }
};

struct SettingsSupport {
  std::optional<OlderLocalizedText> email;
  std::optional<OlderLocalizedText> phone;
  std::optional<OlderLocalizedText> text;
  std::optional<OlderLocalizedText> imprint;
  // Collected through SettingsFaqs, whose add sorts out incomplete entries, so the decoded value
  // already holds the model's own question and answer pairs.
  std::optional<OlderEach<OlderObject<SettingsFaqEntry>, SettingsFaqs, OlderListOf::arrayOnly>> faq;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("email", r.email);
    f("phone", r.phone);
    f("text", r.text);
    f("imprint", r.imprint);
    f("faq", r.faq);
  }
};

struct SettingsResult {
  std::optional<OlderObject<SettingsCategories>> categories;
  std::optional<OlderObject<SettingsCustomizing>> customizing;
  std::optional<OlderObject<SettingsSupport>> support;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("categories", r.categories);
    f("customizing", r.customizing);
    f("support", r.support);
  }
};

struct SettingsAnswer {
  std::optional<OlderFirst<OlderObject<SettingsResult>>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

}  // namespace

// A text that does not decode gives null instead of a model full of defaults, so a caller can tell
// a failed answer from one that merely leaves settings out.
std::shared_ptr<ServerSettingsModel> ServerSettingsModel::ofAnswer(std::string_view text) {
  std::shared_ptr<ServerSettingsModel> settings(new ServerSettingsModel());
  if (!settings->readAnswer(text)) return nullptr;
  return settings;
}

// The tree is written to text and read back, so that both ways to a model share one decoder. The
// result is not looked at: a tree that does not decode leaves the members at their initial values.
ServerSettingsModel::ServerSettingsModel(const Json& json) { readAnswer(platform::dumpJson(json)); }

bool ServerSettingsModel::readAnswer(std::string_view text) {
  auto answer = decodeOlderAnswer<SettingsAnswer>(text);
  // Returns before the first assignment, so a failed read changes no member.
  if (!answer) return false;
  auto first = olderRecord(olderValue(std::move(answer->results)));
  const auto categories = olderRecord(first.categories);
  const auto customizing = olderRecord(std::move(first.customizing));
  auto support = olderRecord(std::move(first.support));

  // The two flags default in opposite directions: without a value categories are in use, while
  // hideAppRequester_ below becomes false and hides nothing.
  useCategories_ = olderValue(categories.enabled).value_or(true);
  title_ = olderValue(customizing.title);
  hideAppRequester_ = olderValue(customizing.hideAppRequester).value_or(false);
  email_ = olderValue(std::move(support.email));
  phone_ = olderValue(std::move(support.phone));
  supportText_ = olderValue(std::move(support.text));
  imprintText_ = olderValue(std::move(support.imprint));
  faqs_ = olderValue(std::move(support.faq)).entries;
  return true;
}

std::string ServerSettingsModel::faqsJson() const {
  // The members in the order a tree of them is written in; room for the texts without escapes at
  // once, so that a long answer is not copied as the text grows.
  std::size_t room = 2;
  // The 2 above covers the brackets. The fixed text of an entry takes 26 characters with its keys,
  // quotes, braces and comma, so 32 leaves a little spare. Escapes may need more, and then the
  // string simply grows.
  for (const auto& faq : faqs_) room += faq.answer.size() + faq.question.size() + 32;
  std::string out;
  out.reserve(room);
  out += '[';
  for (const auto& faq : faqs_) {
    // Before the first entry out holds only "[", so a size above 1 means that an entry precedes
    // and a comma is due. Without entries the result is "[]".
    if (out.size() > 1) out += ',';
    out += R"({"content":)";
    platform::appendJsonString(faq.answer, out);
    out += R"(,"title":)";
    platform::appendJsonString(faq.question, out);
    out += '}';
  }
  out += ']';
  return out;
}

std::optional<ServerSettingsModel::Json> ServerSettingsModel::supportJson() const {
  Json support = Json::object();
  if (supportText_) support["content"] = *supportText_;
  if (phone_) {
    support["phone"] = *phone_;
    // The label is added only next to its value, so the object never carries a label without a
    // number; the email below follows the same rule.
    support["phoneLabel"] = localizedStringForKey("Phone");
  }
  if (email_) {
    support["email"] = *email_;
    support["emailLabel"] = localizedStringForKey("Email");
  }
  // Without content, phone and email the result is none, not an empty object. The imprint is not
  // part of this object, so settings with only an imprint give none as well.
  if (support.empty()) return std::nullopt;
  return support;
}

}  // namespace brenvold

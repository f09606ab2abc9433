// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brenvold {

/// The server's settings for this client (the "/settings" answer of the older client): category
/// grouping, the app-request entry, and the support and FAQ texts. Never changes once made.
class ServerSettingsModel {
 public:
  using Json = nlohmann::json;

  /// An FAQ entry that has both texts.
  struct Faq {
    std::string question;
    std::string answer;

    bool operator==(const Faq&) const = default;
  };

  /// Reads the first element of the answer's "results" (the others are skipped); missing or
  /// mistyped values keep the defaults. None for text that is no JSON.
  static std::shared_ptr<ServerSettingsModel> ofAnswer(std::string_view text);
  /// The same of an answer held as a tree.
  explicit ServerSettingsModel(const Json& json);

  bool useCategories() const { return useCategories_; }
  const std::optional<std::string>& title() const { return title_; }
  const std::optional<std::string>& email() const { return email_; }
  const std::optional<std::string>& phone() const { return phone_; }
  const std::optional<std::string>& supportText() const { return supportText_; }
  const std::optional<std::string>& imprintText() const { return imprintText_; }
  const std::vector<Faq>& faqs() const { return faqs_; }
  bool hideAppRequester() const { return hideAppRequester_; }

  /// The FAQ as the page takes it, written from the entries without a tree of them: an array of
  /// {"content": answer, "title": question} as compact JSON text.
  std::string faqsJson() const;
  /// "content", "phone" + "phoneLabel", "email" + "emailLabel", each only with its value; none
  /// when nothing is there.
  std::optional<Json> supportJson() const;

 private:
  ServerSettingsModel() = default;
  /// False for text that is no JSON.
  bool readAnswer(std::string_view text);

  bool useCategories_ = true;
  std::optional<std::string> title_;
  std::optional<std::string> email_;
  std::optional<std::string> phone_;
  std::optional<std::string> supportText_;
  std::optional<std::string> imprintText_;
  std::vector<Faq> faqs_;
  bool hideAppRequester_ = false;
};

}  // namespace brenvold

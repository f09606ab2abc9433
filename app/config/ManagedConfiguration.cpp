// SPDX-License-Identifier: Apache-2.0
#include "app/config/ManagedConfiguration.h"

#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>

#include "app/support/StringHelpers.h"

namespace brenvold {

using platform::PropertyList;

std::shared_ptr<ManagedConfiguration> ManagedConfiguration::fromDefaults(const platform::UserDefaults& defaults) {
  auto dictionary = defaults.dictionaryForKey(kDefaultsKey);
  if (!dictionary) return nullptr;
  return std::shared_ptr<ManagedConfiguration>(new ManagedConfiguration(std::move(*dictionary)));
}

std::shared_ptr<ManagedConfiguration> ManagedConfiguration::fromPlistWithPath(const std::filesystem::path& path) {
  Dictionary configuration;
  std::ifstream file(path, std::ios::binary);
  if (file) {
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto root = readXmlPropertyList(text);
    const auto* top = root ? root->getIf<Dictionary>() : nullptr;
    auto command = top ? top->find("Command") : Dictionary::const_iterator{};
    const auto* commandDict = top && command != top->end() ? command->second.getIf<Dictionary>() : nullptr;
    auto inner = commandDict ? commandDict->find("Configuration") : Dictionary::const_iterator{};
    if (commandDict && inner != commandDict->end()) {
      if (const auto* found = inner->second.getIf<Dictionary>()) configuration = *found;
    }
  }
  return std::shared_ptr<ManagedConfiguration>(new ManagedConfiguration(std::move(configuration)));
}

std::optional<std::string> ManagedConfiguration::text(const std::string& key) const {
  if (dict_.empty()) return std::nullopt;
  auto it = dict_.find(key);
  if (it == dict_.end()) return std::nullopt;
  if (const auto* value = it->second.getIf<std::string>()) return *value;
  return std::nullopt;
}

bool ManagedConfiguration::hideDataCollectionHint() const {
  auto it = dict_.find("hideDataCollectionHint");
  if (it == dict_.end()) return false;
  const auto* flag = it->second.getIf<bool>();
  return flag && *flag;
}

namespace {

/// A small reader of the XML property-list format; every failure gives none.
class PlistReader {
 public:
  explicit PlistReader(std::string_view text) : text_(text) {}

  std::optional<PropertyList> read() {
    skipMisc();
    if (!consume("<plist")) return std::nullopt;
    auto close = text_.find('>', at_);
    if (close == std::string_view::npos) return std::nullopt;
    bool selfClosing = close > at_ && text_[close - 1] == '/';
    at_ = close + 1;
    if (selfClosing) return std::nullopt;
    auto value = readValue(0);
    skipMisc();
    if (!value || !consume("</plist>")) return std::nullopt;
    skipMisc();
    if (at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  static constexpr int kMaxDepth = 64;

  void skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  /// Blanks, the XML declaration, the document type and comments.
  void skipMisc() {
    for (;;) {
      skipBlanks();
      std::string_view end;
      if (starts("<?")) end = "?>";
      else if (starts("<!--")) end = "-->";
      else if (starts("<!")) end = ">";
      else return;
      auto found = text_.find(end, at_);
      at_ = found == std::string_view::npos ? text_.size() : found + end.size();
    }
  }

  bool starts(std::string_view s) const { return text_.substr(at_, s.size()) == s; }
  bool consume(std::string_view s) {
    if (!starts(s)) return false;
    at_ += s.size();
    return true;
  }

  /// "<name>" or "<name/>"; returns the name and whether it closed itself.
  std::optional<std::pair<std::string, bool>> openTag() {
    skipMisc();
    if (!consume("<")) return std::nullopt;
    auto close = text_.find('>', at_);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view inside = text_.substr(at_, close - at_);
    at_ = close + 1;
    bool selfClosing = !inside.empty() && inside.back() == '/';
    if (selfClosing) inside.remove_suffix(1);
    while (!inside.empty() && inside.back() == ' ') inside.remove_suffix(1);
    if (inside.empty() || inside.front() == '/') return std::nullopt;
    return std::make_pair(std::string(inside), selfClosing);
  }

  /// Character data up to "</name>", with entities decoded.
  std::optional<std::string> textUntilClose(const std::string& name) {
    std::string closing = "</" + name + ">";
    auto end = text_.find(closing, at_);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view raw = text_.substr(at_, end - at_);
    at_ = end + closing.size();
    if (raw.find('<') != std::string_view::npos) return std::nullopt;
    return decodeEntities(raw);
  }

  static std::optional<std::string> decodeEntities(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        out.push_back(raw[i]);
        continue;
      }
      auto semicolon = raw.find(';', i);
      if (semicolon == std::string_view::npos) return std::nullopt;
      std::string_view entity = raw.substr(i + 1, semicolon - i - 1);
      if (entity == "lt") out.push_back('<');
      else if (entity == "gt") out.push_back('>');
      else if (entity == "amp") out.push_back('&');
      else if (entity == "quot") out.push_back('"');
      else if (entity == "apos") out.push_back('\'');
      else if (entity.size() > 1 && entity[0] == '#') {
        bool hex = entity[1] == 'x' || entity[1] == 'X';
        std::string_view digits = entity.substr(hex ? 2 : 1);
        std::uint32_t code = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        if (error != std::errc() || end != digits.data() + digits.size() || code == 0 || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
          return std::nullopt;
        }
        appendUtf8(out, code);
      } else {
        return std::nullopt;
      }
      i = semicolon;
    }
    return out;
  }

  static void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  std::optional<PropertyList> readValue(int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    auto tag = openTag();
    if (!tag) return std::nullopt;
    const auto& [name, selfClosing] = *tag;
    if (name == "true" && selfClosing) return PropertyList(true);
    if (name == "false" && selfClosing) return PropertyList(false);
    if (name == "dict") return selfClosing ? PropertyList(PropertyList::Dictionary{}) : readDict(depth);
    if (name == "array") return selfClosing ? PropertyList(PropertyList::Array{}) : readArray(depth);
    if (selfClosing) {
      if (name == "string") return PropertyList(std::string());
      if (name == "data") return PropertyList(PropertyList::Data{});
      return std::nullopt;
    }
    auto content = textUntilClose(name);
    if (!content) return std::nullopt;
    if (name == "string") return PropertyList(*content);
    if (name == "integer") {
      std::string_view digits = trimmed(*content);
      std::int64_t value = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
      return PropertyList(value);
    }
    if (name == "real") {
      std::string_view digits = trimmed(*content);
      double value = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
      return PropertyList(value);
    }
    if (name == "data") {
      std::string compact;
      for (char c : *content) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact.push_back(c);
      }
      auto bytes = dataForBase64(compact);
      if (!bytes) return std::nullopt;
      return PropertyList(std::move(*bytes));
    }
    if (name == "date") return readDate(trimmed(*content));
    return std::nullopt;
  }

  static std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) text.remove_suffix(1);
    return text;
  }

  /// "yyyy-MM-ddTHH:mm:ssZ" in UTC.
  static std::optional<PropertyList> readDate(std::string_view text) {
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size()) return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
      bool digit = text[i] >= '0' && text[i] <= '9';
      if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t length) {
      int value = 0;
      for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
      return value;
    };
    using namespace std::chrono;
    year_month_day ymd{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                       day{static_cast<unsigned>(number(8, 2))}};
    if (!ymd.ok() || number(11, 2) > 23 || number(14, 2) > 59 || number(17, 2) > 59) return std::nullopt;
    return PropertyList(platform::Clock::Wall{sys_days{ymd} + hours{number(11, 2)} + minutes{number(14, 2)} +
                                              seconds{number(17, 2)}});
  }

  std::optional<PropertyList> readDict(int depth) {
    PropertyList::Dictionary dictionary;
    for (;;) {
      skipMisc();
      if (consume("</dict>")) return PropertyList(std::move(dictionary));
      auto tag = openTag();
      if (!tag || tag->first != "key") return std::nullopt;
      std::optional<std::string> key = tag->second ? std::string() : textUntilClose("key");
      if (!key) return std::nullopt;
      auto value = readValue(depth + 1);
      if (!value) return std::nullopt;
      dictionary.insert_or_assign(std::move(*key), std::move(*value));
    }
  }

  std::optional<PropertyList> readArray(int depth) {
    PropertyList::Array array;
    for (;;) {
      skipMisc();
      if (consume("</array>")) return PropertyList(std::move(array));
      auto value = readValue(depth + 1);
      if (!value) return std::nullopt;
      array.push_back(std::move(*value));
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<PropertyList> readXmlPropertyList(std::string_view text) { return PlistReader(text).read(); }

}  // namespace brenvold

// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/LogRedaction.h"

#include "platform/foundation/JsonCoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace platform::LogRedaction {
namespace {

// Deeper documents are logged by size only: the JSON library recurses when writing them out.
constexpr std::size_t kMaxLoggedDepth = 200;

std::string lowercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string sizeOnly(std::size_t size) { return "<" + std::to_string(size) + " bytes>"; }

// A body longer than this is written from its text, without a tree of it.
constexpr std::size_t kLongBodyBytes = kTreeDecodedTextBytes;

// Levels deeper than this are indented no further: a line's indentation is bounded, so that what is
// written of a body stays a small multiple of it however deep the body nests.
constexpr std::size_t kIndentedLevels = 8;

/// Writes a redacted value as `dumpJson` writes its tree, but that levels past `kIndentedLevels` are
/// indented as that level is. (A repeated key is written each time it comes, each of its values
/// masked where the key is secret.) The text grows only while the reading's meter has room: where it
/// has none, the writing stops and the reading's verdict refuses it.
class RedactedWriter {
 public:
  explicit RedactedWriter(int indent) : indent_(indent) {}

  void value(const JsonView& value, std::size_t level) {
    switch (value.kind()) {
      case JsonView::Kind::array: {
        JsonElementCursor elements(value);
        JsonView element;
        bool first = true;
        out_ += '[';
        while (elements.next(element) && value.hasRoom(0)) {
          separate(first, level + 1);
          this->value(element, level + 1);
        }
        close(first, level, ']');
        break;
      }
      case JsonView::Kind::object: {
        JsonMemberCursor members(value);
        std::string_view key;
        JsonView member;
        bool first = true;
        out_ += '{';
        while (members.next(key, member) && value.hasRoom(0)) {
          separate(first, level + 1);
          quoted(key);
          out_ += indent_ < 0 ? ":" : ": ";
          if (isSecretJsonKey(key) && member.kind() != JsonView::Kind::boolean) {
            quoted(kRedactedValue);
          } else {
            this->value(member, level + 1);
          }
        }
        close(first, level, '}');
        break;
      }
      default:
        scalar(value);
        break;
    }
  }

  std::string take() { return std::move(out_); }

 private:
  void scalar(const JsonView& value) {
    char digits[24];
    switch (value.kind()) {
      case JsonView::Kind::boolean:
        out_ += value.boolean() ? "true" : "false";
        break;
      case JsonView::Kind::integer:
        out_.append(digits, std::to_chars(digits, digits + sizeof digits, value.integer()).ptr);
        break;
      case JsonView::Kind::unsignedInteger:
        out_.append(digits, std::to_chars(digits, digits + sizeof digits, value.unsignedInteger()).ptr);
        break;
      case JsonView::Kind::floating:
        out_ += dumpJson(Json(value.floating()));  // the library's own form of a double
        break;
      case JsonView::Kind::string:
        quoted(value.string());
        break;
      default:
        out_ += "null";
        break;
    }
  }
  /// `text` (UTF-8) as a JSON string, escaped as `dumpJson` escapes it.
  void quoted(std::string_view text) {
    out_ += '"';
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
      const auto c = static_cast<unsigned char>(text[at]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.append(text, plain, at - plain);
      plain = at + 1;
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default: {
          static constexpr char kHex[] = "0123456789abcdef";
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0xF];
          break;
        }
      }
    }
    out_.append(text, plain, text.size() - plain);
    out_ += '"';
  }
  void separate(bool& first, std::size_t level) {
    if (!first) out_ += ',';
    first = false;
    newline(level);
  }
  void close(bool empty, std::size_t level, char bracket) {
    if (!empty) newline(level);
    out_ += bracket;
  }
  void newline(std::size_t level) {
    if (indent_ < 0) return;
    out_ += '\n';
    out_.append(std::min(level, kIndentedLevels) * static_cast<std::size_t>(indent_), ' ');
  }

  int indent_;
  std::string out_;
};

/// A body as it may be logged, read from its text; none for what is no JSON (as the reading without
/// a tree takes it), a bare string, or a body whose writing would take more than its reading may.
std::optional<std::string> writtenFromText(std::string_view body, int indent) {
  std::string out;
  const auto reading =
      withJsonView(body, {.allowFragments = true, .maxDepth = kMaxLoggedDepth}, [&](const JsonView& root) {
        if (root.kind() == JsonView::Kind::string) return;
        RedactedWriter writer(indent);
        writer.value(root, 0);
        out = writer.take();
      });
  if (!reading || out.empty()) return std::nullopt;
  return out;
}

}  // namespace

bool isSecretHeader(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kSecretHeaders = {"cookie", "set-cookie", "authorization",
                                                                     "proxy-authorization"};
  static constexpr std::array<std::string_view, 4> kSecretLastWords = {"key", "token", "secret", "password"};
  const std::string lower = lowercased(name);
  if (std::find(kSecretHeaders.begin(), kSecretHeaders.end(), lower) != kSecretHeaders.end()) return true;
  auto dash = lower.rfind('-');
  if (dash == std::string::npos) return false;
  const std::string_view lastWord = std::string_view(lower).substr(dash + 1);
  return std::find(kSecretLastWords.begin(), kSecretLastWords.end(), lastWord) != kSecretLastWords.end();
}

bool isSecretJsonKey(std::string_view key) {
  const std::string lower = lowercased(key);
  return lower.find("password") != std::string::npos || lower.find("token") != std::string::npos ||
         lower.find("secret") != std::string::npos || lower == "pushmagic";
}

std::string redactHeaderValue(std::string_view name, std::string_view value) {
  return std::string(isSecretHeader(name) ? kRedactedValue : value);
}

std::map<std::string, std::string> redactHeaders(const std::map<std::string, std::string>& headers) {
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : headers) out.emplace(name, redactHeaderValue(name, value));
  return out;
}

void redactJson(nlohmann::ordered_json& value) {
  if (value.is_object()) {
    for (auto& [key, member] : value.items()) {
      if (isSecretJsonKey(key) && !member.is_boolean())
        member = kRedactedValue;
      else
        redactJson(member);
    }
  } else if (value.is_array()) {
    for (auto& element : value) redactJson(element);
  }
}

std::string redactJsonBody(std::string_view body, int indent) {
  if (body.empty()) return {};
  if (body.size() > kLongBodyBytes) return writtenFromText(body, indent).value_or(sizeOnly(body.size()));
  auto json = parseJson(body, {.allowFragments = true, .maxDepth = kMaxLoggedDepth});
  // A bare string may itself be a token; other scalars carry nothing worth hiding.
  if (!json || json.value().is_string()) return sizeOnly(body.size());
  redactJson(json.value());
  std::string compact = dumpJson(json.value());
  if (indent < 0) return compact;
  // Laid out from the redacted text as a long body is, its indentation bounded.
  json = Json();
  return writtenFromText(compact, indent).value_or(sizeOnly(body.size()));
}

std::string redactUrlUserinfo(std::string_view text) {
  static constexpr std::string_view kSeparator = "://";
  const auto isSchemeChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  };
  // What ends an authority in a URL, or the URL in the text around it (quotes, escapes, spaces).
  const auto endsAuthority = [](char c) {
    return c == '/' || c == '?' || c == '#' || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' ||
           std::isspace(static_cast<unsigned char>(c));
  };
  std::string out;
  std::size_t copied = 0;
  for (auto separator = text.find(kSeparator); separator != std::string_view::npos;) {
    const std::size_t begin = separator + kSeparator.size();
    std::size_t end = begin;
    while (end < text.size() && !endsAuthority(text[end])) ++end;
    const bool hasScheme = separator > 0 && isSchemeChar(text[separator - 1]);
    const auto at = text.substr(begin, end - begin).rfind('@');
    if (hasScheme && at != std::string_view::npos) {
      out.append(text, copied, begin - copied);
      out += kRedactedValue;
      copied = begin + at;
    }
    separator = text.find(kSeparator, end);
  }
  if (copied == 0) return std::string(text);
  out.append(text, copied);
  return out;
}

std::string redactedExcerpt(std::string_view body, std::size_t maxBytes) {
  std::string text = redactJsonBody(body);
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // inside a character
  text.resize(cut);
  return text + "… " + sizeOnly(body.size());
}

}  // namespace platform::LogRedaction

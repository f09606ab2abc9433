// SPDX-License-Identifier: Apache-2.0
// HTML import into styled text and the web-address detector of BrenvoldUtils.h.
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/core/BrenvoldUtils.h"
#include "kit/core/StyledTextError.h"

namespace brenvoldkit {
namespace {

using platform::AttributedString;
using platform::Font;
using platform::TextAttributes;

// ---------------------------------------------------------------------------------------------
// Text helpers

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), asciiLower);
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (asciiLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    char32_t value;
    if (byte < 0x80) {
      ++i;
      continue;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      extra = 1;
      value = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      extra = 2;
      value = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      extra = 3;
      value = byte & 0x07;
    } else
      return false;
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    if ((extra == 2 && value < 0x800) || (extra == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

// Shortest text that reads back as `value`, with ".0" on whole numbers and exponents only for
// very large or very small magnitudes (14 → "14.0", 0.5 → "0.5", 1e16 → "1e+16").
std::string shortestDecimal(double value) {
  std::array<char, 64> buffer{};
  double magnitude = std::fabs(value);
  bool plain = !std::isfinite(value) || magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 plain ? std::chars_format::fixed : std::chars_format::scientific);
  (void)ec;  // 64 characters hold any double
  std::string text(buffer.data(), end);
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// ---------------------------------------------------------------------------------------------
// HTML import

struct Style {
  double fontSize = 12;
  std::optional<std::string> fontFamily;  // none: the system font
  bool bold = false;
  bool italic = false;
  int underline = 0;
  int strikethrough = 0;
  std::optional<std::string> link;
  bool preformatted = false;
  bool hidden = false;

  TextAttributes attributes() const {
    TextAttributes attributes;
    Font font = Font::systemFont(fontSize, bold ? Font::Weight::bold : Font::Weight::regular);
    if (fontFamily) font.name = *fontFamily;
    font.italic = italic;
    attributes.font = font;
    attributes.underlineStyle = underline;
    attributes.strikethroughStyle = strikethrough;
    attributes.link = link;
    return attributes;
  }
};

// A number of points, optionally followed by "px" or "pt"; other units are ignored.
std::optional<double> parseFontSize(std::string_view value) {
  double size = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
  if (ec != std::errc() || !std::isfinite(size) || size <= 0) return std::nullopt;
  std::string unit =
      lowercased(trimmed(std::string_view(end, static_cast<std::size_t>(value.data() + value.size() - end))));
  if (unit.empty() || unit == "px" || unit == "pt") return size;
  return std::nullopt;
}

// The first family of a "font-family" list; the system's own families mean the system font.
std::optional<std::string> firstFontFamily(std::string_view value) {
  std::string_view first = trimmed(value.substr(0, value.find(',')));
  if (first.size() >= 2 && (first.front() == '\'' || first.front() == '"') && first.back() == first.front()) {
    first = trimmed(first.substr(1, first.size() - 2));
  }
  const std::string lower = lowercased(first);
  if (lower.empty() || lower == "-apple-system" || lower == "system-ui") return std::nullopt;
  return std::string(first);
}

void applyDeclarations(std::string_view css, Style& style) {
  while (!css.empty()) {
    std::size_t semicolon = css.find(';');
    std::string_view declaration = css.substr(0, semicolon);
    css = semicolon == std::string_view::npos ? std::string_view() : css.substr(semicolon + 1);
    std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = lowercased(trimmed(declaration.substr(0, colon)));
    std::string value = lowercased(trimmed(declaration.substr(colon + 1)));
    if (name == "font-family") {
      style.fontFamily = firstFontFamily(declaration.substr(colon + 1));
    } else if (name == "font-size") {
      if (auto size = parseFontSize(value)) style.fontSize = *size;
    } else if (name == "font-weight") {
      int weight = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), weight);
      bool numeric = ec == std::errc() && end == value.data() + value.size();
      if (value == "bold" || value == "bolder" || (numeric && weight >= 600))
        style.bold = true;
      else if (value == "normal" || value == "lighter" || numeric)
        style.bold = false;
    } else if (name == "font-style") {
      if (value == "italic" || value == "oblique")
        style.italic = true;
      else if (value == "normal")
        style.italic = false;
    } else if (name == "text-decoration" || name == "text-decoration-line") {
      if (value.find("none") != std::string::npos) style.underline = style.strikethrough = 0;
      if (value.find("underline") != std::string::npos) style.underline = 1;
      if (value.find("line-through") != std::string::npos) style.strikethrough = 1;
    }
  }
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool isBlock(std::string_view name) {
  return isOneOf(name,
                 {"p",      "div",    "h1",  "h2",    "h3",         "h4",  "h5",    "h6",       "ul",      "ol",
                  "li",     "dl",     "dt",  "dd",    "blockquote", "pre", "table", "tr",       "section", "article",
                  "header", "footer", "nav", "aside", "address",    "hr",  "form",  "fieldset", "figure",  "main"});
}

std::optional<std::string> attribute(xmlNode* node, const char* name) {
  std::unique_ptr<xmlChar, decltype(xmlFree)> value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)), xmlFree);
  if (!value) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(value.get()));
}

// Collects text with attribute changes; whitespace is collapsed as a browser would.
class Builder {
 public:
  void text(std::string_view content, const Style& style) {
    if (style.hidden) return;
    if (style.preformatted) {
      add(content, style);
      return;
    }
    std::string collapsed;
    for (char c : content) {
      if (!isAsciiSpace(c)) {
        collapsed += c;
      } else if (collapsed.empty() ? !atLineStartOrSpace() : collapsed.back() != ' ') {
        collapsed += ' ';
      }
    }
    add(collapsed, style);
  }
  void lineBreak(const Style& style) {
    if (style.hidden) return;
    trimTrailing(" ");
    add("\n", style);
  }
  void blockBoundary(const Style& style) {
    if (style.hidden) return;
    trimTrailing(" ");
    if (!text_.empty() && text_.back() != '\n') add("\n", style);
  }

  AttributedString finish() {
    trimTrailing(" \n");
    AttributedString result(text_);
    for (std::size_t i = 0; i < marks_.size(); ++i) {
      std::size_t end = i + 1 < marks_.size() ? marks_[i + 1].first : text_.size();
      result.addAttributes(marks_[i].second, marks_[i].first, end - marks_[i].first);
    }
    return result;
  }

 private:
  bool atLineStartOrSpace() const { return text_.empty() || text_.back() == '\n' || text_.back() == ' '; }

  void add(std::string_view piece, const Style& style) {
    if (piece.empty()) return;
    TextAttributes attributes = style.attributes();
    if (marks_.empty() || marks_.back().second != attributes) marks_.emplace_back(text_.size(), std::move(attributes));
    text_ += piece;
  }
  void trimTrailing(std::string_view characters) {
    while (!text_.empty() && characters.find(text_.back()) != std::string_view::npos) text_.pop_back();
    while (!marks_.empty() && marks_.back().first >= text_.size()) marks_.pop_back();
  }

  std::string text_;
  std::vector<std::pair<std::size_t, TextAttributes>> marks_;
};

// One rule of a page's style sheet: element names ("*" for every element) and their declarations.
// Other selectors (classes, ids, combinators) are not supported and their rules are left out.
struct StyleRule {
  std::vector<std::string> elements;
  std::string declarations;
  bool matches(std::string_view element) const {
    return std::find(elements.begin(), elements.end(), element) != elements.end();
  }
};

std::vector<StyleRule> parseStyleSheet(std::string_view css) {
  std::vector<StyleRule> rules;
  while (true) {
    const std::size_t open = css.find('{');
    if (open == std::string_view::npos) break;
    const std::size_t close = css.find('}', open);
    if (close == std::string_view::npos) break;
    StyleRule rule;
    bool supported = true;
    std::string_view selectors = css.substr(0, open);
    while (!selectors.empty()) {
      const std::size_t comma = selectors.find(',');
      const std::string selector = lowercased(trimmed(selectors.substr(0, comma)));
      selectors = comma == std::string_view::npos ? std::string_view() : selectors.substr(comma + 1);
      if (selector.empty()) continue;
      const bool simple = selector == "*" || std::all_of(selector.begin(), selector.end(), isAsciiAlnum);
      if (!simple) supported = false;
      rule.elements.push_back(selector);
    }
    rule.declarations = std::string(css.substr(open + 1, close - open - 1));
    if (supported && !rule.elements.empty()) rules.push_back(std::move(rule));
    css = css.substr(close + 1);
  }
  return rules;
}

// The text of every <style> element of the page, in document order.
std::string styleSheetText(xmlNode* root) {
  std::string css;
  std::vector<xmlNode*> pending{root};
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    if (node->type != XML_ELEMENT_NODE) continue;
    if (std::string_view(reinterpret_cast<const char*>(node->name)) == "style") {
      if (xmlChar* content = xmlNodeGetContent(node)) {
        css += reinterpret_cast<const char*>(content);
        css += '\n';
        xmlFree(content);
      }
      continue;
    }
    std::vector<xmlNode*> children;
    for (xmlNode* child = node->children; child; child = child->next) children.push_back(child);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return css;
}

// Walks the tree without recursion, so deeply nested markup cannot exhaust the stack.
AttributedString styledText(xmlNode* root) {
  Builder builder;
  std::vector<Style> styles{Style{}};
  const std::vector<StyleRule> rules = parseStyleSheet(styleSheetText(root));

  auto open = [&](xmlNode* node) {
    std::string name = reinterpret_cast<const char*>(node->name);
    Style style = styles.back();
    if (isOneOf(name, {"head", "script", "style", "title", "noscript", "template", "iframe", "object"})) {
      style.hidden = true;
    }
    if (isOneOf(name, {"b", "strong", "h1", "h2", "h3", "h4", "h5", "h6", "th"})) style.bold = true;
    if (isOneOf(name, {"i", "em", "cite", "var", "dfn", "address"})) style.italic = true;
    if (isOneOf(name, {"u", "ins"})) style.underline = 1;
    if (isOneOf(name, {"s", "strike", "del"})) style.strikethrough = 1;
    if (name == "pre") style.preformatted = true;
    if (name == "a") {
      if (auto href = attribute(node, "href"); href && !trimmed(*href).empty()) {
        style.link = std::string(trimmed(*href));
        style.underline = 1;
      }
    }
    // The style sheet's rules for every element, then those naming this one, then its own style.
    for (const auto& rule : rules) {
      if (rule.matches("*")) applyDeclarations(rule.declarations, style);
    }
    for (const auto& rule : rules) {
      if (rule.matches(name)) applyDeclarations(rule.declarations, style);
    }
    if (auto css = attribute(node, "style")) applyDeclarations(*css, style);
    if (isBlock(name)) builder.blockBoundary(style);
    if (name == "br") builder.lineBreak(style);
    styles.push_back(std::move(style));
  };
  auto close = [&](xmlNode* node) {
    if (isBlock(reinterpret_cast<const char*>(node->name))) builder.blockBoundary(styles.back());
    styles.pop_back();
  };

  xmlNode* node = root;
  while (true) {
    bool descend = false;
    if (node->type == XML_ELEMENT_NODE) {
      open(node);
      descend = node->children != nullptr;
      if (!descend) close(node);
    } else if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content) {
      builder.text(reinterpret_cast<const char*>(node->content), styles.back());
    }
    if (descend) {
      node = node->children;
      continue;
    }
    while (node != root && !node->next) {
      node = node->parent;
      close(node);
    }
    if (node == root) break;
    node = node->next;
  }
  return builder.finish();
}

platform::ErrorPtr parseError(std::string detail) {
  return std::make_shared<StyledTextError>(StyledTextError::Kind::htmlParseFailed, std::move(detail));
}

Result<AttributedString, platform::ErrorPtr> importHtml(std::string_view bytes) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });

  std::unique_ptr<xmlParserCtxt, decltype(&htmlFreeParserCtxt)> context(htmlNewParserCtxt(), htmlFreeParserCtxt);
  if (!context)
    return Result<AttributedString, platform::ErrorPtr>::failure(parseError("The HTML parser could not be created."));
  // Nothing is loaded while parsing: no network, no DTD, and the HTML parser has no external entities.
  constexpr int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
      bytes.empty()
          ? nullptr
          : htmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8", options),
      xmlFreeDoc);
  xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
  if (!root) {
    const xmlError* error = xmlCtxtGetLastError(context.get());
    std::string detail = error && error->message ? std::string(trimmed(error->message)) : "Document is empty";
    return Result<AttributedString, platform::ErrorPtr>::failure(parseError("The HTML could not be parsed: " + detail));
  }
  return Result<AttributedString, platform::ErrorPtr>::success(styledText(root));
}

// ---------------------------------------------------------------------------------------------
// Web-address detection

bool isUrlCharacter(char c) {
  return isAsciiAlnum(c) || std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

// The end of the address starting at `start`, without trailing punctuation and unmatched closers.
std::size_t addressEnd(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && isUrlCharacter(text[end])) ++end;
  while (end > start) {
    char last = text[end - 1];
    if (std::string_view(".,;:!?'\"").find(last) != std::string_view::npos) {
      --end;
      continue;
    }
    auto closer = std::string_view(")]}").find(last);
    if (closer != std::string_view::npos) {
      char opener = "([{"[closer];
      auto body = text.substr(start, end - start);
      if (std::count(body.begin(), body.end(), last) > std::count(body.begin(), body.end(), opener)) {
        --end;
        continue;
      }
    }
    break;
  }
  return end;
}

struct AddressMatch {
  std::size_t location;
  std::size_t length;
  std::string url;
};

std::vector<AddressMatch> findWebAddresses(std::string_view text) {
  std::vector<AddressMatch> matches;
  std::size_t i = 0;
  while (i < text.size()) {
    bool boundary = i == 0 || (!isAsciiAlnum(text[i - 1]) &&
                               std::string_view("@.-_/+").find(text[i - 1]) == std::string_view::npos);
    std::size_t prefix = 0;
    bool bare = false;
    if (boundary) {
      if (startsWithNoCase(text.substr(i), "https://"))
        prefix = 8;
      else if (startsWithNoCase(text.substr(i), "http://"))
        prefix = 7;
      else if (startsWithNoCase(text.substr(i), "www."))
        prefix = 4, bare = true;
    }
    if (prefix) {
      std::size_t end = addressEnd(text, i);
      auto host = text.substr(i + prefix, end > i + prefix ? end - i - prefix : 0);
      host = host.substr(0, host.find_first_of("/?#"));
      if (std::any_of(host.begin(), host.end(), isAsciiAlnum)) {
        std::string address(text.substr(i, end - i));
        matches.push_back({i, end - i, bare ? "http://" + address : address});
        i = end;
        continue;
      }
    }
    ++i;
  }
  return matches;
}

}  // namespace

std::string htmlWrapper(std::string_view fragment, double fontSize) {
  std::string wrapper = "<span style=\"font-family: '-apple-system', 'HelveticaNeue'; font-size: ";
  wrapper += shortestDecimal(fontSize);
  wrapper += "\">";
  wrapper += fragment;
  wrapper += "</span>";
  return wrapper;
}

Result<platform::AttributedString, platform::ErrorPtr> html(std::string_view fragment, double fontSize) {
  using R = Result<platform::AttributedString, platform::ErrorPtr>;
  // Text that is not UTF-8 gives no bytes at all, which the parser rejects.
  std::string bytes = isValidUtf8(fragment) ? htmlWrapper(fragment, fontSize) : std::string();
  auto imported = importHtml(bytes);
  if (!imported) return imported;
  platform::AttributedString text = std::move(imported).value();
  if (auto error = addLinks(text, TextCheckingType::link | TextCheckingType::phoneNumber)) return R::failure(error);
  return R::success(std::move(text));
}

platform::ErrorPtr addLinks(platform::AttributedString& text, TextCheckingTypes types) {
  constexpr TextCheckingTypes supported = TextCheckingType::link | TextCheckingType::phoneNumber;
  if (types & ~supported) {
    return std::make_shared<StyledTextError>(StyledTextError::Kind::unsupportedCheckingTypes,
                                             "The link detector cannot look for these kinds of text.");
  }
  // Phone-number matches carry no address and so change nothing; only web addresses are looked for.
  if (!(types & TextCheckingType::link)) return nullptr;
  for (auto& match : findWebAddresses(text.string())) {
    TextAttributes linked;
    linked.link = std::move(match.url);
    linked.underlineStyle = 1;
    text.addAttributes(linked, match.location, match.length);
  }
  return nullptr;
}

}  // namespace brenvoldkit

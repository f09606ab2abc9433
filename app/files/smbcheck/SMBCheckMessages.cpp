// SPDX-License-Identifier: Apache-2.0
#include "app/files/smbcheck/SMBCheckMessages.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

#include "app/files/smbcheck/SMBError.h"

namespace brenvold {
namespace {

// Packs the request and the answer of an SMB check into text and reads them back. A message is a
// fixed number of fields, each written as its length in bytes, a colon and the bytes themselves,
// so a field may contain colons, digits or line breaks without escaping. A reader that gathers
// bytes can ask sizeAtStart whether a whole message is there and pass that much to decode, which
// refuses leftovers and a wrong number of fields.
constexpr std::string_view kOutcomes[] = {"opened", "client-unavailable", "not-opened"};
constexpr std::size_t kRequestFields = 4;
constexpr std::size_t kAnswerFields = 3;
/// A field's length has at most this many digits: a longer one is no message's.
constexpr std::size_t kMaximumDigits = 9;

void append(std::string& text, std::string_view field) {
  text += std::to_string(field.size());
  text += ':';
  text += field;
}

/// The fields of `text`; none unless it is nothing but whole fields.
std::optional<std::vector<std::string>> fields(std::string_view text) {
  std::vector<std::string> found;
  while (!text.empty()) {
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    const auto digits = static_cast<std::size_t>(end - text.data());
    // The order matters: only once a character is known to follow the digits may end be read and
    // the remaining size be computed without wrapping below zero. "5:ab" is refused, as two bytes
    // are left for a field of five.
    if (error != std::errc() || digits == text.size() || *end != ':' || text.size() - digits - 1 < size) {
      return std::nullopt;
    }
    found.emplace_back(text.substr(digits + 1, size));
    text.remove_prefix(digits + 1 + size);
  }
  // Empty text gives an empty list, not none; the callers' field count refuses it.
  return found;
}

/// The size of the message of `fieldCount` fields at the start of `text`; 0 while only a part of
/// it is there; none when `text` does not start as one does.
std::optional<std::size_t> messageSizeAtStart(std::string_view text, std::size_t fieldCount) {
  std::size_t at = 0;
  for (std::size_t field = 0; field < fieldCount; ++field) {
    std::size_t digits = 0;
    // Counts up to one digit beyond the limit, so an overlong length is refused without waiting
    // for its colon.
    while (at + digits < text.size() && digits <= kMaximumDigits && text[at + digits] >= '0' &&
           text[at + digits] <= '9') {
      ++digits;
    }
    if (digits > kMaximumDigits) return std::nullopt;
    // Text that ends within a length, or just before one, may still be completed, so this comes
    // before the test for a missing colon.
    if (at + digits == text.size()) return 0;
    if (digits == 0 || text[at + digits] != ':') return std::nullopt;
    std::size_t size = 0;
    std::from_chars(text.data() + at, text.data() + at + digits, size);
    at += digits + 1 + size;
    // A field may end exactly where the text does. For "3:abc" at becomes 5, which is whole; for
    // "3:ab" it is 5 with only 4 bytes there, so more is needed.
    if (at > text.size()) return 0;
  }
  return at;
}

/// A number written in decimal digits alone; none for anything else.
template <typename Number>
std::optional<Number> numberOf(std::string_view text) {
  Number value = 0;
  // from_chars takes no leading space or plus sign, but a minus for a signed Number, so negative
  // error codes can be read. A value too large for Number is refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string SMBCheckRequest::encoded() const {
  std::string text;
  for (const auto& field : {url, user, password}) append(text, field);
  append(text, std::to_string(timeoutMilliseconds));
  return text;
}

std::optional<SMBCheckRequest> SMBCheckRequest::decode(std::string_view text) {
  auto found = fields(text);
  if (!found || found->size() != kRequestFields) return std::nullopt;
  const auto timeout = numberOf<std::uint32_t>((*found)[3]);
  // An empty field has already failed as a number, so its first character can be read. Leading
  // zeros are refused, which leaves one spelling for each timeout.
  if (!timeout || *timeout == 0 || (*found)[3][0] == '0') return std::nullopt;
  return SMBCheckRequest{std::move((*found)[0]), std::move((*found)[1]), std::move((*found)[2]), *timeout};
}

std::optional<std::size_t> SMBCheckRequest::sizeAtStart(std::string_view text) {
  return messageSizeAtStart(text, kRequestFields);
}

std::string SMBCheckAnswer::encoded() const {
  std::string text;
  // The outcome's value is the index into kOutcomes, and decode casts the index back, so the table
  // must keep the order of Outcome.
  append(text, kOutcomes[static_cast<std::size_t>(outcome)]);
  append(text, error ? std::to_string(error->code()) : "");
  append(text, error ? error->localizedDescription() : "");
  return text;
}

std::optional<SMBCheckAnswer> SMBCheckAnswer::decode(std::string_view text) {
  const auto found = fields(text);
  if (!found || found->size() != kAnswerFields) return std::nullopt;
  SMBCheckAnswer answer;
  const auto outcome = std::find(std::begin(kOutcomes), std::end(kOutcomes), (*found)[0]);
  if (outcome == std::end(kOutcomes)) return std::nullopt;
  answer.outcome = static_cast<Outcome>(outcome - std::begin(kOutcomes));
  // An empty code: no error.
  if (const auto& code = (*found)[1]; !code.empty()) {
    const auto value = numberOf<long>(code);
    if (!value) return std::nullopt;
    // Only the code and the text travel, so the error is rebuilt as an SMBError; a code of "0"
    // still makes one.
    answer.error = std::make_shared<SMBError>(*value, (*found)[2]);
  }
  return answer;
}

std::optional<std::size_t> SMBCheckAnswer::sizeAtStart(std::string_view text) {
  return messageSizeAtStart(text, kAnswerFields);
}

}  // namespace brenvold

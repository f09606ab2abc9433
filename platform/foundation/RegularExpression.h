// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

/// A range of text counted in UTF-16 code units, as the phone platform's strings count them (a
/// character outside the basic multilingual plane counts two).
struct Utf16Range {
  std::size_t location = 0;
  std::size_t length = 0;
  friend constexpr bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

/// An ICU regular expression over UTF-8 text. Every search stops at a time limit, so that a
/// pattern that backtracks without end (a user's search text such as "(a+)+$") cannot hold up the
/// thread that searches. Immutable; one expression may be used by several threads at once.
class RegularExpression {
 public:
  struct Options {
    bool caseInsensitive = false;
    /// White space in the pattern is ignored and "#" starts a comment up to the end of the line.
    bool allowCommentsAndWhitespace = false;
  };

  /// One match: where it lies in UTF-16 code units and in bytes of the text's UTF-8 form (the
  /// text itself when it is valid UTF-8).
  struct Match {
    Utf16Range range;
    std::size_t utf8Location = 0;
    std::size_t utf8Length = 0;
    friend bool operator==(const Match&, const Match&) = default;
  };

  /// The matches of one search, in text order. `timedOut`: the search hit the time limit and
  /// stopped; the matches found before it are kept.
  struct Matches {
    std::vector<Match> matches;
    bool timedOut = false;
  };

  /// The time limit of a search, in ICU's units of its match engine's steps (about ten thousand
  /// steps each; a few milliseconds in all).
  static constexpr std::int32_t kDefaultTimeLimit = 50;

  /// No value when the pattern does not compile.
  static std::optional<RegularExpression> compile(std::string_view pattern, Options options,
                                                  std::int32_t timeLimit = kDefaultTimeLimit);
  static std::optional<RegularExpression> compile(std::string_view pattern) { return compile(pattern, Options{}); }

  /// Every non-overlapping match in `text`.
  Matches matches(std::string_view text) const;
  /// Whether `text` holds at least one match found within the time limit.
  bool hasMatch(std::string_view text) const;

  std::int32_t timeLimit() const { return timeLimit_; }

 private:
  struct Pattern;  // the compiled ICU pattern
  RegularExpression(std::shared_ptr<const Pattern> pattern, std::int32_t timeLimit)
      : pattern_(std::move(pattern)), timeLimit_(timeLimit) {}

  Matches search(std::string_view text, bool firstOnly) const;

  std::shared_ptr<const Pattern> pattern_;
  std::int32_t timeLimit_;
};

}  // namespace platform

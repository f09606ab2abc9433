// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// RFC 3986 unreserved: letters, digits, "-", ".", "_", "~".
bool isUnreserved(unsigned char c);

/// Outside text (ids, tokens, names, search terms) goes into a URL only through these two.

/// Encodes `text` as exactly one path segment: everything but unreserved characters (letters,
/// digits, "-", ".", "_", "~"), so "/", "?", "#" and "%" are escaped; "." and ".." become "%2E"
/// and "%2E%2E" so that they cannot move up the path.
std::string percentEncodePathSegment(std::string_view text);

/// Encodes `text` as one query name or value: everything but unreserved characters
/// (so "+", "&", "=", "#", "%", quotes and braces are escaped).
std::string percentEncodeQueryValue(std::string_view text);

/// Encodes plain text as a path: what a path cannot hold (and "%", "?", "#") is escaped, "/" is kept.
std::string percentEncodePath(std::string_view text);

/// Encodes everything but ASCII letters and digits.
std::string percentEncodeAlphanumerics(std::string_view text);
/// The same, written at the end of `out`, which grows once to its final size.
void appendPercentEncodedAlphanumerics(std::string_view text, std::string& out);

/// Decodes %XX escapes; no value for a malformed escape.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HTTPCookie.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "platform/foundation/HTTPHeaderFields.h"

namespace platform {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool isIpAddress(std::string_view host) {
  return host.find(':') != std::string_view::npos || std::all_of(host.begin(), host.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
         });
}

std::string defaultPath(const URL& url) {
  const std::string& path = url.percentEncodedPath();
  if (path.empty() || path.front() != '/') return "/";
  auto last = path.rfind('/');
  return last == 0 ? "/" : path.substr(0, last);
}

// Max-Age: delta seconds of any size from `now`; zero or negative is the earliest time. No value
// when the attribute is malformed (it is then ignored).
std::optional<Clock::Wall> expiryFromMaxAge(std::string_view value, Clock::Wall now) {
  bool negative = !value.empty() && value.front() == '-';
  auto digits = value.substr(negative ? 1 : 0);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  if (negative || digits.find_first_not_of('0') == std::string_view::npos) return Clock::Wall::min();
  const auto headroom = std::chrono::duration_cast<std::chrono::seconds>(Clock::Wall::max() - now).count();
  long long seconds = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  if (ec != std::errc() || seconds >= headroom) return Clock::Wall::max();
  return now + std::chrono::seconds(seconds);
}

// The date algorithm browsers use for Expires (RFC 6265, 5.1.1): the text is split into tokens at
// delimiters, and each token is taken as the first of time, day of month, month or year that it
// fits and that was not found yet. Anything after a token's digits is ignored, and so are time
// zones: the date is UTC.
bool isCookieDateDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2f) || (c >= 0x3b && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
         (c >= 0x7b && c <= 0x7e);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `min` to `max` digits at the front of `s` that no further digit follows; removes them.
std::optional<int> leadingNumber(std::string_view& s, std::size_t min, std::size_t max) {
  std::size_t n = 0;
  while (n < s.size() && isDigit(s[n])) ++n;
  if (n < min || n > max) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < n; ++i) value = value * 10 + (s[i] - '0');
  s.remove_prefix(n);
  return value;
}

struct CookieDate {
  std::optional<std::array<int, 3>> time;
  std::optional<int> day;
  std::optional<int> month;
  std::optional<int> year;
};

void readCookieDateToken(std::string_view token, CookieDate& date) {
  if (!date.time) {
    std::string_view rest = token;
    auto hour = leadingNumber(rest, 1, 2);
    if (hour && rest.starts_with(':')) {
      rest.remove_prefix(1);
      auto minute = leadingNumber(rest, 1, 2);
      if (minute && rest.starts_with(':')) {
        rest.remove_prefix(1);
        if (auto second = leadingNumber(rest, 1, 2)) {
          date.time = std::array{*hour, *minute, *second};
          return;
        }
      }
    }
  }
  if (!date.day) {
    std::string_view rest = token;
    if (auto day = leadingNumber(rest, 1, 2)) {
      date.day = day;
      return;
    }
  }
  if (!date.month && token.size() >= 3) {
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    const std::string prefix = lower(token.substr(0, 3));
    for (int m = 0; m < 12; ++m) {
      if (prefix == kMonths[m]) {
        date.month = m + 1;
        return;
      }
    }
  }
  if (!date.year) {
    std::string_view rest = token;
    if (auto year = leadingNumber(rest, 2, 4)) date.year = year;
  }
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
long long daysFromCivil(long long y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Expires: a date, clamped to the range of a wall time. No value when it cannot be read.
std::optional<Clock::Wall> expiryFromDate(std::string_view value) {
  CookieDate date;
  while (!value.empty()) {
    while (!value.empty() && isCookieDateDelimiter(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    std::size_t n = 0;
    while (n < value.size() && !isCookieDateDelimiter(static_cast<unsigned char>(value[n]))) ++n;
    if (n > 0) readCookieDateToken(value.substr(0, n), date);
    value.remove_prefix(n);
  }
  if (!date.time || !date.day || !date.month || !date.year) return std::nullopt;
  int year = *date.year;
  if (year >= 70 && year <= 99)
    year += 1900;
  else if (year >= 0 && year <= 69)
    year += 2000;
  const auto [hour, minute, second] = *date.time;
  if (year < 1601 || *date.day < 1 || *date.day > daysInMonth(year, *date.month) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  using namespace std::chrono;
  const long long t = daysFromCivil(year, *date.month, *date.day) * 86400 + hour * 3600 + minute * 60 + second;
  const auto latest = duration_cast<seconds>(Clock::Wall::max().time_since_epoch()).count();
  const auto earliest = duration_cast<seconds>(Clock::Wall::min().time_since_epoch()).count();
  if (t > latest) return Clock::Wall::max();
  if (t < earliest) return Clock::Wall::min();
  return Clock::Wall(seconds(t));
}

// Control characters other than tab (RFC 5234 CTL): a line holding one is ignored as a whole.
bool holdsControlCharacter(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7f;
  });
}

std::string requestPath(const URL& url) {
  const std::string& path = url.percentEncodedPath();
  return path.empty() ? "/" : path;
}

}  // namespace

std::optional<HTTPCookie> HTTPCookie::fromSetCookie(std::string_view line, const URL& url, Clock::Wall now) {
  if (!url.host() || url.host()->empty() || line.size() > kMaxSetCookieBytes || holdsControlCharacter(line)) {
    return std::nullopt;
  }
  const std::string host = lower(*url.host());
  auto semicolon = line.find(';');
  auto pair = line.substr(0, semicolon);
  auto eq = pair.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  HTTPCookie cookie;
  cookie.name = std::string(trim(pair.substr(0, eq)));
  cookie.value = std::string(trim(pair.substr(eq + 1)));
  if (cookie.name.empty()) return std::nullopt;

  std::optional<std::string> domainAttribute;
  std::optional<std::string> pathAttribute;
  std::optional<Clock::Wall> expires;
  std::optional<Clock::Wall> maxAge;
  std::string_view rest = semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1);
  while (!rest.empty()) {
    auto next = rest.find(';');
    auto attribute = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    auto aeq = attribute.find('=');
    std::string name = lower(trim(attribute.substr(0, aeq)));
    std::string value(aeq == std::string_view::npos ? std::string_view() : trim(attribute.substr(aeq + 1)));
    if (name == "expires") {
      if (auto date = expiryFromDate(value)) expires = date;
    } else if (name == "max-age") {
      if (auto date = expiryFromMaxAge(value, now)) maxAge = date;
    } else if (name == "domain") {
      std::string_view d = value;
      if (!d.empty() && d.front() == '.') d.remove_prefix(1);
      if (!d.empty()) domainAttribute = lower(d);
    } else if (name == "path") {
      pathAttribute = !value.empty() && value.front() == '/' ? value : defaultPath(url);
    } else if (name == "secure") {
      cookie.isSecure = true;
    } else if (name == "httponly") {
      cookie.isHTTPOnly = true;
    }
  }

  // A bare top-level name (no dot) is only taken when it is the host itself, and then host-only.
  if (domainAttribute && domainAttribute->find('.') == std::string::npos) {
    if (*domainAttribute != host) return std::nullopt;
    domainAttribute.reset();
  }
  if (domainAttribute) {
    // The host itself or a parent domain of it: the cookie goes to the subdomains as well.
    if (!domainMatches(host, *domainAttribute)) return std::nullopt;
    cookie.domain = *domainAttribute;
    cookie.isHostOnly = false;
  } else {
    cookie.domain = host;
    cookie.isHostOnly = true;
  }
  // A secure cookie set over plain http could overwrite one that an https answer set.
  if (cookie.isSecure && url.scheme() != "https") return std::nullopt;
  cookie.path = pathAttribute.value_or(defaultPath(url));
  cookie.expiresDate = maxAge ? maxAge : expires;
  return cookie;
}

bool HTTPCookie::holdsControlCharacters() const { return holdsControlCharacter(name) || holdsControlCharacter(value); }

bool HTTPCookie::matches(const URL& url) const {
  if (!url.host()) return false;
  const std::string host = lower(*url.host());
  if (isHostOnly ? host != domain : !domainMatches(host, domain)) return false;
  if (isSecure && url.scheme() != "https") return false;
  std::string path = requestPath(url);
  if (path == this->path) return true;
  return path.starts_with(this->path) && (this->path.back() == '/' || path[this->path.size()] == '/');
}

bool HTTPCookie::domainMatches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return !isIpAddress(host) && host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

}  // namespace platform

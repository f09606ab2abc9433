// SPDX-License-Identifier: Apache-2.0
#include "app/login/SingleSignOnCompletion.h"

#include <algorithm>

namespace brenvold {

namespace {

// Decides whether pages and cookies belong to one server. The constructor parses the server text
// once; if that fails, `server_` stays empty and the page and cookie checks answer false. Both
// functions that take a cookie list go through isServerCookie(), so they share one matching rule.
// Letters are folded for A to Z alone, which keeps comparisons independent of the locale.
std::string lowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return out;
}

}  // namespace

SingleSignOnCompletion::SingleSignOnCompletion(std::string_view server) {
  auto url = platform::URL::fromString(server);
  if (!url || !url->scheme() || !url->host() || url->host()->empty()) return;
  server_ = std::move(url);
  // Stored already folded, so later checks fold just the other side.
  host_ = lowerAscii(*server_->host());
}

bool SingleSignOnCompletion::isServerPage(const platform::URL& page) const {
  if (!server_ || !page.scheme() || !page.host()) return false;
  return lowerAscii(*page.scheme()) == lowerAscii(*server_->scheme()) && lowerAscii(*page.host()) == host_ &&
         page.effectivePort() == server_->effectivePort();
}

bool SingleSignOnCompletion::isServerCookie(const platform::HTTPCookie& cookie) const {
  if (!server_) return false;
  std::string domain = lowerAscii(cookie.domain);
  // Drops a single leading dot: ".srv.example" becomes "srv.example", while "." becomes empty and
  // is refused below.
  if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
  // The order of arguments matters: the server's host is tested against the cookie's domain, not
  // the reverse.
  return !domain.empty() && platform::HTTPCookie::domainMatches(host_, domain);
}

std::vector<platform::HTTPCookie> SingleSignOnCompletion::serverCookies(
    const std::vector<platform::HTTPCookie>& cookies) const {
  std::vector<platform::HTTPCookie> out;
  std::copy_if(cookies.begin(), cookies.end(), std::back_inserter(out),
               [this](const platform::HTTPCookie& cookie) { return isServerCookie(cookie); });
  return out;
}

bool SingleSignOnCompletion::hasServerCookie(const std::vector<platform::HTTPCookie>& cookies,
                                             std::string_view name) const {
  return std::any_of(cookies.begin(), cookies.end(),
                     [&](const platform::HTTPCookie& cookie) { return cookie.name == name && isServerCookie(cookie); });
}

}  // namespace brenvold

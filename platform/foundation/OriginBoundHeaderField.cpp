// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/OriginBoundHeaderField.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool sameOrigin(const URL& a, const URL& b) {
  if (!a.scheme() || !b.scheme() || !a.host() || !b.host()) return false;
  return equalsIgnoringCase(*a.scheme(), *b.scheme()) && equalsIgnoringCase(*a.host(), *b.host()) &&
         a.effectivePort() == b.effectivePort();
}

// "/api" covers "/api", "/api/" and "/api/x" but not "/apix"; "" and "/" cover every path.
bool underPath(const std::string& prefix, const std::string& path) {
  std::string p = prefix;
  while (!p.empty() && p.back() == '/') p.pop_back();
  if (p.empty()) return true;
  if (path.compare(0, p.size(), p) != 0) return false;
  return path.size() == p.size() || path[p.size()] == '/';
}

}  // namespace

bool OriginBoundHeaderField::appliesTo(const URL& url) const {
  if (url.userInfo() || base.userInfo()) return false;
  if (!sameOrigin(base, url)) return false;
  return underPath(base.percentEncodedPath(), url.percentEncodedPath());
}

}  // namespace platform

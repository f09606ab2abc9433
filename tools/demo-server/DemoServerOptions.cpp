// SPDX-License-Identifier: Apache-2.0
#include "tools/demo-server/DemoServerOptions.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <memory>

namespace demo {

namespace {

// Turns command-line text into checked settings: input that doesn't fit yields an empty optional
// rather than a half-filled result. Numbers go through one helper that accepts a value only when
// the digits reach the end of the text, so "80x" and an empty text are refused; it lets a minus
// sign pass, and its callers check the range themselves. The option reader walks pairs of name and
// value and hands a fault's text to the rule parser. The resulting rule then decides by method and
// path whether it applies to a request.
std::optional<long> number(const std::string& text) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// The text is cut at '@' into kind and target, the kind fills its own fields, and the target is
// then cut into method and path. "status=503@GET /x" gives status 503, method "GET" and path "/x".
std::optional<FaultRule> FaultRule::parse(const std::string& text) {
  // The first '@' is the cut, so the path expression may hold further ones.
  const auto at = text.find('@');
  if (at == std::string::npos) return std::nullopt;
  const std::string kind = text.substr(0, at);
  std::string target = text.substr(at + 1);
  FaultRule rule;
  if (kind == "malformed") {
    rule.kind = Kind::malformedBody;
  } else if (kind == "drop") {
    rule.kind = Kind::dropConnection;
  } else if (kind.rfind("status=", 0) == 0) {
    const auto code = number(kind.substr(7));
    if (!code || *code < 100 || *code > 599) return std::nullopt;
    rule.kind = Kind::status;
    rule.status = static_cast<int>(*code);
  } else if (kind.rfind("body=", 0) == 0) {
    std::ifstream file(kind.substr(5), std::ios::binary);
    if (!file) return std::nullopt;
    rule.kind = Kind::replacedBody;
    // The bytes are shared and constant, so copying the rule doesn't copy the file's content.
    rule.body =
        std::make_shared<const std::string>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } else if (kind.rfind("pad=", 0) == 0) {
    const auto size = number(kind.substr(4));
    if (!size || *size < 0) return std::nullopt;
    rule.kind = Kind::padded;
    rule.paddedSize = static_cast<std::size_t>(*size);
  } else if (kind.rfind("redirect=", 0) == 0) {
    // The first colon ends the code, so the location may hold colons itself. In
    // "redirect=302:/login" the colon is at 12, and the three characters from 9 are the code.
    const auto colon = kind.find(':');
    if (colon == std::string::npos || colon + 1 == kind.size()) return std::nullopt;
    const auto code = number(kind.substr(9, colon - 9));
    if (!code || *code < 300 || *code > 399) return std::nullopt;
    rule.kind = Kind::redirect;
    rule.status = static_cast<int>(*code);
    rule.location = kind.substr(colon + 1);
  } else {
    return std::nullopt;
  }
  // Without a blank the method stays empty, which `applies` takes as any method. A path expression
  // with a blank of its own therefore needs a method or a leading blank before it.
  if (const auto blank = target.find(' '); blank != std::string::npos) {
    rule.method = target.substr(0, blank);
    target = target.substr(blank + 1);
  }
  if (target.empty()) return std::nullopt;
  try {
    // std::regex throws on a malformed expression; here that becomes an empty result like other
    // bad input.
    rule.path = std::regex(target);
  } catch (const std::regex_error&) {
    return std::nullopt;
  }
  rule.pathPattern = target;
  return rule;
}

bool FaultRule::applies(const std::string& requestMethod, const std::string& requestPath) const {
  // regex_match wants the whole path to fit: the expression "/apps" does not match "/apps/1".
  return (method.empty() || method == requestMethod) && std::regex_match(requestPath, path);
}

std::optional<DemoServerOptions> DemoServerOptions::fromArguments(const std::vector<std::string>& arguments,
                                                                  std::string* error) {
  DemoServerOptions options;
  // `error` may be null when the caller doesn't want the text.
  const auto fail = [error](std::string text) -> std::optional<DemoServerOptions> {
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    // Checked before the name is looked at, so an unknown option in last place is reported as
    // lacking its value.
    if (i + 1 >= arguments.size()) return fail("missing value after " + name);
    const std::string& value = arguments[++i];
    if (name == "--port") {
      const auto port = number(value);
      if (!port || *port < 0 || *port > 65535) return fail("bad port: " + value);
      options.port = static_cast<int>(*port);
    } else if (name == "--host") {
      options.host = value;
    } else if (name == "--data") {
      options.dataFolder = value;
    } else if (name == "--cert") {
      options.certificateFile = value;
    } else if (name == "--key") {
      options.privateKeyFile = value;
    } else if (name == "--latency-ms") {
      const auto ms = number(value);
      if (!ms || *ms < 0) return fail("bad latency: " + value);
      options.latency = std::chrono::milliseconds(*ms);
    } else if (name == "--fault") {
      auto rule = FaultRule::parse(value);
      if (!rule) return fail("bad fault: " + value);
      // Faults add up in the order given, while a repeat of another option replaces its earlier
      // value.
      options.faults.push_back(std::move(*rule));
    } else if (name == "--webdav-share") {
      options.webdavShare = value;
    } else if (name == "--smb-share") {
      options.smbShare = value;
    } else if (name == "--smb-share-account") {
      if (value.find(':') == std::string::npos) return fail("bad SMB account (USER:PASSWORD): " + value);
      options.smbShareAccount = value;
    } else if (name == "--generate-apps") {
      const auto count = number(value);
      if (!count || *count < 0) return fail("bad app count: " + value);
      options.generatedAppCount = static_cast<std::size_t>(*count);
    } else {
      return fail("unknown option " + name);
    }
  }
  // Can only be judged after the loop, as the two options may come in either order.
  if (options.certificateFile.empty() != options.privateKeyFile.empty()) {
    return fail("--cert and --key go together");
  }
  return options;
}

std::string DemoServerOptions::usage() {
  return "usage: brenvold-demo-server [--port N] [--host ADDRESS] [--data FOLDER] [--cert FILE --key FILE]\n"
         "                            [--latency-ms N] [--generate-apps N] [--fault RULE]...\n"
         "                            [--webdav-share URL] [--smb-share URL] [--smb-share-account USER:PASSWORD]\n"
         "  --port 0 (the default) lets the system choose a port; the program prints the one it got.\n"
         "  --webdav-share, --smb-share: the file shares the configuration names (e.g. servers on loopback);\n"
         "  --smb-share-account: the SMB share's account in place of the configuration's.\n"
         "  RULE: status=<code>@[METHOD ]<path regex> | malformed@[METHOD ]<path regex> | drop@[METHOD ]<path regex>\n"
         "        | redirect=<3xx code>:<location>@[METHOD ]<path regex>\n"
         "        | pad=<bytes>@[METHOD ]<path regex> (the answer's body brought to that size by spaces)\n"
         "        | body=<file>@[METHOD ]<path regex> (the file's bytes as the answer's body)\n";
}

}  // namespace demo

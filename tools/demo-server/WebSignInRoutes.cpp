// SPDX-License-Identifier: Apache-2.0
#include "tools/demo-server/WebSignInRoutes.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <map>
#include <memory>
#include <vector>

namespace demo {

namespace {

// Plays both ends of a browser sign-in, the server's entry pages and the identity provider, over
// state kept in memory. An entry page stores a random state and redirects to the provider's page,
// which offers a link for each user who may sign in. Following a link spends the state, stores a
// one-time code for that user and sends the browser back to the callback, which trades the code
// for a session. The handlers share one `SignIns` object and take the host's mutex before touching
// it or the demo data. The invitation route stands apart and only reads the data.
std::string stringOf(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Turns 16 random bytes into 32 hex digits, high half first, so the byte 0x3f becomes "3f". Hex
// digits need no escaping in a query or a cookie. A failed random source throws, so no token is
// made from unfilled bytes.
std::string randomToken() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string base64(const std::string& text) {
  // Base64 gives 4 characters for each started group of 3 bytes, and `EVP_EncodeBlock` adds a
  // terminating NUL: 4 bytes of text need 4 * 2 + 1 = 9. The returned length leaves the NUL out,
  // here 8.
  std::vector<unsigned char> out(4 * ((text.size() + 2) / 3) + 1);
  const int length =
      EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
}

std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Only `title` is escaped here. `body` goes in as markup, so callers escape the data they put into
// it.
void sendHtml(httplib::Response& res, int status, const std::string& title, const std::string& body) {
  res.status = status;
  res.set_content(
      "<!DOCTYPE html><html><head><title>" + htmlEscaped(title) + "</title></head><body>" + body + "</body></html>",
      "text/html; charset=utf-8");
}

void redirect(httplib::Response& res, const std::string& location) {
  res.status = 302;
  res.set_header("Location", location);
}

/// Sign-ins in progress (state -> started) and codes handed back to the server (code -> user uuid).
struct SignIns {
  // Only the presence of a key counts; the value is never read.
  std::map<std::string, bool> states;
  std::map<std::string, std::string> codes;
};

}  // namespace

std::string identityProviderUrl(const std::string& serverUrl) {
  const std::string loopback = "127.0.0.1";
  const auto at = serverUrl.find(loopback);
  if (at == std::string::npos) return serverUrl;
  return serverUrl.substr(0, at) + "localhost" + serverUrl.substr(at + loopback.size());
}

void installWebSignInRoutes(WebSignInHost host) {
  // The handlers outlive this call and are copied into the router, so they share the sign-ins
  // through a counted pointer.
  auto signIns = std::make_shared<SignIns>();

  // The server's entry pages send the browser to the identity provider.
  auto start = [host, signIns](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(host.mutex);
    const std::string state = randomToken();
    signIns->states[state] = true;
    redirect(res, identityProviderUrl(host.serverUrl()) + "/idp/signin?state=" + state);
  };
  host.route("GET", "/login", start);
  host.route("GET", "/oauth2/authorization/([^/]+)", start);
  host.route("GET", "/saml2/authenticate/([^/]+)", start);

  host.route("GET", "/idp/signin", [host, signIns](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(host.mutex);
    const std::string state = req.get_param_value("state");
    // The state is looked up but not spent, so the page can be loaded again until a link is
    // followed.
    if (!signIns->states.count(state)) return sendHtml(res, 400, "Sign-in", "<p>Unknown sign-in.</p>");
    std::string links;
    for (const auto& entry : host.data["users"]) {
      const std::string name = stringOf(entry["user"], "name");
      // The completing route applies the same conditions. An entry without "activated" counts as
      // activated.
      if (name.empty() || stringOf(entry, "password").empty() || !entry["user"].value("activated", true)) continue;
      links += "<li><a href=\"/idp/signin/complete?state=" + state + "&amp;user=" + htmlEscaped(name) +
               "\">Sign in as " + htmlEscaped(name) + "</a></li>";
    }
    res.set_header("Set-Cookie", "idp-session=" + randomToken() + "; Path=/; HttpOnly");
    sendHtml(res, 200, "Demo identity provider", "<h1>Demo identity provider</h1><ul>" + links + "</ul>");
  });

  host.route("GET", "/idp/signin/complete", [host, signIns](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(host.mutex);
    const std::string state = req.get_param_value("state");
    const std::string name = req.get_param_value("user");
    // Erasing tests and spends the state in one step, before the user is looked up, so an unknown
    // user ends this sign-in too.
    if (!signIns->states.erase(state)) return sendHtml(res, 400, "Sign-in", "<p>Unknown sign-in.</p>");
    std::string userUuid;
    for (const auto& entry : host.data["users"]) {
      if (stringOf(entry["user"], "name") == name && !stringOf(entry, "password").empty() &&
          entry["user"].value("activated", true)) {
        userUuid = stringOf(entry["user"], "uuid");
      }
    }
    if (userUuid.empty()) return sendHtml(res, 404, "Sign-in", "<p>No such user.</p>");
    const std::string code = randomToken();
    signIns->codes[code] = userUuid;
    redirect(res, host.serverUrl() + "/login/sso/callback?code=" + code);
  });

  host.route("GET", "/login/sso/callback", [host, signIns](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(host.mutex);
    const auto code = signIns->codes.find(req.get_param_value("code"));
    if (code == signIns->codes.end()) return sendHtml(res, 401, "Sign-in", "<p>The sign-in was not completed.</p>");
    // The user's uuid lives in the map entry, so the session has to be opened before the code is
    // erased. Erasing makes the code good for one callback.
    res.set_header("Set-Cookie", host.startSession(code->second));
    signIns->codes.erase(code);
    redirect(res, host.serverUrl() + "/brenvold/sso/signed-in");
  });

  host.route("GET", "/brenvold/sso/signed-in", [](const httplib::Request&, httplib::Response& res) {
    sendHtml(res, 200, "Signed in", "<p>Signed in.</p>");
  });

  host.route("GET", "/demo/invitations/([^/]+)/link", [host](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(host.mutex);
    const Json* invitation = host.data.find("invitations", req.matches[1].str(), "/userUuid");
    res.status = invitation ? 200 : 404;
    if (!invitation) return res.set_content(R"({"message":"No invitation"})", "application/json; charset=utf-8");
    Json token = {{"userUuid", stringOf(*invitation, "userUuid")},
                  {"organizationName", stringOf(host.data["organization"]["organization"], "name")},
                  {"password", stringOf(*invitation, "password")},
                  {"host", host.serverUrl()},
                  {"email", stringOf(*invitation, "email")}};
    std::string encoded;
    // These three base64 characters have a meaning of their own in a query, where a bare "+" is
    // commonly read as a space. The other characters pass through unchanged.
    for (char c : base64(token.dump())) {
      encoded += c == '+' ? "%2B" : c == '/' ? "%2F" : c == '=' ? "%3D" : std::string(1, c);
    }
    const Json answer = {{"link", host.serverUrl() + "/invitation?token=" + encoded}};
    res.set_content(answer.dump(), "application/json; charset=utf-8");
  });
}

}  // namespace demo

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <shared_mutex>
#include <string>

#include "tools/demo-server/DemoData.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace demo {

/// What the web sign-in and invitation-link routes need of the server they are installed in.
struct WebSignInHost {
  /// Registers a handler for a method and a path pattern with the server.
  std::function<void(const std::string& method, const std::string& pattern,
                     std::function<void(const httplib::Request&, httplib::Response&)>)>
      route;
  std::shared_mutex& mutex;  // guards `data` and the sessions; taken by the routes
  DemoData& data;
  /// "http://127.0.0.1:port": the organisation server's own address.
  std::function<std::string()> serverUrl;
  /// Opens a session for the user and answers the session cookie's Set-Cookie value. Called with
  /// the mutex held.
  std::function<std::string(const std::string& userUuid)> startSession;
};

/// The organisation server's single-sign-on entry pages ("/login", "/oauth2/authorization/{id}",
/// "/saml2/authenticate/{id}") and a demo identity provider on another origin of the same port
/// ("localhost" for "127.0.0.1"): its sign-in page lists one link per user ("Sign in as NAME"); the
/// link sets the provider's own cookie and redirects back to the server, which opens a session
/// (cookie "JSESSIONID") and ends on "/brenvold/sso/signed-in".
///
/// Also "/demo/invitations/{userUuid}/link": the invitation link of an invited user, as JSON
/// {"link"}, whose token carries the user's invitation and this server as host.
void installWebSignInRoutes(WebSignInHost host);

/// The identity provider's origin for a server address (the other loopback name, same port).
std::string identityProviderUrl(const std::string& serverUrl);

}  // namespace demo

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/demo-server/DemoData.h"
#include "tools/demo-server/DemoServerOptions.h"
#include "tools/demo-server/InstallRoutes.h"

namespace demo {

/// The demo organisation server: the server side of the REST interface on one address, with its
/// state in memory. Requests are served on the HTTP library's worker threads; the state is
/// guarded by one lock.
class DemoServer {
 public:
  DemoServer(DemoServerOptions options, DemoData data);
  ~DemoServer();
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  /// Binds (port 0: the system chooses) and serves on a background thread. The bound port, or
  /// nothing when binding or the TLS files failed (`startError()` says which). After `stop()` it
  /// serves again on the port it had, with its state (data, sessions, faults) as it was.
  std::optional<int> start();
  std::string startError() const;
  /// Stops serving and waits for the server thread. Safe to call twice.
  void stop();

  int port() const;
  /// "http://host:port" or "https://host:port".
  std::string baseUrl() const;

  /// Fault rules can change while serving (tests switch them per case).
  void addFault(FaultRule rule);
  void clearFaults();

  /// Called when an enrolled device asks to install catalogue versions (after they joined its
  /// installed apps), with the lock held: other state can follow the install.
  void setInstallHook(InstallHook hook);

  /// Push payloads the server sends to the application; the program or a test takes them and
  /// delivers them through the platform's push stand-in.
  void sendPush(Json payload);
  std::vector<Json> takePushes();

  /// The user uuid of every open session (signed in and not logged out), one entry per session.
  std::vector<std::string> sessionUsers();

  /// Runs `reader` on the state under the server's lock.
  void inspect(const std::function<void(DemoData&)>& reader);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace demo

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace demo {

/// A fault the server plays on requests whose path matches `pathPattern` (a whole-path regular
/// expression) and, when `method` is set, whose method equals it.
struct FaultRule {
  enum class Kind { status, malformedBody, dropConnection, redirect, padded, replacedBody };

  Kind kind = Kind::status;
  int status = 500;
  std::string location;                     ///< Where a redirect points.
  std::size_t paddedSize = 0;               ///< The size a padded answer's body is brought to.
  std::shared_ptr<const std::string> body;  ///< What a replaced body is.
  std::string method;
  std::string pathPattern;
  std::regex path;

  /// Parses "status=<code>@<path>", "malformed@<path>", "drop@<path>",
  /// "redirect=<code>:<location>@<path>" (a 3xx redirect; the location holds no '@') or
  /// "pad=<bytes>@<path>" (the answer as it would be, another fault's too, its body brought to that
  /// many bytes with spaces behind it: JSON stays the same JSON) or "body=<file>@<path>" (the answer
  /// as it would be, its body the file's bytes, read once here; the file's name holds no '@'), each
  /// optionally with a method before the path ("drop@GET /brenvold/api/v1/apps").
  static std::optional<FaultRule> parse(const std::string& text);

  bool applies(const std::string& requestMethod, const std::string& requestPath) const;
};

struct DemoServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;  ///< 0: the system chooses; the program prints the port it got.
  std::string dataFolder;
  std::string certificateFile;  ///< TLS when both files are given.
  std::string privateKeyFile;
  std::chrono::milliseconds latency{0};
  std::vector<FaultRule> faults;
  std::size_t generatedAppCount = 0;  ///< Fill the catalogue up to this many apps (0: as loaded).
  /// The addresses of the file shares that the data names "{webdavShare}" and "{smbShare}": shares
  /// that real servers serve (scripts/run.sh starts them). Without one, a loopback port where
  /// nothing listens: the share is down, and checking it asks no name server.
  std::string webdavShare = "https://127.0.0.1:1/students/";
  std::string smbShare = "smb://127.0.0.1:1/classes";
  /// "USER:PASSWORD" of the SMB share in place of the data's account (the tests' server has its
  /// own); empty: the data's.
  std::string smbShareAccount;
  /// Takes one whole line per answer: method, path, status (none without it). Called on the
  /// server's threads, by several at once.
  std::function<void(const std::string& line)> requestLog;
  /// Hears "METHOD /path" of every request as it arrives, before any answer (on the server's
  /// threads): the order in which a client sent its requests.
  std::function<void(const std::string&)> requestObserver;

  /// Reads the program's command line; the error text says what is wrong.
  static std::optional<DemoServerOptions> fromArguments(const std::vector<std::string>& arguments, std::string* error);
  static std::string usage();
};

}  // namespace demo

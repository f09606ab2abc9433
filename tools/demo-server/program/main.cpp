// SPDX-License-Identifier: Apache-2.0
// brenvold-demo-server: plays the organisation server on one address until interrupted.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/demo-server/DemoServer.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << demo::DemoServerOptions::usage();
    return 0;
  }
  std::string error;
  auto options = demo::DemoServerOptions::fromArguments(arguments, &error);
  if (!options) {
    std::cerr << error << '\n' << demo::DemoServerOptions::usage();
    return 2;
  }
  // One write per line: the lines of requests answered at once never mix.
  options->requestLog = [](const std::string& line) {
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
  };
  if (options->dataFolder.empty()) options->dataFolder = BRENVOLD_DEMO_DATA_DIR;
  auto data = demo::DemoData::load(options->dataFolder, &error);
  if (!error.empty()) {
    std::cerr << "cannot load the data folder: " << error << '\n';
    return 1;
  }
  // Every connection, idle or slow, is a descriptor: as many as the system lets this process have.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < std::min<rlim_t>(files.rlim_max, 1 << 16)) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 1 << 16);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  demo::DemoServer server(std::move(*options), std::move(data));
  const auto port = server.start();
  if (!port) {
    std::cerr << server.startError() << '\n';
    return 1;
  }
  std::cout << "Demo organisation server at " << server.baseUrl() << "\nport " << *port << std::endl;
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  sigset_t none;
  sigemptyset(&none);
  while (!stopRequested) sigsuspend(&none);
  server.stop();
  return 0;
}

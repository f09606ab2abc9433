// SPDX-License-Identifier: Apache-2.0
// The demo server program under load: sequential requests on one kept-alive connection, 200
// clients at once that keep their connections, a request beside slow and idle clients, and a flood
// of header fields. Each server program to compare runs as its own process; name them in
// BRENVOLD_DEMO_SERVERS as "name=path,name=path" (for example this build's
// tools/demo-server/brenvold-demo-server against an older build). Run with
// --benchmark_enable_random_interleaving=true so that the servers alternate.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

/// One server program running as a child process.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& program) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {program, "--port", "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start " + program);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string printed;
    char c;
    while (printed.find("port ") == std::string::npos || printed.back() != '\n') {
      if (read(out[0], &c, 1) != 1) throw std::runtime_error(program + " printed no port");
      printed += c;
    }
    close(out[0]);
    port_ = std::stoi(printed.substr(printed.rfind("port ") + 5));
  }
  ~ServerProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

  /// User and system CPU seconds of the whole server process so far.
  double cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  /// Peak resident set of the server process in MB.
  double peakRssMb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

/// A client connection on a plain socket.
class Connection {
 public:
  explicit Connection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // as HTTP clients do
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() { close(fd_); }
  bool send(const std::string& bytes) {
    return connected_ && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  /// The status of the next answer, or 0 when none came by the deadline.
  int status(Clock::time_point deadline) {
    for (;;) {
      const auto headEnd = buffer_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        std::size_t length = 0;
        if (auto at = buffer_.find("Content-Length: "); at != std::string::npos && at < headEnd) {
          length = std::stoul(buffer_.substr(at + 16));
        }
        if (buffer_.size() >= headEnd + 4 + length) {
          const int status = std::stoi(buffer_.substr(9, 3));
          buffer_.erase(0, headEnd + 4 + length);
          return status;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return 0;
      char chunk[16384];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return 0;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
  std::string buffer_;
};

const std::string kRequest = "GET /brenvold/api/v1/categories HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string kPartialHead = "GET /brenvold/api/v1/categories HTTP/1.1\r\nHost: 127.0.0.1\r\n";
constexpr auto kClientPatience = std::chrono::seconds(10);

std::map<std::string, std::unique_ptr<ServerProcess>>& servers() {
  static std::map<std::string, std::unique_ptr<ServerProcess>> running;
  return running;
}

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// Runs `round` once per iteration against the named server and reports both processes' CPU;
/// `reset` clears the benchmark's own counts after the warm-up round.
template <typename Round, typename Reset>
void measure(benchmark::State& state, ServerProcess& server, Round round, Reset reset) {
  round();  // warm-up outside the timed region
  reset();
  const double serverCpu = server.cpuSeconds(), clientCpu = processCpuSeconds();
  for (auto _ : state) round();
  state.counters["server_cpu_s"] = server.cpuSeconds() - serverCpu;
  state.counters["client_cpu_s"] = processCpuSeconds() - clientCpu;
  state.counters["server_peak_rss_MB"] = server.peakRssMb();
}

constexpr int kSequential = 50;

/// 50 requests one after another, each on the kept-alive connection of the one before; a new
/// connection only where the server closed the last one.
void BM_KeptAliveConnection(benchmark::State& state, ServerProcess* server) {
  int connectionsOpened = 0;
  measure(state, *server, [&] {
    auto connection = std::make_unique<Connection>(server->port());
    ++connectionsOpened;
    for (int i = 0; i < kSequential; ++i) {
      if (connection->send(kRequest) && connection->status(Clock::now() + kClientPatience) != 0) continue;
      connection = std::make_unique<Connection>(server->port());
      ++connectionsOpened;
      if (!connection->send(kRequest) || connection->status(Clock::now() + kClientPatience) == 0) {
        state.SkipWithError("no answer");
        return;
      }
    }
  }, [&] { connectionsOpened = 0; });
  state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kSequential),
                                                    benchmark::Counter::kIsRate);
  state.counters["connections"] = benchmark::Counter(connectionsOpened, benchmark::Counter::kAvgIterations);
}

constexpr int kClients = 200;

/// 200 clients connect at once, send one request each and keep their connections until all are
/// answered; a client without an answer after 10 s has timed out.
void BM_ConcurrentClients(benchmark::State& state, ServerProcess* server) {
  std::atomic<int> timedOut = 0;
  measure(state, *server, [&] {
    std::vector<std::unique_ptr<Connection>> connections(kClients);
    std::vector<std::thread> clients;
    std::atomic<int> answered = 0;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back([&, i] {
        connections[i] = std::make_unique<Connection>(server->port());
        if (connections[i]->send(kRequest) && connections[i]->status(Clock::now() + kClientPatience) != 0) ++answered;
      });
    }
    for (auto& client : clients) client.join();
    timedOut += kClients - answered;
  }, [&] { timedOut = 0; });
  state.counters["timed_out_clients"] = benchmark::Counter(timedOut, benchmark::Counter::kAvgIterations);
}

/// One request while 8 clients send their heads one line every 2 s and 8 kept-alive connections
/// sit idle (the old server's worker count); the time is that request's wait.
void BM_RequestBesideSlowAndIdleClients(benchmark::State& state, ServerProcess* server) {
  std::atomic<int> unanswered = 0;
  measure(state, *server, [&] {
    std::vector<std::unique_ptr<Connection>> slow, idle;
    for (int i = 0; i < 8; ++i) {
      slow.push_back(std::make_unique<Connection>(server->port()));
      slow.back()->send(kPartialHead);
    }
    std::atomic<bool> done = false;
    std::thread dribble([&] {
      for (int line = 0; !done; ++line) {
        for (int waited = 0; waited < 200 && !done; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (auto& client : slow) client->send("X-Line-" + std::to_string(line) + ": 1\r\n");
      }
    });
    for (int i = 0; i < 8; ++i) {
      idle.push_back(std::make_unique<Connection>(server->port()));
      idle.back()->send(kRequest);
      idle.back()->status(Clock::now() + std::chrono::seconds(1));
    }
    Connection next(server->port());
    if (!next.send(kRequest) || next.status(Clock::now() + kClientPatience) == 0) ++unanswered;
    done = true;
    dribble.join();
  }, [&] { unanswered = 0; });
  state.counters["unanswered"] = benchmark::Counter(unanswered, benchmark::Counter::kAvgIterations);
}

/// Up to 500,000 header fields of 1 KB in one request, to a fresh server process each time; the
/// figure is that process's peak resident set.
void BM_HeaderFlood(benchmark::State& state, std::string program) {
  double peak = 0;
  for (auto _ : state) {
    ServerProcess server(program);
    Connection flood(server.port());
    flood.send(kPartialHead);
    const std::string field = "X-Flood: " + std::string(1013, 'f') + "\r\n";
    std::string batch;
    for (int i = 0; i < 64; ++i) batch += field;
    int sent = 0;
    while (sent < 500000 && flood.send(batch)) sent += 64;
    flood.send("\r\n");
    state.counters["status"] = flood.status(Clock::now() + std::chrono::seconds(60));
    state.counters["fields_sent"] = sent;
    peak = std::max(peak, server.peakRssMb());
  }
  state.counters["server_peak_rss_MB"] = peak;
}

void registerAll() {
  const char* list = std::getenv("BRENVOLD_DEMO_SERVERS");
  if (!list) throw std::runtime_error("name the server programs in BRENVOLD_DEMO_SERVERS (name=path,...)");
  std::istringstream entries(list);
  for (std::string entry; std::getline(entries, entry, ',');) {
    const auto equals = entry.find('=');
    const std::string name = entry.substr(0, equals), program = entry.substr(equals + 1);
    auto& server = servers()[name] = std::make_unique<ServerProcess>(program);
    const auto min = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    for (auto* b : {benchmark::RegisterBenchmark(("KeptAliveConnection/" + name).c_str(), BM_KeptAliveConnection, server.get()),
                    benchmark::RegisterBenchmark(("ConcurrentClients/" + name).c_str(), BM_ConcurrentClients, server.get()),
                    benchmark::RegisterBenchmark(("RequestBesideSlowAndIdleClients/" + name).c_str(),
                                                 BM_RequestBesideSlowAndIdleClients, server.get())}) {
      b->Iterations(1)->Repetitions(5)->ComputeStatistics("min", min)->UseRealTime()->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("HeaderFlood/" + name).c_str(), BM_HeaderFlood, program)
        ->Iterations(1)->Repetitions(2)->ComputeStatistics("min", min)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  servers().clear();
  benchmark::Shutdown();
  return 0;
}
